// Cell: a solid bounded by an outer shell and any inner shells (the voids a
// Boolean leaves, kept by every copy), with the extruded primitives Box, Prism
// and Cylinder, the round ones Sphere, Torus and Cone, and roofs.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binder/format.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "support/results.h"
#include "support/shape_args.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell/cell_roofs.h"
#include "topology/cell/cell_round_shapes.h"
#include "topology/cell/cell_shapes.h"

namespace quorvelid::py {

namespace {

// The kind each with_self in this file checks self against, the same kind entity_class receives in
// make_cell_type, so every instance method here reads self as a CellHandle.
constexpr TopologyKind kCell = TopologyKind::Cell;

// A torus's direction: None or omitted for none, otherwise any sequence of
// floats (a str refused), kept at its own length.
struct Direction {
  // Handed to Cell::torus as it stands; nothing in this file reads the components or checks their
  // count.
  std::optional<std::vector<double>> components;
  // The binder's hook for a parameter of this type: the conversion itself is to_direction's,
  // wrapped so the torus signature can take a Direction.
  static Direction from_arg(const Args& a, int i) { return {to_direction(a, i)}; }
};

// ---- construction ----

PyObject* box(PyObject*, double x, double y, double z, double width, double length, double height) {
  // in_store_frame runs the lambda with the store and returns the new cell's handle; wrap_handle
  // builds the Python object only once in_store_frame has returned.
  return wrap_handle(in_store_frame([&](TopologyStore& s) {
    return Cell::box_cell(s, {x, y, z}, width, length, height);
  }));
}

// The three coordinates are packed into one point; radius, height and segments reach
// Cell::cylinder unchanged, with 32 segments when the caller gives none.
PyObject* cylinder(PyObject*, double x, double y, double z, double radius, double height,
                   std::uint64_t segments) {
  return wrap_handle(in_store_frame([&](TopologyStore& s) {
    return Cell::cylinder(s, {x, y, z}, radius, height, segments);
  }));
}

// u and v carry the u_segments and v_segments arguments, 16 and 8 when omitted.
PyObject* sphere(PyObject*, double x, double y, double z, double radius, std::uint64_t u,
                 std::uint64_t v) {
  return wrap_handle(in_store_frame([&](TopologyStore& s) {
    return Cell::sphere(s, {x, y, z}, radius, u, v);
  }));
}

// direction is taken by reference and only its optional is forwarded, so an omitted or None
// direction reaches Cell::torus as an empty optional.
PyObject* torus(PyObject*, double x, double y, double z, double major, double minor,
                std::uint64_t u, std::uint64_t v, const Direction& direction) {
  return wrap_handle(in_store_frame([&](TopologyStore& s) {
    return Cell::torus(s, {x, y, z}, major, minor, u, v, direction.components);
  }));
}

PyObject* cone(PyObject*, double x, double y, double z, double radius, double height,
               std::uint64_t segments) {
  return wrap_handle(in_store_frame([&](TopologyStore& s) {
    return Cell::cone(s, {x, y, z}, segments, radius, height);
  }));
}

PyObject* roof(PyObject*, FaceHandle base, double height, std::string_view roof_type) {
  // The type name is resolved before any store frame opens, so whatever Cell::roof_type does with
  // the text happens outside the frame.
  const Cell::RoofType type = Cell::roof_type(roof_type);
  // base is passed to in_store_frame after the lambda as well as captured by it, the same call
  // shape with_graph uses to have the frame check its handles before the kernel runs.
  return wrap_handle(
      in_store_frame([&](TopologyStore& s) { return Cell::roof(s, base, height, type); }, base));
}

// ---- measures ----

template <double (*Measure)(const TopologyStore&, CellHandle)>
PyObject* rounded(PyObject* self, Mantissa mantissa) {
  // Serves both Volume and Area: the measure is computed inside self's frame, and the Mantissa
  // rounding runs only after with_self has returned.
  const double v =
      with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Measure(s, h); });
  return PyFloat_FromDouble(mantissa.round(v));
}

PyObject* center_of_mass(PyObject* self) {
  return tuple_of_point(with_self<kCell>(
      self, [](TopologyStore& s, CellHandle h) { return Cell::center_of_mass(s, h); }));
}

// Returned as the kernel computes it, with no Mantissa rounding, unlike Volume and Area.
PyObject* compactness(PyObject* self) {
  return PyFloat_FromDouble(with_self<kCell>(
      self, [](TopologyStore& s, CellHandle h) { return Cell::compactness(s, h); }));
}

PyObject* contains_point(PyObject* self, double x, double y, double z) {
  // The point is built before the frame opens; the lambda captures it by reference, which holds
  // because with_self runs the lambda before it returns.
  const Point3 p{x, y, z};
  return PyBool_FromLong(with_self<kCell>(
      self, [&](TopologyStore& s, CellHandle h) { return Cell::contains_point(s, h, p); }));
}

// ---- navigation ----

PyObject* faces(PyObject* self) {
  // wrap_list turns the handle list into Python objects after with_self returns, as wrap_handle
  // does for a single handle.
  return wrap_list(
      with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Cell::faces(s, h); }));
}

