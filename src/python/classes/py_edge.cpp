// Edge: a straight segment between two stored vertices.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binder/convert.h"
#include "binder/format.h"
#include "binder/ref.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/geometry_args.h"
#include "support/kernel_call.h"
#include "support/results.h"
#include "topology/edge/edge.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::py {

namespace {

// Short names for the kinds used as template arguments to with_self and self_handle in this file.
constexpr TopologyKind kEdge = TopologyKind::Edge;
constexpr TopologyKind kVertex = TopologyKind::Vertex;

// A tuple of two new entity objects.
template <TopologyKind K>
PyObject* handle_pair(std::pair<Handle<K>, Handle<K>> p) {
  // Each new object is owned by a Ref as soon as it is made, so if the second wrap or the packing
  // throws, the first object is not left without an owner; PyTuple_Pack takes its own references
  // to both.
  Ref first = Ref::steal(wrap_handle(p.first));
  Ref second = Ref::steal(wrap_handle(p.second));
  PyObject* t = PyTuple_Pack(2, first.get(), second.get());
  // A null result means Python has already set the error, so PyErrSet is thrown instead of raising
  // a new exception.
  if (t == nullptr) throw PyErrSet{};
  return t;
}

// ---- construction ----

// tolerance and silent are accepted for compatibility and type-checked; neither
// changes the result.
PyObject* by_start_vertex_end_vertex(PyObject*, VertexHandle start, VertexHandle end, double,
                                     bool) {
  // The two vertex handles follow the callback so the frame is given the entities the new edge is
  // built from.
  return wrap_handle(
      in_store_frame([&](TopologyStore& s) { return s.add_edge(start, end); }, start, end));
}

// The six numbers become two Point3 values in x, y, z order. No handle follows the callback,
// because this constructor takes only numbers.
PyObject* by_coordinates(PyObject*, double x1, double y1, double z1, double x2, double y2,
                         double z2) {
  return wrap_handle(in_store_frame([&](TopologyStore& s) {
    return Edge::by_coordinates(s, {x1, y1, z1}, {x2, y2, z2});
  }));
}

// The direction has already been converted by its argument type, and its v member is what the
// kernel receives. Only origin is handed to the frame as an existing entity.
PyObject* by_origin_direction_length(PyObject*, VertexHandle origin, DirectionZ1 direction,
                                     double length) {
  return wrap_handle(in_store_frame(
      [&](TopologyStore& s) {
        return Edge::by_origin_direction_length(s, origin, direction.v, length);
      },
      origin));
}

// ---- queries ----

PyObject* length(PyObject* self, Mantissa mantissa) {
  // The kernel length is computed at full precision, and only the returned float is rounded by the
  // mantissa argument. repr calls Edge::length without that rounding.
  return PyFloat_FromDouble(mantissa.round(with_self<kEdge>(self, Edge::length)));
}

// Templating on the kernel function makes each registered method a separate function, so each one
// has the signature the binder reads from it.
template <double (*F)(const TopologyStore&, EdgeHandle)>
PyObject* float_query(PyObject* self) {
  return PyFloat_FromDouble(with_self<kEdge>(self, F));
}

// Same shape as float_query, but the Point3 result is returned as a coordinate tuple through
// tuple_of_point.
template <Point3 (*F)(const TopologyStore&, EdgeHandle)>
PyObject* point_query(PyObject* self) {
  return tuple_of_point(with_self<kEdge>(self, F));
}

// The same value as Midpoint; a trampoline of its own carries its own signature.
PyObject* center_of_mass(PyObject* self) { return point_query<Edge::midpoint>(self); }

// t goes to the kernel exactly as given. Nothing here checks it against the [0, 1] range named in
// the docstring.
PyObject* evaluate(PyObject* self, double t) {
  return tuple_of_point(with_self<kEdge>(
      self, [&](const TopologyStore& s, EdgeHandle i) { return Edge::evaluate(s, i, t); }));
}

// A query of the point given as a coordinate list.
template <class R, R (*F)(const TopologyStore&, EdgeHandle, Point3)>
R at_point(PyObject* self, Point3 p) {
  // R lets one helper serve both float-returning and point-returning kernels. p is captured by
  // reference, which is fine because the lambda runs before at_point returns.
  return with_self<kEdge>(self, [&](const TopologyStore& s, EdgeHandle i) { return F(s, i, p); });
}

// point arrives already converted to a Point3 from the coordinate list. These three wrappers
// differ only in the kernel they call and in how its result is converted back to Python.
PyObject* closest_parameter(PyObject* self, Point3 point) {
  return PyFloat_FromDouble(at_point<double, Edge::projection_parameter>(self, point));
}

PyObject* closest_point(PyObject* self, Point3 point) {
  return tuple_of_point(at_point<Point3, Edge::closest_point>(self, point));
}

PyObject* distance_to_point(PyObject* self, Point3 point) {
  return PyFloat_FromDouble(at_point<double, Edge::distance_to_point>(self, point));
}

// The first parameter is unused because these are registered as static methods. with_pair passes
// the store and both edge handles to F.
template <double (*F)(const TopologyStore&, EdgeHandle, EdgeHandle)>
PyObject* pair_measure(PyObject*, EdgeHandle e1, EdgeHandle e2) {
  return PyFloat_FromDouble(with_pair(e1, e2, F));
}

// The tolerance is captured and passed to the kernel after the two handles. PyBool_FromLong turns
// the bool result into True or False.
template <bool (*F)(const TopologyStore&, EdgeHandle, EdgeHandle, double)>
PyObject* pair_test(PyObject*, EdgeHandle e1, EdgeHandle e2, double tolerance) {
  return PyBool_FromLong(with_pair(e1, e2, [&](const TopologyStore& s, EdgeHandle i, EdgeHandle j) {
    return F(s, i, j, tolerance);
  }));
}

// An empty optional is not an error: the method returns None, and a point is returned only when
// the kernel finds one.
PyObject* intersect_2d(PyObject*, EdgeHandle e1, EdgeHandle e2, double tolerance) {
  const std::optional<Point3> p =
      with_pair(e1, e2, [&](const TopologyStore& s, EdgeHandle i, EdgeHandle j) {
        return Edge::intersect_2d(s, i, j, tolerance);
      });
  // Py_RETURN_NONE returns from intersect_2d itself, not from the lambda.
  if (!p) Py_RETURN_NONE;
  return tuple_of_point(*p);
}

// repr is handed to entity_class as the type's repr function, not registered through the builder,
// and its body runs inside guarded.
PyObject* repr(PyObject* self) {
  return guarded([&] {
    // The length shown here is unrounded by any mantissa and is formatted by fixed4.
    const std::string text = "Edge(length=" + fixed4(with_self<kEdge>(self, Edge::length)) + ")";
    // The explicit size makes the string from exactly the bytes in text.
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

// ---- derived entities ----

template <EdgeHandle (*F)(TopologyStore&, EdgeHandle)>
PyObject* derived_edge(PyObject* self) {
  // These kernels take the store mutably, and the handle they return is wrapped as a new Python
  // object.
  return wrap_handle(with_self<kEdge>(self, F));
}

// A derived entity with one float parameter.
template <class H, H (*F)(TopologyStore&, EdgeHandle, double)>
PyObject* derived_by_value(PyObject* self, double value) {
  // H lets one helper return either an EdgeHandle (SetLength, ByOffset2D) or a VertexHandle
  // (VertexByDistance, VertexByParameter, Bisect), as the registrations show.
  return wrap_handle(
      with_self<kEdge>(self, [&](TopologyStore& s, EdgeHandle i) { return F(s, i, value); }));
}

PyObject* extend(PyObject* self, double distance, bool both_sides) {
  return wrap_handle(with_self<kEdge>(self, [&](TopologyStore& s, EdgeHandle i) {
    // both_sides is registered with the default False, so a call with only a distance passes false
    // here.
    return Edge::extend(s, i, distance, both_sides);
  }));
}

PyObject* trim(PyObject* self, double t1, double t2) {
  // t1 and t2 go to the kernel unchanged, in the order given.
  return wrap_handle(with_self<kEdge>(
      self, [&](TopologyStore& s, EdgeHandle i) { return Edge::trim(s, i, t1, t2); }));
}

PyObject* split_at(PyObject* self, double t) {
  // The kernel returns two edge handles, which become a Python 2-tuple in the same order.
  return handle_pair(with_self<kEdge>(
      self, [&](TopologyStore& s, EdgeHandle i) { return Edge::split_at(s, i, t); }));
}

// ExtendToEdge and TrimByEdge: another edge and a tolerance, an edge or None.
template <std::optional<EdgeHandle> (*F)(TopologyStore&, EdgeHandle, EdgeHandle, double)>
PyObject* to_other_edge(PyObject* self, EdgeHandle other, double tolerance) {
  // This goes through with_pair instead of with_self, so self and the other edge are handled
  // together as a pair. An empty result becomes None through wrap_or_none.
  return wrap_or_none(with_pair(
      self_handle<kEdge>(self), other,
      [&](TopologyStore& s, EdgeHandle i, EdgeHandle j) { return F(s, i, j, tolerance); }));
}

// ---- navigation ----

PyObject* start_vertex(PyObject* self) {
  // Edge::vertices computes both ends, and only the first is wrapped, so StartVertex and EndVertex
  // each make one kernel call.
  return wrap_handle(with_self<kEdge>(self, Edge::vertices).first);
}

PyObject* end_vertex(PyObject* self) {
  // The second element of the same pair, wrapped as the end vertex.
  return wrap_handle(with_self<kEdge>(self, Edge::vertices).second);
}

// Returns a tuple (start, end) in the kernel's order.
PyObject* vertices(PyObject* self) { return handle_pair(with_self<kEdge>(self, Edge::vertices)); }

template <class H, std::vector<H> (*F)(const TopologyStore&, EdgeHandle)>
PyObject* parent_list(PyObject* self) {
  // H appears only in F's return type, which selects the handle type of the list elements.
  return wrap_list(with_self<kEdge>(self, F));
}

PyObject* adjacent_edges(PyObject* self) {
  // wrap_list makes a Python list with one new object for each handle the kernel returns.
  return wrap_list(with_self<kEdge>(self, Edge::adjacent_edges));
}

PyObject* shared_vertices(PyObject*, EdgeHandle e1, EdgeHandle e2) {
  // A static method over two edges: the unused first parameter is the class, and both handles go
  // through with_pair.
  return wrap_list(with_pair(e1, e2, Edge::shared_vertices));
}

PyObject* is_manifold(PyObject* self) {
  // The kernel's bool becomes True or False.
  return PyBool_FromLong(with_self<kEdge>(self, Edge::is_manifold));
}

void add_construction(ClassBuilder& b) {
  // Each argument entry gives a name, an optional default written as text, and a converter. The
  // required arguments are the ones with a null default.
  b.static_method<by_start_vertex_end_vertex>("ByStartVertexEndVertex",
                                              {{"start", nullptr},
                                               {"end", nullptr},
                                               {"tolerance", "0.0001", Conv::f64},
                                               {"silent", "False", Conv::boolean}},
                                              "Create an edge from start and end vertices");
  b.static_method<by_coordinates>("ByCoordinates",
                                  {{"x1", nullptr},
                                   {"y1", nullptr},
                                   {"z1", nullptr},
                                   {"x2", nullptr},
                                   {"y2", nullptr},
                                   {"z2", nullptr}},
                                  "Create an edge from coordinates");
  b.static_method<by_origin_direction_length>(
      "ByOriginDirectionLength", {{"origin", nullptr}, {"direction", nullptr}, {"length", nullptr}},
      "Create an edge by origin, direction, and length");
}

void add_queries(ClassBuilder& b) {
  // Length is the only query here with an argument; its default and conversion come from
  // Conv::mantissa.
  b.method<length>("Length", {{"mantissa", "...", Conv::mantissa}}, "Get the length");
  b.method<float_query<Edge::quadrance>>("Quadrance", {},
                                         "Get the quadrance (squared length) of the edge");
  b.method<point_query<Edge::direction>>("Direction", {}, "Get the direction (normalized)");
  b.method<point_query<Edge::midpoint>>("Midpoint", {}, "Get the midpoint");
  b.method<center_of_mass>("CenterOfMass", {}, "Get the center of mass");
  b.method<point_query<Edge::xy_normal>>("Normal", {},
                                         "Get the normal to the edge (perpendicular in XY plane)");
  b.method<evaluate>("Evaluate", {{"t", nullptr}},
                     "Evaluate a point along the edge at parameter t \u2208 [0, 1]");
  b.method<closest_parameter>(
      "ClosestParameter", {{"point", nullptr}},
      "Get the parameter of the closest point on the edge to a given point");
  // kernel_method binds Edge::parameter_at_vertex without a hand-written trampoline in this file.
  b.method<kernel_method<Edge::parameter_at_vertex>>("ParameterAtVertex", {{"vertex", nullptr}},
                                                     "Get parameter value at a vertex on the edge");
  b.method<closest_point>("ClosestPoint", {{"point", nullptr}},
                          "Get the closest point on the edge to a given point");
  b.method<distance_to_point>("DistanceToPoint", {{"point", nullptr}},
                              "Get the distance from a point to the edge");
  b.method<point_query<Edge::equation_2d>>(
      "Equation2D", {}, "Get the 2D line equation coefficients (ax + by + c = 0)");
  // Angle and Spread are static, taking two edges rather than using self.
  b.static_method<pair_measure<Edge::angle>>("Angle", {{"edge1", nullptr}, {"edge2", nullptr}},
                                             "Get the angle between two edges in degrees");
  b.static_method<pair_measure<Edge::spread>>(
      "Spread", {{"edge1", nullptr}, {"edge2", nullptr}},
      "Get the spread (squared sine of angle) between two edges");
  // The three pair tests share pair_test and the same 0.0001 tolerance default.
  b.static_method<pair_test<Edge::is_parallel>>(
      "IsParallel", {{"edge1", nullptr}, {"edge2", nullptr}, {"tolerance", "0.0001", Conv::f64}},
      "Check if two edges are parallel");
  b.static_method<pair_test<Edge::is_collinear>>(
      "IsCollinear", {{"edge1", nullptr}, {"edge2", nullptr}, {"tolerance", "0.0001", Conv::f64}},
      "Check if two edges are collinear");
  b.static_method<pair_test<Edge::is_coplanar>>(
      "IsCoplanar", {{"edge1", nullptr}, {"edge2", nullptr}, {"tolerance", "0.0001", Conv::f64}},
      "Check if two edges are coplanar");
  b.static_method<intersect_2d>(
      "Intersect2D", {{"edge1", nullptr}, {"edge2", nullptr}, {"tolerance", "0.0001", Conv::f64}},
      "Find intersection point of two edges in 2D");
}

void add_derived(ClassBuilder& b) {
  // Each derived method returns a new wrapper for the handle the kernel gives back.
  b.method<derived_edge<Edge::normalized>>("Normalize", {}, "Normalize the edge to unit length");
  b.method<derived_by_value<EdgeHandle, Edge::with_length>>("SetLength", {{"new_length", nullptr}},
                                                            "Set the length of the edge");
  b.method<derived_edge<Edge::align_2d>>("Align2D", {},
                                         "Align the edge to 2D (project to XY plane)");
  b.method<extend>("Extend", {{"distance", nullptr}, {"both_sides", "False", Conv::boolean}},
                   "Extend the edge by a distance");
  b.method<trim>("Trim", {{"t1", nullptr}, {"t2", nullptr}},
                 "Trim the edge to a new parameter range");
  b.method<derived_by_value<EdgeHandle, Edge::offset_2d>>("ByOffset2D", {{"offset", nullptr}},
                                                          "Create an offset edge in 2D (XY plane)");
  b.method<derived_edge<Edge::reverse>>("Reverse", {}, "Reverse the edge direction");
  b.method<split_at>("SplitAt", {{"t", nullptr}}, "Split the edge at parameter t");
  // ExtendToEdge and TrimByEdge share to_other_edge and differ only in the kernel and the argument
  // name.
  b.method<to_other_edge<Edge::extend_to_edge>>(
      "ExtendToEdge", {{"other", nullptr}, {"tolerance", "0.0001", Conv::f64}},
      "Extend edge to intersect another edge");
  b.method<to_other_edge<Edge::trim_by_edge>>(
      "TrimByEdge", {{"cutter", nullptr}, {"tolerance", "0.0001", Conv::f64}},
      "Trim edge by another edge (at intersection point)");
  b.method<derived_by_value<VertexHandle, Edge::vertex_by_distance>>(
      "VertexByDistance", {{"distance", nullptr}}, "Get vertex by distance along the edge");
  b.method<derived_by_value<VertexHandle, Edge::vertex_by_parameter>>(
      "VertexByParameter", {{"t", nullptr}}, "Get vertex by parameter t in [0, 1]");
  b.method<derived_by_value<VertexHandle, Edge::bisect>>("Bisect", {{"t", nullptr}},
                                                         "Bisect the edge at a given parameter");
}

void add_navigation(ClassBuilder& b) {
  // Navigation methods wrap existing handles returned by the kernel.
  b.method<start_vertex>("StartVertex", {}, "Get the start vertex");
  b.method<end_vertex>("EndVertex", {}, "Get the end vertex");
  b.method<vertices>("Vertices", {}, "Get both vertices");
  b.method<parent_list<WireHandle, Edge::wires>>("Wires", {}, "Get all wires containing this edge");
  b.method<parent_list<FaceHandle, Edge::faces>>("Faces", {}, "Get all faces containing this edge");
  b.method<adjacent_edges>("AdjacentEdges", {}, "Get adjacent edges (sharing a vertex)");
  b.static_method<shared_vertices>("SharedVertices", {{"edge1", nullptr}, {"edge2", nullptr}},
                                   "Get shared vertices between two edges");
  b.method<is_manifold>("IsManifold", {}, "Check if the edge is manifold");
}

}  // namespace

// The class is built from a base set by entity_class plus groups of methods, added in the order of
// the calls below. build() then returns the type object.
PyTypeObject* make_edge_type() {
  ClassBuilder b = entity_class(kEdge, "Python wrapper for Edge", &repr);
  add_construction(b);
  // The edge–face methods are added before the queries, between construction and queries.
  add_edge_face_methods(b);  // py_face_links.cpp
  add_queries(b);
  add_derived(b);
  add_navigation(b);
  return b.build();
}

}  // namespace quorvelid::py
