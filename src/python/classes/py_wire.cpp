// Wire: an ordered chain of edges with one orientation flag per edge.
#include <optional>
#include <string>
#include <vector>

#include "binder/convert.h"
#include "binder/format.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "support/results.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"
#include "topology/wire/wire_measure.h"
#include "topology/wire/wire_offset.h"

namespace quorvelid::py {

namespace {

constexpr TopologyKind kWire = TopologyKind::Wire;

// ---- construction and orientation ----

PyObject* close(PyObject* self) {
  // Close returns a wrapper for whatever handle Wire::close gives back, rather than returning
  // self.
  const WireHandle w =
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Wire::close(s, h); });
  return wrap_handle(w);
}

// Reverse and Invert are one method under two names; the binder needs one
// function per registration.
template <int>
PyObject* reverse(PyObject* self) {
  // The int template parameter is never read; reverse<0> and reverse<1> are distinct
  // instantiations with identical bodies.
  const WireHandle w =
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Wire::reverse(s, h); });
  return wrap_handle(w);
}

PyObject* split(PyObject* self) {
  // Split, Edges, Vertices and Faces all hand a handle list from the kernel to wrap_list.
  return wrap_list(
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Wire::split(s, h); }));
}

PyObject* edges(PyObject* self) {
  return wrap_list(
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Wire::edges(s, h); }));
}

PyObject* vertices(PyObject* self) {
  return wrap_list(
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Wire::vertices(s, h); }));
}

PyObject* faces(PyObject* self) {
  return wrap_list(
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Wire::faces(s, h); }));
}

PyObject* start_vertex(PyObject* self) {
  // wrap_or_none lets StartVertex yield None when the kernel reports no start vertex.
  return wrap_or_none(with_self<kWire>(
      self, [](TopologyStore& s, WireHandle h) { return Wire::start_vertex(s, h); }));
}

PyObject* end_vertex(PyObject* self) {
  return wrap_or_none(with_self<kWire>(
      self, [](TopologyStore& s, WireHandle h) { return Wire::end_vertex(s, h); }));
}

PyObject* debug_orientations(PyObject* self) {
  // One bool per entry of the kernel's orientations, in the order the kernel returns them.
  return list_of_bools(with_self<kWire>(
      self, [](TopologyStore& s, WireHandle h) { return Wire::orientations(s, h); }));
}

PyObject* is_closed(PyObject* self) {
  return PyBool_FromLong(
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Wire::is_closed(s, h); }));
}

// ---- measures and queries ----

PyObject* length(PyObject* self, Mantissa mantissa) {
  // The kernel's length is unrounded; mantissa.round is applied here, and the registration's
  // default text is "...".
  const double len =
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Wire::length(s, h); });
  return PyFloat_FromDouble(mantissa.round(len));
}

PyObject* area(PyObject* self) {
  return PyFloat_FromDouble(
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Wire::area(s, h); }));
}

PyObject* normal(PyObject* self) {
  const std::optional<Point3> n =
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Wire::normal(s, h); });
  // With no normal the result is None. A normal comes back as a tuple, unlike the lists the Vector
  // class returns.
  if (!n) Py_RETURN_NONE;
  return tuple_of_point(*n);
}

PyObject* center_of_mass(PyObject* self) {
  // Like Normal, this uses tuple_of_point, so the center comes back as a tuple.
  return tuple_of_point(with_self<kWire>(
      self, [](TopologyStore& s, WireHandle h) { return Wire::center_of_mass(s, h); }));
}

PyObject* is_planar(PyObject* self) {
  return PyBool_FromLong(
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Wire::is_planar(s, h); }));
}

PyObject* bounding_box(PyObject* self) {
  // The pair from bounding_box is unpacked into its low and high corners before tuple_of_box
  // builds the result.
  const auto [lo, hi] = with_self<kWire>(
      self, [](TopologyStore& s, WireHandle h) { return Wire::bounding_box(s, h); });
  return tuple_of_box(lo, hi);
}

