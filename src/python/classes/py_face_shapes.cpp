// Face shape constructors: regular, curved and profile faces. Every argument is
// converted in signature order before the store is touched; direction,
// tolerance and (but for Square and Rectangle) placement are accepted for their
// conversion errors only and have no effect (unnamed parameters). The parameter
// tables are shared with Wire (support/shape_params.h).
#include <optional>
#include <string_view>
#include <utility>

#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "support/shape_args.h"
#include "support/shape_params.h"
#include "topology/face/face_shapes.h"

namespace quorvelid::py {

namespace {

// Runs build(store, base point) inside one store frame and wraps the face. The
// base point is the origin vertex's position, or `fallback` without one.
template <class Build>
PyObject* new_face(const OriginArg& origin, Point3 fallback, Build&& build) {
  // The origin vertex's position is read inside the same store frame that builds the face, so
  // reading it and creating the face happen in one frame.
  return wrap_handle(in_store_frame([&](TopologyStore& store) {
    return build(store, origin ? origin_point(store, origin) : fallback);
  }));
}

// This overload is for generators that take no coordinates of their own: without an origin vertex,
// the base point is (0, 0, 0).
template <class Build>
PyObject* new_face(const OriginArg& origin, Build&& build) {
  return new_face(origin, Point3{0.0, 0.0, 0.0}, std::forward<Build>(build));
}

PyObject* square(PyObject*, OriginArg origin, double size, DirectionArg, std::string_view placement,
                 double) {
  // Only the exact text "center" centres the square; any other placement, such as "corner" or an
  // empty string, gives centred = false.
  const bool centred = placement == "center";
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::square(store, p, size, centred);
  });
}

// With no origin, Rectangle(1, 2, 3, w, l) builds at (1, 2, 3); x, y and z each default to 0.0 in
// kRectangleParams.
PyObject* rectangle(PyObject*, double x, double y, double z, double width, double length,
                    OriginArg origin, DirectionArg, std::string_view placement, double) {
  const bool centred = placement == "center";
  // An origin vertex wins over x, y and z.
  return new_face(origin, Point3{x, y, z}, [&](TopologyStore& store, Point3 p) {
    return Face::rectangle(store, p, width, length, centred);
  });
}

// The kernel takes sides before radius, the reverse of the Python parameter order.
PyObject* circle(PyObject*, OriginArg origin, double radius, std::uint64_t sides, DirectionArg,
                 std::string_view, double) {
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::circle(store, p, sides, radius);
  });
}

// Width and length keep their order, but sides moves ahead of them for the kernel.
PyObject* ellipse(PyObject*, OriginArg origin, double width, double length, std::uint64_t sides,
                  DirectionArg, std::string_view, double) {
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::ellipse(store, p, sides, width, length);
  });
}

// The kernel takes the ray count before the two radii.
PyObject* star(PyObject*, OriginArg origin, double radius_a, double radius_b, std::uint64_t rays,
               DirectionArg, std::string_view, double) {
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::star(store, p, rays, radius_a, radius_b);
  });
}

// ea and eb pass through unchanged after sides and radius.
PyObject* squircle(PyObject*, OriginArg origin, double radius, std::uint64_t sides, double ea,
                   double eb, DirectionArg, std::string_view, double) {
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::squircle(store, p, sides, radius, ea, eb);
  });
}

// In kRingParams the origin comes first, then inner_radius 0.25, outer_radius 0.5 and sides 32 by
// default.
PyObject* ring(PyObject*, OriginArg origin, double inner_radius, double outer_radius,
               std::uint64_t sides, DirectionArg, std::string_view, double) {
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::ring(store, p, sides, inner_radius, outer_radius);
  });
}

// ---- structural profiles ----

PyObject* trapezoid(PyObject*, OriginArg origin, double width_a, double width_b, double offset_a,
                    double offset_b, double length, DirectionArg, std::string_view, double) {
  // All five trapezoid dimensions go to the kernel in signature order.
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::trapezoid(store, p, width_a, width_b, offset_a, offset_b, length);
  });
}

using TwoThicknessProfile = FaceHandle (*)(TopologyStore&, Point3, double, double, double, double);

// L-, T- and cross shapes: width, length and thicknesses a and b.
template <TwoThicknessProfile Kernel>
PyObject* two_thickness_profile(PyObject*, OriginArg origin, double width, double length, double a,
                                double b, DirectionArg, std::string_view, double) {
  // Kernel is a compile-time function pointer, so LShape, TShape and CrossShape each get their own
  // instantiation while sharing one signature and one parameter table.
  return new_face(origin, [&](TopologyStore& store, Point3 o) {
    return Kernel(store, o, width, length, a, b);
  });
}

