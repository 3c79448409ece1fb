/*
 * Wraps each outline made by a wire generator in a new face: the generator creates the vertices,
 * edges and wire, then one face is appended on that wire. Every shape but the ring goes through
 * on_outline with an empty hole list. The ring makes two circles and checks room for both before
 * creating either.
 */
#include "topology/face/face_shapes.h"

#include "base/memory_budget.h"
#include "topology/wire/wire_shapes.h"

namespace quorvelid::Face {

namespace {

// The freshly built outline becomes the outer boundary, with no holes.
FaceHandle on_outline(TopologyStore& store, WireHandle outline) {
  return store.add_face(outline, {});
}

}  // namespace

// The outline is built before add_face runs, so the face is created after every row of its
// outline, and the same holds for each shape below.
FaceHandle square(TopologyStore& store, Point3 p, double size, bool centred) {
  return on_outline(store, Wire::square(store, p, size, centred));
}

FaceHandle rectangle(TopologyStore& store, Point3 p, double width, double length, bool centred) {
  return on_outline(store, Wire::rectangle(store, p, width, length, centred));
}

FaceHandle circle(TopologyStore& store, Point3 p, std::uint64_t sides, double radius) {
  return on_outline(store, Wire::circle(store, p, sides, radius));
}

FaceHandle ellipse(TopologyStore& store, Point3 p, std::uint64_t sides, double width,
                   double length) {
  // A face needs the closed full turn: the ellipse never repeats its first point.
  return on_outline(store, Wire::ellipse(store, p, sides, true, width, length, 0.0, 360.0));
}

FaceHandle star(TopologyStore& store, Point3 p, std::uint64_t rays, double radius_a,
                double radius_b) {
  return on_outline(store, Wire::star(store, p, rays, radius_a, radius_b));
}

FaceHandle squircle(TopologyStore& store, Point3 p, std::uint64_t sides, double radius, double a,
                    double b) {
  return on_outline(store, Wire::squircle(store, p, sides, radius, a, b));
}

FaceHandle ring(TopologyStore& store, Point3 p, std::uint64_t sides, double inner_radius,
                double outer_radius) {
  // Both circles are checked before the first: 2 n vertices and edges.
  const std::uint64_t n = saturated_mul(sides < 3 ? 3 : sides, 2);
  // Checked before either circle exists, so a refusal leaves no half-built ring. Sides below 3
  // count as 3, matching the circle generator: sides = 2 gives n = 6.
  store.check_room(RowCounts{n, n, 2, 1, 0, 0, 0, 0});
  // Creation order is part of the result (ids): outer circle, hole, face.
  const WireHandle outer = Wire::circle(store, p, sides, outer_radius);
  // Same centre and sides as the outer circle, so only the radius differs.
  const WireHandle hole = Wire::circle(store, p, sides, inner_radius);
  // Unlike on_outline, the inner wire is passed as the face's one hole.
  return store.add_face(outer, {hole});
}

FaceHandle trapezoid(TopologyStore& store, Point3 p, double width_a, double width_b,
                     double offset_a, double offset_b, double length) {
  return on_outline(store, Wire::trapezoid(store, p, width_a, width_b, offset_a, offset_b, length));
}

FaceHandle l_shape(TopologyStore& store, Point3 p, double width, double length, double a,
                   double b) {
  return on_outline(store, Wire::l_shape(store, p, width, length, a, b));
}

FaceHandle t_shape(TopologyStore& store, Point3 p, double width, double length, double a,
                   double b) {
  return on_outline(store, Wire::t_shape(store, p, width, length, a, b));
}

FaceHandle c_shape(TopologyStore& store, Point3 p, double width, double length, double a,
                   double c) {
  return on_outline(store, Wire::c_shape(store, p, width, length, a, c));
}

FaceHandle i_shape(TopologyStore& store, Point3 p, double width, double length, double a, double b,
                   double c) {
  return on_outline(store, Wire::i_shape(store, p, width, length, a, b, c));
}

FaceHandle cross_shape(TopologyStore& store, Point3 p, double width, double length, double a,
                       double b) {
  return on_outline(store, Wire::cross_shape(store, p, width, length, a, b));
}

}  // namespace quorvelid::Face