PyObject* is_manifold(PyObject* self) {
  return PyBool_FromLong(with_self<kWire>(
      self, [](TopologyStore& s, WireHandle h) { return Wire::is_manifold(s, h); }));
}

// tolerance and mantissa are converted (and their errors raised) but do not
// change the angles.
template <std::vector<double> (*Angles)(const TopologyStore&, WireHandle)>
PyObject* angles(PyObject* self, double, MantissaU32) {
  // InteriorAngles and ExteriorAngles are the two instantiations. Both register tolerance "0.0001"
  // and mantissa "6".
  return list_of_floats(
      with_self<kWire>(self, [](TopologyStore& s, WireHandle h) { return Angles(s, h); }));
}

// tolerance is accepted and type-checked; it has no effect.
PyObject* is_similar(PyObject*, WireHandle wa, WireHandle wb, double ang_tolerance, double) {
  // A static method: both wires come in as arguments and both handles go to in_store_frame.
  // ang_tolerance defaults to 0.1.
  return PyBool_FromLong(in_store_frame(
      [&](const TopologyStore& s) { return Wire::is_similar(s, wa, wb, ang_tolerance); }, wa, wb));
}

PyObject* vertex_by_parameter(PyObject* self, double u) {
  // u is captured by value and passed to the kernel unchanged.
  return wrap_handle(with_self<kWire>(
      self, [u](TopologyStore& s, WireHandle h) { return Wire::vertex_by_parameter(s, h, u); }));
}

// origin and tolerance are converted but have no effect (a stale origin is
// still refused).
PyObject* vertex_by_distance(PyObject* self, double distance, std::optional<VertexHandle> origin,
                             double) {
  // distance defaults to 0.0. origin defaults to None and is converted as an optional vertex
  // handle.
  const WireHandle w = self_handle<kWire>(self);
  return wrap_handle(in_store_frame(
      [&](TopologyStore& s) { return Wire::vertex_by_distance(s, w, distance); }, w, origin));
}

