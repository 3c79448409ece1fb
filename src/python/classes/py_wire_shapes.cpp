// Wire shape generators: regular and curved outlines, line, spiral and the
// structural profiles. Every argument is converted (in signature order) before
// the store is touched; several are accepted for compatibility and have no effect.
#include <optional>
#include <string_view>

#include "binder/convert.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/shape_args.h"
#include "topology/wire/wire_shapes.h"

namespace quorvelid::py {

namespace {

// Runs build(store, origin point) inside one store frame and wraps the wire.
template <class Build>
PyObject* new_wire(const std::optional<VertexHandle>& origin, Build&& build) {
  WireHandle w;
  {
    StoreFrame frame;
    const Point3 p = origin_point(frame, origin);
    w = build(frame.store(), p);
  }
  return wrap_handle(w);
}

// The trailing direction, placement and tolerance of most generators: converted
// for their errors only.
void accept_unused_tail(const Args& a, int direction) { (void)to_shape_tail(a, direction); }

PyObject* square(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double size = to_f64(a, 1);
  (void)to_direction(a, 2);
  const bool centred = to_placement(a, 3) == "center";
  (void)to_f64(a, 4);
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    // Only the exact text "center" centres a square; every other text keeps the
    // corner at the origin.
    const Point3 corner = centred ? p - Point3{size * 0.5, size * 0.5, 0.0} : p;
    return Wire::rectangle(store, corner, size, size);
  });
}

PyObject* rectangle(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double width = to_f64(a, 1);
  const double length = to_f64(a, 2);
  (void)to_direction(a, 3);
  const bool lower_left = to_placement(a, 4) == "lowerleft";
  (void)to_f64(a, 5);
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    // Only the exact text "lowerleft" puts the corner at the origin; every other
    // text centres the rectangle.
    const Point3 corner = lower_left ? p : p - Point3{width * 0.5, length * 0.5, 0.0};
    return Wire::rectangle(store, corner, width, length);
  });
}

PyObject* circle(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double radius = to_f64(a, 1);
  const std::uint64_t sides = to_u64(a, 2);
  // The circle is always a full closed polygon: the angles and close are inert.
  (void)to_f64(a, 3);
  (void)to_f64(a, 4);
  (void)to_bool(a, 5);
  accept_unused_tail(a, 6);
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::circle(store, p, sides, radius);
  });
}

PyObject* ellipse(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double width = to_f64(a, 1);
  const double length = to_f64(a, 2);
  const std::uint64_t sides = to_u64(a, 3);
  const double from_angle = to_f64(a, 4);
  const double to_angle = to_f64(a, 5);
  const bool close = to_bool(a, 6);
  accept_unused_tail(a, 7);
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::ellipse(store, p, sides, close, width, length, from_angle, to_angle);
  });
}

PyObject* star(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double radius_a = to_f64(a, 1);
  const double radius_b = to_f64(a, 2);
  const std::uint64_t rays = to_u64(a, 3);
  accept_unused_tail(a, 4);
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::star(store, p, rays, radius_a, radius_b);
  });
}

PyObject* squircle(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double radius = to_f64(a, 1);
  const std::uint64_t sides = to_u64(a, 2);
  const double ea = to_f64(a, 3);
  const double eb = to_f64(a, 4);
  accept_unused_tail(a, 5);
  // Only the mean of the two exponents shapes the outline.
  const double exponent = (ea + eb) * 0.5;
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::squircle(store, p, sides, radius, exponent);
  });
}

PyObject* line(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double length = to_f64(a, 1);
  const auto items = to_direction(a, 2);
  (void)to_u64(a, 3);
  (void)to_placement(a, 4);
  (void)to_f64(a, 5);
  // Missing items default to +x; items past the third are ignored.
  Point3 direction{1.0, 0.0, 0.0};
  if (items) {
    const std::vector<double>& v = *items;
    direction = {v.size() > 0 ? v[0] : 1.0, v.size() > 1 ? v[1] : 0.0, v.size() > 2 ? v[2] : 0.0};
  }
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::line(store, p, length, direction);
  });
}

PyObject* spiral(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double radius_a = to_f64(a, 1);
  const double radius_b = to_f64(a, 2);
  const double height = to_f64(a, 3);
  const std::uint64_t turns = to_u64(a, 4);
  const std::uint64_t sides = to_u64(a, 5);
  const bool clockwise = to_bool(a, 6);
  accept_unused_tail(a, 7);
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::spiral(store, p, sides, turns, radius_a, radius_b, height, clockwise);
  });
}

