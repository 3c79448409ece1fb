// Wire shape generators: regular and curved outlines, line, spiral and the
// structural profiles. Every argument is converted (in signature order) before
// the store is touched; several are accepted for compatibility and have no
// effect. The parameter tables are shared with Face (support/shape_params.h).
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "support/shape_args.h"
#include "support/shape_params.h"
#include "topology/wire/wire_shapes.h"

namespace quorvelid::py {

namespace {

// Runs build(store, origin point) inside one store frame and wraps the wire.
template <class Build>
PyObject* new_wire(const OriginArg& origin, Build&& build) {
  return wrap_handle(in_store_frame(
      [&](TopologyStore& store) { return build(store, origin_point(store, origin)); }));
}

// ---- outlines ----
// Direction, tolerance and (but for Square and Rectangle) placement are
// converted for their errors only: unnamed parameters.

PyObject* square(PyObject*, OriginArg origin, double size, DirectionArg, std::string_view placement,
                 double) {
  // Only the exact text "center" centres a square; every other text keeps the
  // corner at the origin.
  const bool centred = placement == "center";
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::square(store, p, size, centred);
  });
}

PyObject* rectangle(PyObject*, OriginArg origin, double width, double length, DirectionArg,
                    std::string_view placement, double) {
  // Only the exact text "lowerleft" puts the corner at the origin; every other
  // text centres the rectangle.
  const bool centred = placement != "lowerleft";
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::rectangle(store, p, width, length, centred);
  });
}

// The circle is always a full closed polygon: the angles and close are inert.
PyObject* circle(PyObject*, OriginArg origin, double radius, std::uint64_t sides, double, double,
                 bool, DirectionArg, std::string_view, double) {
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::circle(store, p, sides, radius);
  });
}

PyObject* ellipse(PyObject*, OriginArg origin, double width, double length, std::uint64_t sides,
                  double from_angle, double to_angle, bool close, DirectionArg, std::string_view,
                  double) {
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::ellipse(store, p, sides, close, width, length, from_angle, to_angle);
  });
}

PyObject* star(PyObject*, OriginArg origin, double radius_a, double radius_b, std::uint64_t rays,
               DirectionArg, std::string_view, double) {
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::star(store, p, rays, radius_a, radius_b);
  });
}

PyObject* squircle(PyObject*, OriginArg origin, double radius, std::uint64_t sides, double ea,
                   double eb, DirectionArg, std::string_view, double) {
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::squircle(store, p, sides, radius, ea, eb);
  });
}

// sides, placement and tolerance have no effect; the direction list does.
PyObject* line(PyObject*, OriginArg origin, double length, const DirectionArg& items, std::uint64_t,
               std::string_view, double) {
  const Point3 direction =
      Wire::line_direction(items ? std::span<const double>(*items) : std::span<const double>());
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::line(store, p, length, direction);
  });
}

PyObject* spiral(PyObject*, OriginArg origin, double radius_a, double radius_b, double height,
                 std::uint64_t turns, std::uint64_t sides, bool clockwise, DirectionArg,
                 std::string_view, double) {
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::spiral(store, p, sides, turns, radius_a, radius_b, height, clockwise);
  });
}

// ---- structural profiles ----
// Flips, direction and placement are accepted and have no effect: a profile is
// never moved or centred on its origin.

PyObject* trapezoid(PyObject*, OriginArg origin, double width_a, double width_b, double offset_a,
                    double offset_b, double length, DirectionArg, std::string_view, double) {
  return new_wire(origin, [&](TopologyStore& store, Point3 p) {
    return Wire::trapezoid(store, p, width_a, width_b, offset_a, offset_b, length);
  });
}

using TwoThicknessProfile = WireHandle (*)(TopologyStore&, Point3, double, double, double, double);

// L-, T- and cross shapes: width, length and thicknesses a and b.
template <TwoThicknessProfile Kernel>
PyObject* two_thickness_profile(PyObject*, OriginArg origin, double width, double length, double a,
                                double b, bool, bool, DirectionArg, std::string_view, double) {
  return new_wire(origin, [&](TopologyStore& store, Point3 o) {
    return Kernel(store, o, width, length, a, b);
  });
}

