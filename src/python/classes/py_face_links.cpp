// The Edge and Wire methods that take a face: Edge.ByFaceNormal and Wire.Project.
#include <optional>

#include "binder/convert.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/geometry_args.h"
#include "topology/face/face_links.h"

namespace quorvelid::py {

namespace {

PyObject* by_face_normal(PyObject*, FaceHandle face, double length) {
  std::optional<EdgeHandle> e;
  {
    StoreFrame frame;
    frame.check(face);
    e = Edge::by_face_normal(frame.store(), face, length);
  }
  return wrap_or_none(e);
}

// tolerance is accepted and type-checked; it has no effect.
PyObject* project(PyObject* self, FaceHandle face, ProjectionDirection direction, double) {
  const WireHandle wire = self_handle<TopologyKind::Wire>(self);
  std::optional<WireHandle> w;
  {
    StoreFrame frame;
    frame.check(wire);
    frame.check(face);
    w = Wire::project(frame.store(), wire, face, direction.v);
  }
  return wrap_or_none(w);
}

}  // namespace

void add_edge_face_methods(ClassBuilder& b) {
  b.static_method<by_face_normal>("ByFaceNormal", {{"face", nullptr}, {"length", nullptr}},
                                  "Create an edge along the normal of a face");
}

void add_wire_face_methods(ClassBuilder& b) {
  b.method<project>(
      "Project",
      {{"face", nullptr}, {"direction", "None", Conv::object}, {"tolerance", "0.0001", Conv::f64}},
      "Project wire onto a face");
}

}  // namespace quorvelid::py