// ---- structural profiles ----
// Flips, direction and placement are accepted and have no effect: a profile is
// never moved or centred on its origin.

PyObject* trapezoid(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double width_a = to_f64(a, 1);
  const double width_b = to_f64(a, 2);
  const double offset_a = to_f64(a, 3);
  const double offset_b = to_f64(a, 4);
  const double length = to_f64(a, 5);
  accept_unused_tail(a, 6);
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::trapezoid(store, p, width_a, width_b, offset_a, offset_b, length);
  });
}

using TwoThicknessProfile = WireHandle (*)(TopologyStore&, Point3, double, double, double, double);

// L-, T- and cross shapes: width, length and thicknesses a and b.
template <TwoThicknessProfile Kernel>
PyObject* two_thickness_profile(PyObject*, const Args& a) {
  const ProfileArgs p = to_profile_args(a, false, true);
  return new_wire(p.origin, [&](TopologyStore& store, Point3 o) {
    return Kernel(store, o, p.width, p.length, p.a, p.b);
  });
}

PyObject* c_shape(PyObject*, const Args& a) {
  // b is converted for its errors but a C-shape has one flange thickness, c.
  const ProfileArgs p = to_profile_args(a, true, true);
  return new_wire(p.origin, [&](TopologyStore& store, Point3 o) {
    return Wire::c_shape(store, o, p.width, p.length, p.a, p.c);
  });
}

PyObject* i_shape(PyObject*, const Args& a) {
  const ProfileArgs p = to_profile_args(a, true, true);
  return new_wire(p.origin, [&](TopologyStore& store, Point3 o) {
    return Wire::i_shape(store, o, p.width, p.length, p.a, p.b, p.c);
  });
}

// The parameters every profile method ends with.
#define QV_PROFILE_TAIL                                                                   \
  {"flip_horizontal", "False", Conv::boolean}, {"flip_vertical", "False", Conv::boolean}, \
      {"direction", "None", Conv::object}, {"placement", "\"center\"", Conv::str}, {      \
    "tolerance", "0.0001", Conv::f64                                                      \
  }

}  // namespace

