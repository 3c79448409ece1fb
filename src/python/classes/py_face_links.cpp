// The Edge and Wire methods that take a face: Edge.ByFaceNormal and Wire.Project.
#include <optional>

#include "binder/convert.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/geometry_args.h"
#include "support/kernel_call.h"
#include "topology/face/face_links.h"

namespace quorvelid::py {

namespace {

// tolerance is accepted and type-checked; it has no effect.
PyObject* project(PyObject* self, FaceHandle face, ProjectionDirection direction, double) {
  const WireHandle wire = self_handle<TopologyKind::Wire>(self);
  return wrap_or_none(in_store_frame(
      [&](TopologyStore& s) { return Wire::project(s, wire, face, direction.v); }, wire, face));
}

}  // namespace

void add_edge_face_methods(ClassBuilder& b) {
  b.static_method<kernel_static<Edge::by_face_normal>>("ByFaceNormal",
                                                       {{"face", nullptr}, {"length", nullptr}},
                                                       "Create an edge along the normal of a face");
}

void add_wire_face_methods(ClassBuilder& b) {
  b.method<project>(
      "Project",
      {{"face", nullptr}, {"direction", "None", Conv::object}, {"tolerance", "0.0001", Conv::f64}},
      "Project wire onto a face");
}

}  // namespace quorvelid::py
