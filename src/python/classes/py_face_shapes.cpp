// Face shape constructors: regular, curved and profile faces. Every argument is
// converted in signature order before the store is touched; direction,
// tolerance and (but for Square and Rectangle) placement are accepted for their
// conversion errors only and have no effect.
#include <optional>

#include "binder/convert.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/shape_args.h"
#include "topology/face/face_shapes.h"

namespace quorvelid::py {

namespace {

// Runs build(store, base point) inside one store frame and wraps the face. The
// base point is the origin vertex's position, or `fallback` without one.
template <class Build>
PyObject* new_face(const std::optional<VertexHandle>& origin, Point3 fallback, Build&& build) {
  FaceHandle f;
  {
    StoreFrame frame;
    const Point3 p = origin ? origin_point(frame, origin) : fallback;
    f = build(frame.store(), p);
  }
  return wrap_handle(f);
}

template <class Build>
PyObject* new_face(const std::optional<VertexHandle>& origin, Build&& build) {
  return new_face(origin, Point3{0.0, 0.0, 0.0}, std::forward<Build>(build));
}

PyObject* square(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double size = to_f64(a, 1);
  const bool centred = to_shape_tail(a, 2);
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::square(store, p, size, centred);
  });
}

PyObject* rectangle(PyObject*, const Args& a) {
  const double x = to_f64(a, 0);
  const double y = to_f64(a, 1);
  const double z = to_f64(a, 2);
  const double width = to_f64(a, 3);
  const double length = to_f64(a, 4);
  const auto origin = to_origin(a, 5);
  const bool centred = to_shape_tail(a, 6);
  // An origin vertex wins over x, y and z.
  return new_face(origin, Point3{x, y, z}, [&](TopologyStore& store, Point3 p) {
    return Face::rectangle(store, p, width, length, centred);
  });
}

PyObject* circle(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double radius = to_f64(a, 1);
  const std::uint64_t sides = to_u64(a, 2);
  (void)to_shape_tail(a, 3);
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::circle(store, p, sides, radius);
  });
}

PyObject* ellipse(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double width = to_f64(a, 1);
  const double length = to_f64(a, 2);
  const std::uint64_t sides = to_u64(a, 3);
  (void)to_shape_tail(a, 4);
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::ellipse(store, p, sides, width, length);
  });
}

PyObject* star(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double radius_a = to_f64(a, 1);
  const double radius_b = to_f64(a, 2);
  const std::uint64_t rays = to_u64(a, 3);
  (void)to_shape_tail(a, 4);
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::star(store, p, rays, radius_a, radius_b);
  });
}

PyObject* squircle(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double radius = to_f64(a, 1);
  const std::uint64_t sides = to_u64(a, 2);
  const double ea = to_f64(a, 3);
  const double eb = to_f64(a, 4);
  (void)to_shape_tail(a, 5);
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::squircle(store, p, sides, radius, ea, eb);
  });
}

PyObject* ring(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double inner_radius = to_f64(a, 1);
  const double outer_radius = to_f64(a, 2);
  const std::uint64_t sides = to_u64(a, 3);
  (void)to_shape_tail(a, 4);
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::ring(store, p, sides, inner_radius, outer_radius);
  });
}

// ---- structural profiles ----

PyObject* trapezoid(PyObject*, const Args& a) {
  const auto origin = to_origin(a, 0);
  const double width_a = to_f64(a, 1);
  const double width_b = to_f64(a, 2);
  const double offset_a = to_f64(a, 3);
  const double offset_b = to_f64(a, 4);
  const double length = to_f64(a, 5);
  (void)to_shape_tail(a, 6);
  return new_face(origin, [&](TopologyStore& store, Point3 p) {
    return Face::trapezoid(store, p, width_a, width_b, offset_a, offset_b, length);
  });
}

using TwoThicknessProfile = FaceHandle (*)(TopologyStore&, Point3, double, double, double, double);

// L-, T- and cross shapes: width, length and thicknesses a and b.
template <TwoThicknessProfile Kernel>
PyObject* two_thickness_profile(PyObject*, const Args& a) {
  const ProfileArgs p = to_profile_args(a, false, false);
  return new_face(p.origin, [&](TopologyStore& store, Point3 o) {
    return Kernel(store, o, p.width, p.length, p.a, p.b);
  });
}

PyObject* c_shape(PyObject*, const Args& a) {
  // b is converted for its errors but a C-shape has one flange thickness, c.
  const ProfileArgs p = to_profile_args(a, true, false);
  return new_face(p.origin, [&](TopologyStore& store, Point3 o) {
    return Face::c_shape(store, o, p.width, p.length, p.a, p.c);
  });
}

PyObject* i_shape(PyObject*, const Args& a) {
  const ProfileArgs p = to_profile_args(a, true, false);
  return new_face(p.origin, [&](TopologyStore& store, Point3 o) {
    return Face::i_shape(store, o, p.width, p.length, p.a, p.b, p.c);
  });
}

// The parameters every face shape ends with.
#define QV_SHAPE_TAIL                                                            \
  {"direction", "None", Conv::object}, {"placement", "\"center\"", Conv::str}, { \
    "tolerance", "0.0001", Conv::f64                                             \
  }

}  // namespace