// b is converted for its errors but a C-shape has one flange thickness, c.
PyObject* c_shape(PyObject*, OriginArg origin, double width, double length, double a, double,
                  double c, bool, bool, DirectionArg, std::string_view, double) {
  return new_wire(origin, [&](TopologyStore& store, Point3 o) {
    return Wire::c_shape(store, o, width, length, a, c);
  });
}

PyObject* i_shape(PyObject*, OriginArg origin, double width, double length, double a, double b,
                  double c, bool, bool, DirectionArg, std::string_view, double) {
  return new_wire(origin, [&](TopologyStore& store, Point3 o) {
    return Wire::i_shape(store, o, width, length, a, b, c);
  });
}

// The tables of Wire's own generators, joined from the shared parts.
constexpr auto kRectangleParams = join_params(kShapeOrigin, kRectangleSize, kShapeTail);
constexpr auto kCircleParams = join_params(kCircleHead, kShapeArc, kShapeTail);
constexpr auto kEllipseParams = join_params(kEllipseHead, kShapeArc, kShapeTail);
constexpr auto kLineParams =
    join_params(kShapeOrigin, ParamTable<5>{{{"length", "1.0", Conv::f64},
                                             {"direction", "None", Conv::object},
                                             {"sides", "2", Conv::u64},
                                             {"placement", "\"center\"", Conv::str},
                                             {"tolerance", "0.0001", Conv::f64}}});
constexpr auto kSpiralParams = join_params(kShapeOrigin,
                                           ParamTable<6>{{{"radius_a", "0.05", Conv::f64},
                                                          {"radius_b", "0.5", Conv::f64},
                                                          {"height", "1.0", Conv::f64},
                                                          {"turns", "10", Conv::u64},
                                                          {"sides", "36", Conv::u64},
                                                          {"clockwise", "False", Conv::boolean}}},
                                           kShapeTail);
constexpr auto kTwoThicknessParams = join_params(kTwoThicknessHead, kProfileFlips, kShapeTail);
constexpr auto kThreeThicknessParams = join_params(kThreeThicknessHead, kProfileFlips, kShapeTail);

}  // namespace

void add_wire_shape_methods(ClassBuilder& b) {
  add_static_method<square>(b, "Square", kSquareParams, "Create a square wire");
  add_static_method<rectangle>(b, "Rectangle", kRectangleParams, "Create a rectangular wire");
  add_static_method<circle>(b, "Circle", kCircleParams, "Create a circular wire");
  add_static_method<ellipse>(b, "Ellipse", kEllipseParams, "Create an ellipse wire");
  add_static_method<star>(b, "Star", kStarParams, "Create a star wire");
  add_static_method<squircle>(b, "Squircle", kSquircleParams,
                              "Create a squircle (super-ellipse) wire");
  add_static_method<line>(b, "Line", kLineParams, "Create a line wire");
  add_static_method<spiral>(b, "Spiral", kSpiralParams, "Create a spiral wire");

  add_static_method<trapezoid>(b, "Trapezoid", kTrapezoidParams, "Create a trapezoid wire");
  add_static_method<two_thickness_profile<Wire::l_shape>>(b, "LShape", kTwoThicknessParams,
                                                          "Create an L-shaped wire");
  add_static_method<two_thickness_profile<Wire::t_shape>>(b, "TShape", kTwoThicknessParams,
                                                          "Create a T-shaped wire");
  add_static_method<c_shape>(b, "CShape", kThreeThicknessParams, "Create a C-shaped wire");
  add_static_method<i_shape>(b, "IShape", kThreeThicknessParams, "Create an I-shaped wire");
  add_static_method<two_thickness_profile<Wire::cross_shape>>(b, "CrossShape", kTwoThicknessParams,
                                                              "Create a cross-shaped wire");
}

}  // namespace quorvelid::py
