// Cell: a solid bounded by an outer shell (and, in the data model, inner
// shells), with the extruded primitives Box, Prism and Cylinder, the round
// ones Sphere, Torus and Cone, and roofs.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binder/convert.h"
#include "binder/format.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/geometry_args.h"
#include "support/results.h"
#include "support/shape_args.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell/cell_roofs.h"
#include "topology/cell/cell_round_shapes.h"
#include "topology/cell/cell_shapes.h"

namespace quorvelid::py {

namespace {

constexpr TopologyKind kCell = TopologyKind::Cell;
constexpr TopologyKind kShell = TopologyKind::Shell;
constexpr TopologyKind kFace = TopologyKind::Face;

// ---- construction ----

PyObject* by_shell(PyObject*, const Args& a) {
  const ShellHandle shell = to_handle<kShell>(a, 0);
  CellHandle c;
  {
    StoreFrame frame;
    frame.check(shell);
    c = Cell::by_shell(frame.store(), shell);
  }
  return wrap_handle(c);
}

PyObject* by_faces(PyObject*, const Args& a) {
  std::vector<FaceHandle> faces = to_handle_list<kFace>(a, 0);
  CellHandle c;
  {
    StoreFrame frame;
    frame.check(faces);
    c = Cell::by_faces(frame.store(), std::move(faces));
  }
  return wrap_handle(c);
}

PyObject* box(PyObject*, const Args& a) {
  const Point3 origin = to_xyz(a, 0);
  const double width = to_f64(a, 3);
  const double length = to_f64(a, 4);
  const double height = to_f64(a, 5);
  CellHandle c;
  {
    StoreFrame frame;
    c = Cell::box_cell(frame.store(), origin, width, length, height);
  }
  return wrap_handle(c);
}

PyObject* prism(PyObject*, const Args& a) {
  const FaceHandle face = to_handle<kFace>(a, 0);
  const double height = to_f64(a, 1);
  CellHandle c;
  {
    StoreFrame frame;
    frame.check(face);
    c = Cell::prism(frame.store(), face, height);
  }
  return wrap_handle(c);
}

PyObject* cylinder(PyObject*, const Args& a) {
  const Point3 centre = to_xyz(a, 0);
  const double radius = to_f64(a, 3);
  const double height = to_f64(a, 4);
  const std::uint64_t segments = to_u64(a, 5);
  CellHandle c;
  {
    StoreFrame frame;
    c = Cell::cylinder(frame.store(), centre, radius, height, segments);
  }
  return wrap_handle(c);
}

PyObject* sphere(PyObject*, const Args& a) {
  const Point3 centre = to_xyz(a, 0);
  const double radius = to_f64(a, 3);
  const std::uint64_t u = to_u64(a, 4);
  const std::uint64_t v = to_u64(a, 5);
  CellHandle c;
  {
    StoreFrame frame;
    c = Cell::sphere(frame.store(), centre, radius, u, v);
  }
  return wrap_handle(c);
}

PyObject* torus(PyObject*, const Args& a) {
  const Point3 centre = to_xyz(a, 0);
  const double major = to_f64(a, 3);
  const double minor = to_f64(a, 4);
  const std::uint64_t u = to_u64(a, 5);
  const std::uint64_t v = to_u64(a, 6);
  const std::optional<std::vector<double>> direction = to_direction(a, 7);
  CellHandle c;
  {
    StoreFrame frame;
    c = Cell::torus(frame.store(), centre, major, minor, u, v, direction);
  }
  return wrap_handle(c);
}

PyObject* cone(PyObject*, const Args& a) {
  const Point3 centre = to_xyz(a, 0);
  const double radius = to_f64(a, 3);
  const double height = to_f64(a, 4);
  const std::uint64_t segments = to_u64(a, 5);
  CellHandle c;
  {
    StoreFrame frame;
    c = Cell::cone(frame.store(), centre, segments, radius, height);
  }
  return wrap_handle(c);
}

PyObject* roof(PyObject*, const Args& a) {
  const FaceHandle base = to_handle<kFace>(a, 0);
  const double height = to_f64(a, 1);
  const Cell::RoofType type = Cell::roof_type(to_str(a, 2));
  CellHandle c;
  {
    StoreFrame frame;
    frame.check(base);
    c = Cell::roof(frame.store(), base, height, type);
  }
  return wrap_handle(c);
}

// ---- measures ----

template <double (*Measure)(const TopologyStore&, CellHandle)>
PyObject* rounded(PyObject* self, const Args& a) {
  const auto mantissa = to_mantissa(a, 0);
  const double v =
      with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Measure(s, h); });
  return PyFloat_FromDouble(round_optional(v, mantissa));
}

PyObject* center_of_mass(PyObject* self, const Args&) {
  return tuple_of_point(with_self<kCell>(
      self, [](TopologyStore& s, CellHandle h) { return Cell::center_of_mass(s, h); }));
}

PyObject* compactness(PyObject* self, const Args&) {
  return PyFloat_FromDouble(with_self<kCell>(
      self, [](TopologyStore& s, CellHandle h) { return Cell::compactness(s, h); }));
}

PyObject* contains_point(PyObject* self, const Args& a) {
  const Point3 p = to_xyz(a, 0);
  return PyBool_FromLong(with_self<kCell>(
      self, [&](TopologyStore& s, CellHandle h) { return Cell::contains_point(s, h, p); }));
}

// ---- navigation ----

PyObject* faces(PyObject* self, const Args&) {
  return wrap_list(
      with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Cell::faces(s, h); }));
}

PyObject* edges(PyObject* self, const Args&) {
  return wrap_list(
      with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Cell::edges(s, h); }));
}

PyObject* vertices(PyObject* self, const Args&) {
  return wrap_list(
      with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Cell::vertices(s, h); }));
}

// The volume and the area, each in its own store frame.
PyObject* repr(PyObject* self) {
  return guarded([&] {
    const double v =
        with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Cell::volume(s, h); });
    const double a =
        with_self<kCell>(self, [](TopologyStore& s, CellHandle h) { return Cell::area(s, h); });
    const std::string text = "Cell(volume=" + fixed4(v) + ", area=" + fixed4(a) + ")";
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

}  // namespace

PyTypeObject* make_cell_type() {
  ClassBuilder b = entity_class(kCell, "Python wrapper for Cell", &repr);
  b.static_method<by_shell>("ByShell", {{"shell", nullptr}}, "Create a cell from a shell");
  b.static_method<by_faces>("ByFaces", {{"faces", nullptr}}, "Create a cell from faces");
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
  b.static_method<prism>("Prism", {{"face", nullptr}, {"height", nullptr}}, "Create a prism cell");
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
  b.static_method<roof>(
      "Roof",
      {{"base_face", nullptr}, {"height", "3.0", Conv::f64}, {"roof_type", "\"gable\"", Conv::str}},
      "Create a roof cell from a base face");
  return b.build();
}

}  // namespace quorvelid::py