void add_face_shape_methods(ClassBuilder& b) {
  b.static_method<square>(
      "Square", {{"origin", "None", Conv::object}, {"size", "1.0", Conv::f64}, QV_SHAPE_TAIL},
      "Create a square face");
  b.static_method<rectangle>("Rectangle",
                             {{"x", "0.0", Conv::f64},
                              {"y", "0.0", Conv::f64},
                              {"z", "0.0", Conv::f64},
                              {"width", "1.0", Conv::f64},
                              {"length", "1.0", Conv::f64},
                              {"origin", "None", Conv::object},
                              QV_SHAPE_TAIL},
                             "Create a rectangular face\n"
                             "Can be called as Face.Rectangle(x, y, z, width, length) or "
                             "Face.Rectangle(origin=vertex, width=w, length=l)");
  b.static_method<circle>("Circle",
                          {{"origin", "None", Conv::object},
                           {"radius", "0.5", Conv::f64},
                           {"sides", "16", Conv::u64},
                           QV_SHAPE_TAIL},
                          "Create a circular face");
  b.static_method<ellipse>("Ellipse",
                           {{"origin", "None", Conv::object},
                            {"width", "2.0", Conv::f64},
                            {"length", "1.0", Conv::f64},
                            {"sides", "32", Conv::u64},
                            QV_SHAPE_TAIL},
                           "Create an ellipse face");
  b.static_method<star>("Star",
                        {{"origin", "None", Conv::object},
                         {"radius_a", "0.5", Conv::f64},
                         {"radius_b", "0.2", Conv::f64},
                         {"rays", "8", Conv::u64},
                         QV_SHAPE_TAIL},
                        "Create a star face");
  b.static_method<squircle>("Squircle",
                            {{"origin", "None", Conv::object},
                             {"radius", "0.5", Conv::f64},
                             {"sides", "121", Conv::u64},
                             {"a", "2.0", Conv::f64},
                             {"b", "2.0", Conv::f64},
                             QV_SHAPE_TAIL},
                            "Create a squircle face");
  b.static_method<ring>("Ring",
                        {{"origin", "None", Conv::object},
                         {"inner_radius", "0.25", Conv::f64},
                         {"outer_radius", "0.5", Conv::f64},
                         {"sides", "32", Conv::u64},
                         QV_SHAPE_TAIL},
                        "Create a ring face (circle with a hole)");

  b.static_method<trapezoid>("Trapezoid",
                             {{"origin", "None", Conv::object},
                              {"width_a", "1.0", Conv::f64},
                              {"width_b", "0.75", Conv::f64},
                              {"offset_a", "0.0", Conv::f64},
                              {"offset_b", "0.0", Conv::f64},
                              {"length", "1.0", Conv::f64},
                              QV_SHAPE_TAIL},
                             "Create a trapezoid face");
  b.static_method<two_thickness_profile<Face::l_shape>>("LShape",
                                                        {{"origin", "None", Conv::object},
                                                         {"width", "1.0", Conv::f64},
                                                         {"length", "1.0", Conv::f64},
                                                         {"a", "0.25", Conv::f64},
                                                         {"b", "0.25", Conv::f64},
                                                         QV_SHAPE_TAIL},
                                                        "Create an L-shaped face");
  b.static_method<two_thickness_profile<Face::t_shape>>("TShape",
                                                        {{"origin", "None", Conv::object},
                                                         {"width", "1.0", Conv::f64},
                                                         {"length", "1.0", Conv::f64},
                                                         {"a", "0.25", Conv::f64},
                                                         {"b", "0.25", Conv::f64},
                                                         QV_SHAPE_TAIL},
                                                        "Create a T-shaped face");
  b.static_method<c_shape>("CShape",
                           {{"origin", "None", Conv::object},
                            {"width", "1.0", Conv::f64},
                            {"length", "1.0", Conv::f64},
                            {"a", "0.25", Conv::f64},
                            {"b", "0.25", Conv::f64},
                            {"c", "0.25", Conv::f64},
                            QV_SHAPE_TAIL},
                           "Create a C-shaped face");
  b.static_method<i_shape>("IShape",
                           {{"origin", "None", Conv::object},
                            {"width", "1.0", Conv::f64},
                            {"length", "1.0", Conv::f64},
                            {"a", "0.25", Conv::f64},
                            {"b", "0.25", Conv::f64},
                            {"c", "0.25", Conv::f64},
                            QV_SHAPE_TAIL},
                           "Create an I-shaped face");
  b.static_method<two_thickness_profile<Face::cross_shape>>("CrossShape",
                                                            {{"origin", "None", Conv::object},
                                                             {"width", "1.0", Conv::f64},
                                                             {"length", "1.0", Conv::f64},
                                                             {"a", "0.25", Conv::f64},
                                                             {"b", "0.25", Conv::f64},
                                                             QV_SHAPE_TAIL},
                                                            "Create a cross-shaped face");
}

#undef QV_SHAPE_TAIL

}  // namespace quorvelid::py