PyObject* edges(PyObject* self) {
  return wrap_list(
      with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Cell::edges(s, h); }));
}

PyObject* vertices(PyObject* self) {
  return wrap_list(
      with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Cell::vertices(s, h); }));
}

// The volume and the area, each in its own store frame.
PyObject* repr(PyObject* self) {
  return guarded([&] {
    // Both values are the unrounded kernel measures, not the Mantissa-rounded ones that Volume and
    // Area return.
    const double v =
        with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Cell::volume(s, h); });
    const double a =
        with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Cell::area(s, h); });
    const std::string text = "Cell(volume=" + fixed4(v) + ", area=" + fixed4(a) + ")";
    // The explicit length builds the str from the std::string's size rather than from a
    // terminator.
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

}  // namespace

PyTypeObject* make_cell_type() {
  // repr is used only for a live cell; entity_class supplies the stale-entity text, the layout,
  // deallocation and the dictionary methods.
  ClassBuilder b = entity_class(kCell, "Python wrapper for Cell", &repr);
  // A null default text marks a parameter with no default, so shell must always be passed;
  // Cell::by_shell is bound through kernel_static with no wrapper in this file.
  b.static_method<kernel_static<Cell::by_shell>>("ByShell", {{"shell", nullptr}},
                                                 "Create a cell from a shell");
  b.static_method<kernel_static<Cell::by_faces>>("ByFaces", {{"faces", nullptr}},
                                                 "Create a cell from faces");
  b.method<rounded<Cell::volume>>("Volume", {{"mantissa", "...", Conv::mantissa}},
                                  "Get the volume");
  b.method<rounded<Cell::area>>("Area", {{"mantissa", "...", Conv::mantissa}},
                                "Get the surface area");
  b.method<center_of_mass>("CenterOfMass", {}, "Get the center of mass");
  b.method<compactness>("Compactness", {}, "Get the compactness");
  b.method<faces>("Faces", {}, "Get faces");
  b.method<edges>("Edges", {}, "Get edges");
  b.method<vertices>("Vertices", {}, "Get vertices");
  b.method<contains_point>("ContainsPoint", {{"x", nullptr}, {"y", nullptr}, {"z", nullptr}},
                           "Check if a point is inside");

  // The extruded primitives.
  b.static_method<box>("Box",
                       {{"origin_x", "0.0", Conv::f64},
                        {"origin_y", "0.0", Conv::f64},
                        {"origin_z", "0.0", Conv::f64},
                        {"width", "1.0", Conv::f64},
                        {"length", "1.0", Conv::f64},
                        {"height", "1.0", Conv::f64}},
                       "Create a box cell");
  b.static_method<kernel_static<Cell::prism>>("Prism", {{"face", nullptr}, {"height", nullptr}},
                                              "Create a prism cell");
  b.static_method<cylinder>("Cylinder",
                            {{"center_x", "0.0", Conv::f64},
                             {"center_y", "0.0", Conv::f64},
                             {"center_z", "0.0", Conv::f64},
                             {"radius", "1.0", Conv::f64},
                             {"height", "1.0", Conv::f64},
                             {"segments", "32", Conv::u64}},
                            "Create a cylinder cell");

  // The round primitives and roofs.
  b.static_method<sphere>("Sphere",
                          {{"center_x", "0.0", Conv::f64},
                           {"center_y", "0.0", Conv::f64},
                           {"center_z", "0.0", Conv::f64},
                           {"radius", "1.0", Conv::f64},
                           {"u_segments", "16", Conv::u64},
                           {"v_segments", "8", Conv::u64}},
                          "Create a sphere cell");
  // direction defaults to None and uses Conv::object, so any object reaches Direction::from_arg,
  // which decides what it accepts.
  b.static_method<torus>("Torus",
                         {{"center_x", "0.0", Conv::f64},
                          {"center_y", "0.0", Conv::f64},
                          {"center_z", "0.0", Conv::f64},
                          {"major_radius", "1.0", Conv::f64},
                          {"minor_radius", "0.25", Conv::f64},
                          {"u_segments", "24", Conv::u64},
                          {"v_segments", "12", Conv::u64},
                          {"direction", "None", Conv::object}},
                         "Create a torus cell");
  b.static_method<cone>("Cone",
                        {{"center_x", "0.0", Conv::f64},
                         {"center_y", "0.0", Conv::f64},
                         {"center_z", "0.0", Conv::f64},
                         {"radius", "1.0", Conv::f64},
                         {"height", "2.0", Conv::f64},
                         {"segments", "16", Conv::u64}},
                        "Create a cone cell");
  // The roof_type default keeps its quotes because it is the text the signature shows, a Python
  // string literal.
  b.static_method<roof>(
      "Roof",
      {{"base_face", nullptr}, {"height", "3.0", Conv::f64}, {"roof_type", "\"gable\"", Conv::str}},
      "Create a roof cell from a base face");
  // Registration order above is the order the methods are added to the type built here.
  return b.build();
}

}  // namespace quorvelid::py
