// Face: a planar region bounded by an outer wire and any number of hole wires.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "binder/convert.h"
#include "binder/format.h"
#include "binder/ref.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "support/results.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
#include "topology/face/triangulate.h"
#include "topology/wire/wire_measure.h"

namespace quorvelid::py {

namespace {

// Short name for the kind, used as the template argument to with_self and self_handle.
constexpr TopologyKind kFace = TopologyKind::Face;

// Maps an empty optional to None and a value to a float. Angle and CompassAngle use it for results
// the kernel may not have.
PyObject* float_or_none(const std::optional<double>& v) {
  if (!v) Py_RETURN_NONE;
  return PyFloat_FromDouble(*v);
}

// ---- construction ----

PyObject* invert(PyObject* self) {
  // The handle returned by Face::flip is wrapped as a new Python object.
  return wrap_handle(
      with_self<kFace>(self, [](TopologyStore& s, FaceHandle h) { return Face::flip(s, h); }));
}

// ---- navigation ----

PyObject* external_boundary(PyObject* self) {
  // The navigation methods below all take the face handle from self and pass it to the kernel with
  // the store. Single handles are wrapped with wrap_handle and vectors with wrap_list.
  return wrap_handle(with_self<kFace>(
      self, [](TopologyStore& s, FaceHandle h) { return Face::external_boundary(s, h); }));
}

PyObject* internal_boundaries(PyObject* self) {
  return wrap_list(with_self<kFace>(
      self, [](TopologyStore& s, FaceHandle h) { return Face::internal_boundaries(s, h); }));
}

PyObject* wires(PyObject* self) {
  return wrap_list(
      with_self<kFace>(self, [](TopologyStore& s, FaceHandle h) { return Face::wires(s, h); }));
}

PyObject* edges(PyObject* self) {
  return wrap_list(
      with_self<kFace>(self, [](TopologyStore& s, FaceHandle h) { return Face::edges(s, h); }));
}

PyObject* vertices(PyObject* self) {
  return wrap_list(
      with_self<kFace>(self, [](TopologyStore& s, FaceHandle h) { return Face::vertices(s, h); }));
}

PyObject* shells(PyObject* self) {
  return wrap_list(
      with_self<kFace>(self, [](TopologyStore& s, FaceHandle h) { return Face::shells(s, h); }));
}

PyObject* cells(PyObject* self) {
  return wrap_list(
      with_self<kFace>(self, [](TopologyStore& s, FaceHandle h) { return Face::cells(s, h); }));
}

PyObject* adjacent_faces(PyObject* self) {
  return wrap_list(with_self<kFace>(
      self, [](TopologyStore& s, FaceHandle h) { return Face::adjacent_faces(s, h); }));
}

// Static over two faces: the unused first parameter is the class.
PyObject* shared_edges(PyObject*, FaceHandle f1, FaceHandle f2) {
  return wrap_list(with_pair(f1, f2, [](TopologyStore& s, FaceHandle x, FaceHandle y) {
    return Face::shared_edges(s, x, y);
  }));
}

PyObject* is_manifold(PyObject* self) {
  return PyBool_FromLong(with_self<kFace>(
      self, [](TopologyStore& s, FaceHandle h) { return Face::is_manifold(s, h); }));
}

// ---- measures ----

PyObject* area(PyObject* self, Mantissa mantissa) {
  // Unlike the other queries, Area opens a StoreReadFrame directly. The inner block closes the
  // frame before the Python float is made.
  double v = 0.0;
  {
    // No separate stale check: Face::area makes it under its read of the face.
    StoreReadFrame frame;
    // self_handle is evaluated inside the frame, so the handle is read and used under the same
    // read.
    v = Face::area(frame.store(), self_handle<kFace>(self));
  }
  // Rounding by mantissa happens after the frame closes, on the raw area.
  return PyFloat_FromDouble(mantissa.round(v));
}

// A face with no normal from the kernel gives None, not an error.
PyObject* normal(PyObject* self) {
  const std::optional<Point3> n =
      with_self<kFace>(self, [](TopologyStore& s, FaceHandle h) { return Face::normal(s, h); });
  if (!n) Py_RETURN_NONE;
  return tuple_of_point(*n);
}

PyObject* center_of_mass(PyObject* self) {
  return tuple_of_point(with_self<kFace>(
      self, [](TopologyStore& s, FaceHandle h) { return Face::center_of_mass(s, h); }));
}

PyObject* bounding_box(PyObject* self) {
  const std::array<double, 6> b = with_self<kFace>(
      self, [](TopologyStore& s, FaceHandle h) { return Face::bounding_box(s, h); });
  // The six values are split into their first three and last three, and passed to tuple_of_box as
  // two points.
  return tuple_of_box({b[0], b[1], b[2]}, {b[3], b[4], b[5]});
}

PyObject* compactness(PyObject* self) {
  return PyFloat_FromDouble(with_self<kFace>(
      self, [](TopologyStore& s, FaceHandle h) { return Face::compactness(s, h); }));
}

PyObject* plane_equation(PyObject* self) {
  const std::optional<std::array<double, 4>> e = with_self<kFace>(
      self, [](TopologyStore& s, FaceHandle h) { return Face::plane_equation(s, h); });
  if (!e) Py_RETURN_NONE;
  // "(dddd)" builds a tuple of four floats in the kernel's order. A null result means Python has
  // already set an error.
  PyObject* t = Py_BuildValue("(dddd)", (*e)[0], (*e)[1], (*e)[2], (*e)[3]);
  if (t == nullptr) throw PyErrSet{};
  return t;
}

// Static over two faces. The result may be None through float_or_none.
PyObject* angle(PyObject*, FaceHandle f1, FaceHandle f2) {
  return float_or_none(with_pair(
      f1, f2, [](TopologyStore& s, FaceHandle x, FaceHandle y) { return Face::angle(s, x, y); }));
}

PyObject* compass_angle(PyObject* self) {
  return float_or_none(with_self<kFace>(
      self, [](TopologyStore& s, FaceHandle h) { return Face::compass_angle(s, h); }));
}

// The target point comes as three separate floats, not as a coordinate list like the Edge queries
// take.
PyObject* facing_toward(PyObject* self, double x, double y, double z) {
  const Point3 p{x, y, z};
  return PyBool_FromLong(with_self<kFace>(
      self, [&](TopologyStore& s, FaceHandle h) { return Face::facing_toward(s, h, p); }));
}

PyObject* is_coplanar(PyObject*, FaceHandle f1, FaceHandle f2, double tolerance) {
  return PyBool_FromLong(with_pair(f1, f2, [&](TopologyStore& s, FaceHandle x, FaceHandle y) {
    return Face::is_coplanar(s, x, y, tolerance);
  }));
}

PyObject* is_convex(PyObject* self) {
  return PyBool_FromLong(
      with_self<kFace>(self, [](TopologyStore& s, FaceHandle h) { return Face::is_convex(s, h); }));
}

// Only the outer boundary wire is tested, so hole wires do not affect the result.
PyObject* is_planar(PyObject* self) {
  return PyBool_FromLong(with_self<kFace>(self, [](TopologyStore& s, FaceHandle h) {
    return Wire::is_planar(s, Face::external_boundary(s, h));
  }));
}

// tolerance and mantissa are converted (and their errors raised) but do not
// change the angles, which are those of the outer wire.
template <std::vector<double> (*Angles)(const TopologyStore&, WireHandle)>
PyObject* angles(PyObject* self, double, MantissaU32) {
  // Both angle methods read the outer boundary wire through the Wire kernels. The registrations
  // give tolerance the default 0.0001 and mantissa the default 6.
  return list_of_floats(with_self<kFace>(self, [](TopologyStore& s, FaceHandle h) {
    return Angles(s, Face::external_boundary(s, h));
  }));
}

// As in Edge, repr runs inside guarded. The area here goes through with_self and is not rounded by
// any mantissa.
PyObject* repr(PyObject* self) {
  return guarded([&] {
    const double a =
        with_self<kFace>(self, [](TopologyStore& s, FaceHandle h) { return Face::area(s, h); });
    const std::string text = "Face(area=" + fixed4(a) + ")";
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

// ---- containment and triangulation ----

PyObject* contains_point(PyObject* self, double x, double y, double z) {
  // The point is built from three floats and captured by reference into the kernel call.
  const Point3 p{x, y, z};
  return PyBool_FromLong(with_self<kFace>(
      self, [&](TopologyStore& s, FaceHandle h) { return Face::contains_point(s, h, p); }));
}

PyObject* triangulate(PyObject* self) {
  const std::vector<Face::Triangle> triangles = with_self<kFace>(
      self, [](TopologyStore& s, FaceHandle h) { return Face::triangulate(s, h); });
  // wrap_each turns each triangle into one element of the result. Each element is a 3-tuple of new
  // wrappers for the triangle's three handles.
  return wrap_each(triangles, [](const Face::Triangle& triangle) {
    Ref corners[3];
    // The corners are owned by Refs as they are made, so a failure while wrapping a later corner
    // or packing still releases the earlier ones.
    for (int c = 0; c < 3; ++c) corners[c] = Ref::steal(wrap_handle(triangle[c]));
    PyObject* t = PyTuple_Pack(3, corners[0].get(), corners[1].get(), corners[2].get());
    if (t == nullptr) throw PyErrSet{};
    return t;
  });
}

}  // namespace

// The type starts from entity_class with the repr above, and methods are then added in the order
// written.
PyTypeObject* make_face_type() {
  ClassBuilder b = entity_class(kFace, "Python wrapper for Face", &repr);
  // ByWire and ByExternalBoundary call the same kernel. The second template argument, 0 or 1,
  // makes them separate instantiations, so each has its own trampoline.
  b.static_method<kernel_static<Face::by_wire, 0>>("ByWire", {{"wire", nullptr}},
                                                   "Create a face from a wire (alias)");
  b.static_method<kernel_static<Face::by_wire, 1>>("ByExternalBoundary", {{"wire", nullptr}},
                                                   "Create a face from a wire");
  b.static_method<kernel_static<Face::by_wires>>("ByWires", {{"wires", nullptr}},
                                                 "Create a face from multiple wires");
  b.static_method<kernel_static<Face::by_external_internal_boundaries>>(
      "ByExternalInternalBoundaries", {{"outer", nullptr}, {"inner", nullptr}},
      "Create a face with holes");
  b.static_method<kernel_static<Face::by_vertices>>("ByVertices", {{"vertices", nullptr}},
                                                    "Create a face from vertices");
  // kernel_method binds the kernel directly; the holes are passed as the internal argument.
  b.method<kernel_method<Face::add_internal_boundaries>>(
      "AddInternalBoundaries", {{"internal", nullptr}}, "Add internal boundaries (holes)");
  b.method<invert>("Invert", {}, "Flip/Invert the face normal");
  b.method<external_boundary>("ExternalBoundary", {}, "Get the external boundary wire");
  b.method<internal_boundaries>("InternalBoundaries", {}, "Get internal boundary wires (holes)");
  b.method<wires>("Wires", {}, "Get all wires");
  b.method<edges>("Edges", {}, "Get edges");
  b.method<vertices>("Vertices", {}, "Get vertices");
  b.method<shells>("Shells", {}, "Get shells containing this face");
  b.method<cells>("Cells", {}, "Get cells containing this face");
  b.method<adjacent_faces>("AdjacentFaces", {}, "Get adjacent faces");
  b.static_method<shared_edges>("SharedEdges", {{"face1", nullptr}, {"face2", nullptr}},
                                "Get shared edges with another face");
  b.method<is_manifold>("IsManifold", {}, "Check if the face is manifold");

  // Area is the only measure with a mantissa argument. Perimeter and the rest return raw values.
  b.method<area>("Area", {{"mantissa", "...", Conv::mantissa}}, "Get the area");
  b.method<normal>("Normal", {}, "Get the normal");
  b.method<center_of_mass>("CenterOfMass", {}, "Get the center of mass");
  b.method<bounding_box>("BoundingBox", {}, "Get the bounding box");
  b.method<kernel_method<Face::perimeter>>("Perimeter", {}, "Get the perimeter");
  b.method<compactness>("Compactness", {}, "Get the compactness");
  b.method<plane_equation>("PlaneEquation", {}, "Get the plane equation coefficients");
  b.static_method<angle>("Angle", {{"face1", nullptr}, {"face2", nullptr}},
                         "Get the angle between two faces");
  b.method<compass_angle>("CompassAngle", {}, "Get the compass angle of the face normal");
  b.method<facing_toward>("FacingToward", {{"x", nullptr}, {"y", nullptr}, {"z", nullptr}},
                          "Check if the face is facing toward a point");
  b.static_method<is_coplanar>(
      "IsCoplanar", {{"face1", nullptr}, {"face2", nullptr}, {"tolerance", "0.0001", Conv::f64}},
      "Check if two faces are coplanar");
  b.method<is_convex>("IsConvex", {}, "Check if the face is convex");
  b.method<is_planar>("IsPlanar", {}, "Check if the face is planar");
  // The tolerance and mantissa defaults are converted but, as noted at angles, do not change the
  // returned values.
  b.method<angles<Wire::interior_angles>>(
      "InteriorAngles", {{"tolerance", "0.0001", Conv::f64}, {"mantissa", "6", Conv::mantissa}},
      "Get interior angles");
  b.method<angles<Wire::exterior_angles>>(
      "ExteriorAngles", {{"tolerance", "0.0001", Conv::f64}, {"mantissa", "6", Conv::mantissa}},
      "Get exterior angles");

  b.method<contains_point>("ContainsPoint", {{"x", nullptr}, {"y", nullptr}, {"z", nullptr}},
                           "Check if a point is contained in the face");
  b.method<triangulate>("Triangulate", {}, "Triangulate the face");

  // Face spans several files; every part is registered here, in this order.
  add_face_shape_methods(b);    // py_face_shapes.cpp
  // The derived methods are registered last, after the shape methods.
  add_face_derived_methods(b);  // py_face_derived.cpp
  // build() returns the finished Face type object.
  return b.build();
}

}  // namespace quorvelid::py