PyObject* repr(PyObject* self) {
  return guarded([&] {
    // is_closed and length are read within one with_self call, so both describe the same wire
    // under one access to the store.
    const auto [closed, len] = with_self<kWire>(self, [](TopologyStore& s, WireHandle h) {
      return std::pair{Wire::is_closed(s, h), Wire::length(s, h)};
    });
    const std::string text =
        std::string("Wire(closed=") + bool_text(closed) + ", length=" + fixed4(len) + ")";
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

// ---- offset and fillet ----

PyObject* offset(PyObject* self, double distance, double miter_threshold) {
  // distance and miter_threshold are captured by reference; the lambda runs inside with_self,
  // while they are still in scope.
  return wrap_handle(with_self<kWire>(self, [&](TopologyStore& s, WireHandle h) {
    return Wire::by_offset(s, h, distance, miter_threshold);
  }));
}

PyObject* fillet(PyObject* self, double radius, std::uint64_t segments) {
  // segments is converted as u64 and defaults to 8.
  return wrap_handle(with_self<kWire>(
      self, [&](TopologyStore& s, WireHandle h) { return Wire::fillet(s, h, radius, segments); }));
}

}  // namespace

PyTypeObject* make_wire_type() {
  ClassBuilder b = entity_class(kWire, "Python wrapper for Wire", &repr);
  // ByVertices passes close=True unless the caller gives close=False.
  b.static_method<kernel_static<Wire::by_vertices>>(
      "ByVertices", {{"vertices", nullptr}, {"close", "True", Conv::boolean}},
      "Create a wire from vertices");
  b.static_method<kernel_static<Wire::by_edges>>("ByEdges", {{"edges", nullptr}},
                                                 "Create a wire from edges");
  b.method<close>("Close", {}, "Close the wire if not already closed");
  b.method<reverse<0>>("Reverse", {}, "Reverse the wire direction");
  b.method<reverse<1>>("Invert", {}, "Invert the wire (same as reverse)");
  b.method<split>("Split", {}, "Split wire into individual edges");
  b.method<edges>("Edges", {}, "Get all edges");
  b.method<vertices>("Vertices", {}, "Get all vertices");
  b.method<faces>("Faces", {}, "Get faces using this wire");
  b.method<start_vertex>("StartVertex", {}, "Get the start vertex");
  b.method<end_vertex>("EndVertex", {}, "Get the end vertex");
  b.method<debug_orientations>("DebugOrientations", {}, "Debug: get edge orientations");
  b.method<is_closed>("IsClosed", {}, "Check if the wire is closed");

  // The mantissa default is the text "...", converted with Conv::mantissa like the other
  // mantissas.
  b.method<length>("Length", {{"mantissa", "...", Conv::mantissa}}, "Get the length");
  b.method<area>("Area", {}, "Get the area (if closed)");
  b.method<normal>("Normal", {}, "Get the normal (if planar)");
  b.method<center_of_mass>("CenterOfMass", {}, "Get the center of mass");
  b.method<is_planar>("IsPlanar", {}, "Check if the wire is planar");
  b.method<bounding_box>("BoundingBox", {}, "Get the bounding box");
  b.method<is_manifold>("IsManifold", {}, "Check if the wire is manifold");
  b.method<angles<Wire::interior_angles>>(
      "InteriorAngles", {{"tolerance", "0.0001", Conv::f64}, {"mantissa", "6", Conv::mantissa}},
      "Get interior angles at each vertex");
  b.method<angles<Wire::exterior_angles>>(
      "ExteriorAngles", {{"tolerance", "0.0001", Conv::f64}, {"mantissa", "6", Conv::mantissa}},
      "Get exterior angles at each vertex");
  // IsSimilar is static and takes both wires explicitly, unlike the instance methods above it.
  b.static_method<is_similar>("IsSimilar",
                              {{"wire_a", nullptr},
                               {"wire_b", nullptr},
                               {"ang_tolerance", "0.1", Conv::f64},
                               {"tolerance", "0.0001", Conv::f64}},
                              "Check if two wires are similar");
  b.method<vertex_by_parameter>("VertexByParameter", {{"u", nullptr}},
                                "Get vertex by parameter t in [0, 1]");
  b.method<vertex_by_distance>("VertexByDistance",
                               {{"distance", "0.0", Conv::f64},
                                {"origin", "None", Conv::object},
                                {"tolerance", "0.0001", Conv::f64}},
                               "Get vertex by distance along the wire");
  // ParameterAtVertex goes straight to the kernel through kernel_method, with no wrapper in this
  // file.
  b.method<kernel_method<Wire::parameter_at_vertex>>(
      "ParameterAtVertex", {{"vertex", nullptr}, {"tolerance", "0.0001", Conv::f64}},
      "Get parameter at a vertex");

  // Offset and ByOffset both reach Wire::by_offset with the same miter_threshold default of 2.0.
  // Offset uses self as the wire, while ByOffset takes it as an argument.
  b.method<offset>("Offset", {{"offset", nullptr}, {"miter_threshold", "2.0", Conv::f64}},
                   "Offset this wire (instance method)");
  b.static_method<kernel_static<Wire::by_offset>>(
      "ByOffset", {{"wire", nullptr}, {"offset", nullptr}, {"miter_threshold", "2.0", Conv::f64}},
      "Create an offset wire (2D offset)");
  // radius is required; segments defaults to 8.
  b.method<fillet>("Fillet", {{"radius", nullptr}, {"segments", "8", Conv::u64}},
                   "Create a fillet (rounded corners) on the wire");

  // Wire spans several files; every part is registered here, in this order.
  add_wire_shape_methods(b);  // py_wire_shapes.cpp
  add_wire_face_methods(b);   // py_face_links.cpp
  // build runs last, after the two add_ helpers have put their methods on the same builder.
  return b.build();
}

}  // namespace quorvelid::py