void add_wire_shape_methods(ClassBuilder& b) {
  b.static_method<square>("Square",
                          {{"origin", "None", Conv::object},
                           {"size", "1.0", Conv::f64},
                           {"direction", "None", Conv::object},
                           {"placement", "\"center\"", Conv::str},
                           {"tolerance", "0.0001", Conv::f64}},
                          "Create a square wire");
  b.static_method<rectangle>("Rectangle",
                             {{"origin", "None", Conv::object},
                              {"width", "1.0", Conv::f64},
                              {"length", "1.0", Conv::f64},
                              {"direction", "None", Conv::object},
                              {"placement", "\"center\"", Conv::str},
                              {"tolerance", "0.0001", Conv::f64}},
                             "Create a rectangular wire");
  b.static_method<circle>("Circle",
                          {{"origin", "None", Conv::object},
                           {"radius", "0.5", Conv::f64},
                           {"sides", "16", Conv::u64},
                           {"from_angle", "0.0", Conv::f64},
                           {"to_angle", "360.0", Conv::f64},
                           {"close", "True", Conv::boolean},
                           {"direction", "None", Conv::object},
                           {"placement", "\"center\"", Conv::str},
                           {"tolerance", "0.0001", Conv::f64}},
                          "Create a circular wire");
  b.static_method<ellipse>("Ellipse",
                           {{"origin", "None", Conv::object},
                            {"width", "2.0", Conv::f64},
                            {"length", "1.0", Conv::f64},
                            {"sides", "32", Conv::u64},
                            {"from_angle", "0.0", Conv::f64},
                            {"to_angle", "360.0", Conv::f64},
                            {"close", "True", Conv::boolean},
                            {"direction", "None", Conv::object},
                            {"placement", "\"center\"", Conv::str},
                            {"tolerance", "0.0001", Conv::f64}},
                           "Create an ellipse wire");
  b.static_method<star>("Star",
                        {{"origin", "None", Conv::object},
                         {"radius_a", "0.5", Conv::f64},
                         {"radius_b", "0.2", Conv::f64},
                         {"rays", "8", Conv::u64},
                         {"direction", "None", Conv::object},
                         {"placement", "\"center\"", Conv::str},
                         {"tolerance", "0.0001", Conv::f64}},
                        "Create a star wire");
  b.static_method<squircle>("Squircle",
                            {{"origin", "None", Conv::object},
                             {"radius", "0.5", Conv::f64},
                             {"sides", "121", Conv::u64},
                             {"a", "2.0", Conv::f64},
                             {"b", "2.0", Conv::f64},
                             {"direction", "None", Conv::object},
                             {"placement", "\"center\"", Conv::str},
                             {"tolerance", "0.0001", Conv::f64}},
                            "Create a squircle (super-ellipse) wire");
  b.static_method<line>("Line",
                        {{"origin", "None", Conv::object},
                         {"length", "1.0", Conv::f64},
                         {"direction", "None", Conv::object},
                         {"sides", "2", Conv::u64},
                         {"placement", "\"center\"", Conv::str},
                         {"tolerance", "0.0001", Conv::f64}},
                        "Create a line wire");
  b.static_method<spiral>("Spiral",
                          {{"origin", "None", Conv::object},
                           {"radius_a", "0.05", Conv::f64},
                           {"radius_b", "0.5", Conv::f64},
                           {"height", "1.0", Conv::f64},
                           {"turns", "10", Conv::u64},
                           {"sides", "36", Conv::u64},
                           {"clockwise", "False", Conv::boolean},
                           {"direction", "None", Conv::object},
                           {"placement", "\"center\"", Conv::str},
                           {"tolerance", "0.0001", Conv::f64}},
                          "Create a spiral wire");

  b.static_method<trapezoid>("Trapezoid",
                             {{"origin", "None", Conv::object},
                              {"width_a", "1.0", Conv::f64},
                              {"width_b", "0.75", Conv::f64},
                              {"offset_a", "0.0", Conv::f64},
                              {"offset_b", "0.0", Conv::f64},
                              {"length", "1.0", Conv::f64},
                              {"direction", "None", Conv::object},
                              {"placement", "\"center\"", Conv::str},
                              {"tolerance", "0.0001", Conv::f64}},
                             "Create a trapezoid wire");
  b.static_method<two_thickness_profile<Wire::l_shape>>("LShape",
                                                        {{"origin", "None", Conv::object},
                                                         {"width", "1.0", Conv::f64},
                                                         {"length", "1.0", Conv::f64},
                                                         {"a", "0.25", Conv::f64},
                                                         {"b", "0.25", Conv::f64},
                                                         QV_PROFILE_TAIL},
                                                        "Create an L-shaped wire");
  b.static_method<two_thickness_profile<Wire::t_shape>>("TShape",
                                                        {{"origin", "None", Conv::object},
                                                         {"width", "1.0", Conv::f64},
                                                         {"length", "1.0", Conv::f64},
                                                         {"a", "0.25", Conv::f64},
                                                         {"b", "0.25", Conv::f64},
                                                         QV_PROFILE_TAIL},
                                                        "Create a T-shaped wire");
  b.static_method<c_shape>("CShape",
                           {{"origin", "None", Conv::object},
                            {"width", "1.0", Conv::f64},
                            {"length", "1.0", Conv::f64},
                            {"a", "0.25", Conv::f64},
                            {"b", "0.25", Conv::f64},
                            {"c", "0.25", Conv::f64},
                            QV_PROFILE_TAIL},
                           "Create a C-shaped wire");
  b.static_method<i_shape>("IShape",
                           {{"origin", "None", Conv::object},
                            {"width", "1.0", Conv::f64},
                            {"length", "1.0", Conv::f64},
                            {"a", "0.25", Conv::f64},
                            {"b", "0.25", Conv::f64},
                            {"c", "0.25", Conv::f64},
                            QV_PROFILE_TAIL},
                           "Create an I-shaped wire");
  b.static_method<two_thickness_profile<Wire::cross_shape>>("CrossShape",
                                                            {{"origin", "None", Conv::object},
                                                             {"width", "1.0", Conv::f64},
                                                             {"length", "1.0", Conv::f64},
                                                             {"a", "0.25", Conv::f64},
                                                             {"b", "0.25", Conv::f64},
                                                             QV_PROFILE_TAIL},
                                                            "Create a cross-shaped wire");
}

#undef QV_PROFILE_TAIL

}  // namespace quorvelid::py
