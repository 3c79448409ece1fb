// Face methods that derive new entities from a face: projection, scaling and
// offsetting to an area, the edge along the normal and single points.
#include <optional>

#include "binder/convert.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/geometry_args.h"
#include "support/kernel_call.h"
#include "topology/face/face_derived.h"
#include "topology/face/face_links.h"

namespace quorvelid::py {

namespace {

// kFace makes self_handle and with_self read self's handle as a face handle.
constexpr TopologyKind kFace = TopologyKind::Face;

// tolerance is accepted and type-checked; it has no effect.
PyObject* project(PyObject* self, FaceHandle target, ProjectionDirection direction, double) {
  // Self's face handle is read before the frame opens, and in_store_frame also receives face and
  // target after the lambda; direction.v is the converted direction argument.
  const FaceHandle face = self_handle<kFace>(self);
  return wrap_or_none(in_store_frame(
      [&](TopologyStore& s) { return Face::project(s, face, target, direction.v); }, face, target));
}

// Project and NormalEdge return through wrap_or_none, while VertexByParameters and InternalVertex
// return through wrap_handle.
PyObject* normal_edge(PyObject* self, double length) {
  return wrap_or_none(with_self<kFace>(
      self, [&](TopologyStore& s, FaceHandle i) { return Edge::by_face_normal(s, i, length); }));
}

// u and v go to the kernel unchanged; this wrapper applies no range check.
PyObject* vertex_by_parameters(PyObject* self, double u, double v) {
  return wrap_handle(with_self<kFace>(self, [&](TopologyStore& s, FaceHandle i) {
    return Face::vertex_by_parameters(s, i, u, v);
  }));
}

PyObject* internal_vertex(PyObject* self) {
  return wrap_handle(with_self<kFace>(
      self, [](TopologyStore& s, FaceHandle i) { return Face::internal_vertex(s, i); }));
}

}  // namespace

// Table entries with a nullptr default have no default; the others carry a default text and a
// converter.
void add_face_derived_methods(ClassBuilder& b) {
  // A missing direction defaults to None, and tolerance defaults to 0.0001; project converts
  // tolerance to a double and then ignores it.
  b.method<project>("Project",
                    {{"target", nullptr},
                     {"direction", "None", Conv::object},
                     {"tolerance", "0.0001", Conv::f64}},
                    "Project face onto another face");
  // ScaleToArea binds Face::scale_to_area directly through kernel_method, so this file has no
  // wrapper for it.
  b.method<kernel_method<Face::scale_to_area>>("ScaleToArea", {{"target_area", nullptr}},
                                               "Scale face to achieve target area");
  // ByOffsetArea is static, so the face is an argument rather than self; its tolerance defaults to
  // 0.01.
  b.static_method<kernel_static<Face::by_offset_area>>(
      "ByOffsetArea",
      {{"face", nullptr}, {"target_area", nullptr}, {"tolerance", "0.01", Conv::f64}},
      "Create a face with target area by offsetting");
  b.method<normal_edge>("NormalEdge", {{"length", nullptr}},
                        "Create an edge along the face normal");
  b.method<vertex_by_parameters>("VertexByParameters", {{"u", nullptr}, {"v", nullptr}},
                                 "Get vertex by UV parameters");
  b.method<internal_vertex>("InternalVertex", {}, "Get an internal vertex (center)");
}

}  // namespace quorvelid::py