// b is converted for its errors but a C-shape has one flange thickness, c.
PyObject* c_shape(PyObject*, OriginArg origin, double width, double length, double a, double,
                  double c, DirectionArg, std::string_view, double) {
  // The fourth number, b, is dropped; only a and c reach the kernel.
  return new_face(origin, [&](TopologyStore& store, Point3 o) {
    return Face::c_shape(store, o, width, length, a, c);
  });
}

// The I-shape is the only profile that passes all three thicknesses a, b and c.
PyObject* i_shape(PyObject*, OriginArg origin, double width, double length, double a, double b,
                  double c, DirectionArg, std::string_view, double) {
  return new_face(origin, [&](TopologyStore& store, Point3 o) {
    return Face::i_shape(store, o, width, length, a, b, c);
  });
}

// The tables of Face's own generators, joined from the shared parts.
constexpr auto kRectangleParams = join_params(
    ParamTable<3>{{{"x", "0.0", Conv::f64}, {"y", "0.0", Conv::f64}, {"z", "0.0", Conv::f64}}},
    kRectangleSize, kShapeOrigin, kShapeTail);
// Arguments are converted in signature order, so each joined table must list its names in the same
// order as its function's parameters; kShapeTail comes last to match the trailing direction,
// placement and tolerance.
constexpr auto kCircleParams = join_params(kCircleHead, kShapeTail);
constexpr auto kEllipseParams = join_params(kEllipseHead, kShapeTail);
constexpr auto kRingParams = join_params(kShapeOrigin,
                                         ParamTable<3>{{{"inner_radius", "0.25", Conv::f64},
                                                        {"outer_radius", "0.5", Conv::f64},
                                                        {"sides", "32", Conv::u64}}},
                                         kShapeTail);
// kTwoThicknessParams serves LShape, TShape and CrossShape; kThreeThicknessParams serves CShape
// and IShape, which is why c_shape still converts an unused b.
constexpr auto kTwoThicknessParams = join_params(kTwoThicknessHead, kShapeTail);
constexpr auto kThreeThicknessParams = join_params(kThreeThicknessHead, kShapeTail);

}  // namespace

void add_face_shape_methods(ClassBuilder& b) {
  // Square, Star, Squircle and Trapezoid use tables taken straight from support/shape_params.h;
  // the other generators use the tables joined above.
  add_static_method<square>(b, "Square", kSquareParams, "Create a square face");
  // Both call forms in the docstring go through the one kRectangleParams table: either positional
  // x, y and z, or a keyword origin, which then overrides them.
  add_static_method<rectangle>(b, "Rectangle", kRectangleParams,
                               "Create a rectangular face\n"
                               "Can be called as Face.Rectangle(x, y, z, width, length) or "
                               "Face.Rectangle(origin=vertex, width=w, length=l)");
  add_static_method<circle>(b, "Circle", kCircleParams, "Create a circular face");
  add_static_method<ellipse>(b, "Ellipse", kEllipseParams, "Create an ellipse face");
  add_static_method<star>(b, "Star", kStarParams, "Create a star face");
  add_static_method<squircle>(b, "Squircle", kSquircleParams, "Create a squircle face");
  add_static_method<ring>(b, "Ring", kRingParams, "Create a ring face (circle with a hole)");

  add_static_method<trapezoid>(b, "Trapezoid", kTrapezoidParams, "Create a trapezoid face");
  // The same wrapper template is registered three times, differing only in the kernel function
  // bound to it.
  add_static_method<two_thickness_profile<Face::l_shape>>(b, "LShape", kTwoThicknessParams,
                                                          "Create an L-shaped face");
  add_static_method<two_thickness_profile<Face::t_shape>>(b, "TShape", kTwoThicknessParams,
                                                          "Create a T-shaped face");
  add_static_method<c_shape>(b, "CShape", kThreeThicknessParams, "Create a C-shaped face");
  add_static_method<i_shape>(b, "IShape", kThreeThicknessParams, "Create an I-shaped face");
  add_static_method<two_thickness_profile<Face::cross_shape>>(b, "CrossShape", kTwoThicknessParams,
                                                              "Create a cross-shaped face");
}

}  // namespace quorvelid::py
