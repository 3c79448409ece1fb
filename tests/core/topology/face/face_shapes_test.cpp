/*
 * Tests the face shape builders through their outlines: exact corner coordinates, point counts,
 * the creation order shown by ids and stats(), the winding, and the areas of the profile shapes.
 */
#include "topology/face/face_shapes.h"

#include "support/shapes.h"
#include "topology/face/face_measure.h"
#include "topology/wire/wire_measure.h"

namespace quorvelid::testing {
namespace {

using FaceShapes = FaceFixture;

TEST_F(FaceShapes, CentredSquareIsSymmetricAboutItsBase) {
  const FaceHandle f = Face::square(store, {1.0, 2.0, 3.0}, 0.3, true);
  const std::vector<Point3> p = points(Face::external_boundary(store, f));
  ASSERT_EQ(p.size(), 4u);
  // With centring on, the first corner is the given point minus half the side, 0.15; the opposite
  // corner adds the full side back and keeps z.
  EXPECT_TRUE(same_bits(p[0].x, 1.0 - 0.15) && same_bits(p[0].y, 2.0 - 0.15));
  EXPECT_TRUE(same_bits(p[2].x, (1.0 - 0.15) + 0.3) && same_bits(p[2].z, 3.0));
  EXPECT_TRUE(Face::internal_boundaries(store, f).empty());
}

TEST_F(FaceShapes, RingMakesOuterCircleThenHoleThenFace) {
  const FaceHandle f = Face::ring(store, {0.0, 0.0, 0.0}, 5, 0.5, 1.0);
  const WireHandle outer = Face::external_boundary(store, f);
  const std::vector<WireHandle> holes = Face::internal_boundaries(store, f);
  ASSERT_EQ(holes.size(), 1u);
  // ids in creation order: every outer vertex before every hole vertex, face
  // last
  const auto ov = Wire::vertices(store, outer);
  const auto hv = Wire::vertices(store, holes[0]);
  ASSERT_EQ(ov.size(), 5u);
  ASSERT_EQ(hv.size(), 5u);
  // The ids show the outer circle is built first, then the hole, then the face.
  EXPECT_LT(ov.back().id, hv.front().id);
  EXPECT_LT(outer.id, hv.front().id);
  EXPECT_LT(holes[0].id, f.id);
  // Five vertices and five edges per circle give 10 of each.
  EXPECT_EQ(store.stats()[0], 10u);
  EXPECT_EQ(store.stats()[1], 10u);
  // the hole runs the same way round as the outer circle
  EXPECT_DOUBLE_EQ(Wire::normal(store, holes[0])->z, 1.0);
  EXPECT_NEAR(Face::area(store, f), Wire::area(store, outer) - Wire::area(store, holes[0]), 1e-15);
}

TEST_F(FaceShapes, EllipseClosesAFullTurnWithoutRepeat) {
  const FaceHandle f = Face::ellipse(store, {1.0, 0.0, 0.0}, 6, 4.0, 2.0);
  const std::vector<Point3> p = points(Face::external_boundary(store, f));
  ASSERT_EQ(p.size(), 6u);
  EXPECT_TRUE(Wire::is_closed(store, Face::external_boundary(store, f)));
  // Six points starting at angle 0: the first is the centre plus 4 in x, and the fourth, half a
  // turn on, is the centre minus 4.
  EXPECT_TRUE(near(p[0], {3.0, 0.0, 0.0}));
  EXPECT_TRUE(near(p[3], {-1.0, 0.0, 0.0}, 1e-12));
}

TEST_F(FaceShapes, SquircleUsesTheMeanExponent) {
  // Exponents 2 and 6 average to 4, the same as 4 and 4, so both faces get bit-identical points.
  const FaceHandle a = Face::squircle(store, {}, 24, 1.0, 2.0, 6.0);
  const FaceHandle b = Face::squircle(store, {}, 24, 1.0, 4.0, 4.0);
  const auto pa = points(Face::external_boundary(store, a));
  const auto pb = points(Face::external_boundary(store, b));
  ASSERT_EQ(pa.size(), pb.size());
  for (std::size_t i = 0; i < pa.size(); ++i) {
    EXPECT_TRUE(same_bits(pa[i].x, pb[i].x) && same_bits(pa[i].y, pb[i].y));
  }
}

TEST_F(FaceShapes, ProfilesAreUncheckedOutlines) {
  // A negative length gives a clockwise outline; the face is still made.
  const FaceHandle f = Face::trapezoid(store, {}, 1.0, 0.75, 0.0, 0.0, -1.0);
  // The negative length reverses the outline, so the normal points down, while the area is still a
  // positive 0.875.
  EXPECT_DOUBLE_EQ(Face::normal(store, f)->z, -1.0);
  EXPECT_DOUBLE_EQ(Face::area(store, f), 0.875);
  const FaceHandle c = Face::c_shape(store, {}, 10.0, 20.0, 2.0, 5.0);
  EXPECT_DOUBLE_EQ(Face::area(store, c), 120.0);
  const FaceHandle i = Face::i_shape(store, {}, 10.0, 20.0, 2.0, 3.0, 5.0);
  EXPECT_DOUBLE_EQ(Face::area(store, i), 104.0);
}

}  // namespace
}  // namespace quorvelid::testing
