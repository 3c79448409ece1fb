/*
 * Checks the Wire measures on wires built through WireFixture: length, area, normal, planarity,
 * manifold test, angles, bounding box and centre of mass. It also checks the parameter lookups
 * vertex_by_parameter, parameter_at_point and vertex_by_distance. Several cases walk shared edges
 * against their stored direction to show that every measure follows the walk. Others pin what
 * empty, open, collinear or zero-length wires return. Many checks compare exactly or bit for bit
 * rather than within a tolerance.
 */
#include "topology/wire/wire_measure.h"

#include "support/shapes.h"

namespace quorvelid::testing {
namespace {

using WireMeasure = WireFixture;

// The counter-clockwise unit square: length 4, area 1, normal +z and 90 degrees at every corner,
// all exact.
TEST_F(WireMeasure, UnitSquare) {
  const WireHandle w = unit_square();
  EXPECT_TRUE(same_bits(Wire::length(store, w), 4.0));
  EXPECT_TRUE(same_bits(Wire::area(store, w), 1.0));
  const auto n = Wire::normal(store, w);
  ASSERT_TRUE(n);
  EXPECT_TRUE(same_bits(n->x, 0.0) && same_bits(n->y, 0.0) && same_bits(n->z, 1.0));
  EXPECT_TRUE(Wire::is_planar(store, w));
  EXPECT_TRUE(Wire::is_manifold(store, w));
  EXPECT_EQ(Wire::interior_angles(store, w), std::vector<double>(4, 90.0));
  EXPECT_EQ(Wire::exterior_angles(store, w), std::vector<double>(4, 90.0));
  const auto [lo, hi] = Wire::bounding_box(store, w);
  EXPECT_TRUE(near(lo, {0, 0, 0}) && near(hi, {1, 1, 0}));
  EXPECT_TRUE(near(Wire::center_of_mass(store, w), {0.5, 0.5, 0.0}, 0.0));
}

// Three edges give length 3; an open wire has area 0 but still a +z normal. The centre averages
// the four vertex entries (0,0), (1,0), (1,1), (0,1) to (0.5,0.5).
TEST_F(WireMeasure, OpenSquareClosesImplicitlyForItsNormalOnly) {
  const WireHandle w = unit_square(false);
  EXPECT_EQ(Wire::length(store, w), 3.0);
  EXPECT_EQ(Wire::area(store, w), 0.0);
  ASSERT_TRUE(Wire::normal(store, w));
  EXPECT_EQ(Wire::normal(store, w)->z, 1.0);
  // Four vertex entries for three edges: both ends count.
  EXPECT_TRUE(near(Wire::center_of_mass(store, w), {0.5, 0.5, 0.0}, 0.0));
  EXPECT_TRUE(Wire::is_manifold(store, w));
  // Two inner corners plus the repeated last angle make three entries (see
  // OpenWireRepeatsItsLastAngle).
  EXPECT_EQ(Wire::interior_angles(store, w), std::vector<double>(3, 90.0));
}

TEST_F(WireMeasure, EmptyWire) {
  const WireHandle w = Wire::by_edges(store, {});
  // The bit comparison pins the sign of the empty length as -0.0.
  EXPECT_TRUE(same_bits(Wire::length(store, w), -0.0));
  EXPECT_EQ(Wire::area(store, w), 0.0);
  EXPECT_FALSE(Wire::normal(store, w));
  EXPECT_FALSE(Wire::is_manifold(store, w));
  EXPECT_TRUE(Wire::interior_angles(store, w).empty());
  // The lookups on an empty wire land at the origin with parameter 0, and is_similar rejects the
  // empty wire even against itself.
  const VertexHandle v0 = Wire::vertex_by_parameter(store, w, 0.5);
  EXPECT_TRUE(near(at(v0), {0, 0, 0}, 0.0));
  EXPECT_EQ(Wire::parameter_at_point(store, w, {1, 2, 3}, 1e-4), 0.0);
  EXPECT_FALSE(Wire::is_similar(store, w, w, 0.1));
}

// More vertices than a measure keeps inline, and a loop walked against the
// direction of edges made earlier: the area reads each entry's walk start.
TEST_F(WireMeasure, LongLoopWalkedEitherWay) {
  // 22 vertices around a 10 by 1 rectangle: bottom row x = 0..10, top row back from 10 to 0, so
  // the area is 10.
  std::vector<VertexHandle> ring;
  for (int i = 0; i <= 10; ++i) ring.push_back(store.add_vertex(i, 0, 0));
  for (int i = 10; i >= 0; --i) ring.push_back(store.add_vertex(i, 1, 0));
  const WireHandle forward = Wire::by_vertices(store, ring, true);
  const WireHandle backward =
      Wire::by_vertices(store, std::vector<VertexHandle>(ring.rbegin(), ring.rend()), true);
  // All 22 flags false: the backward walk reuses the forward loop's edges against their stored
  // direction.
  EXPECT_EQ(Wire::orientations(store, backward), std::vector<bool>(22, false));
  EXPECT_TRUE(same_bits(Wire::area(store, forward), 10.0));
  EXPECT_TRUE(same_bits(Wire::area(store, backward), 10.0));
}

// Three collinear points span no plane: no normal, zero area, yet the wire counts as planar.
TEST_F(WireMeasure, CollinearLoopHasNoNormalNorArea) {
  const WireHandle w = wire({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  EXPECT_FALSE(Wire::normal(store, w));
  EXPECT_EQ(Wire::area(store, w), 0.0);
  EXPECT_TRUE(Wire::is_planar(store, w));
}

// The plane is spanned by the first non-degenerate triple, not by the first
// three points whatever they are.
struct PlanarCase {
  std::vector<Point3> points;
  bool planar;
};

class WirePlanar : public WireFixture, public ::testing::WithParamInterface<PlanarCase> {};

// Closes the listed points into a wire and compares is_planar with the row's expected value.
TEST_P(WirePlanar, UsesFirstNonDegenerateTriple) {
  std::vector<VertexHandle> list;
  for (const Point3& p : GetParam().points) list.push_back(v(p.x, p.y, p.z));
  const WireHandle w = Wire::by_vertices(store, list, true);
  EXPECT_EQ(Wire::is_planar(store, w), GetParam().planar);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WirePlanar,
    ::testing::Values(
        // First three collinear, the fourth and fifth leave the plane of the rest.
        PlanarCase{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 1}}, false},
        PlanarCase{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, true},
        // First two coincide.
        PlanarCase{{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}}, false},
        // All on one line: no triple at all.
        PlanarCase{{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, true},
        PlanarCase{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5}}, false}));

// Two squares side by side: the second walks the shared edge against its stored
// direction. Every measure reads the walk, so both squares answer alike.
TEST_F(WireMeasure, SharedEdgeWalkedBackwards) {
  // Left square x 0..1, right square x 1..2. The right walk ends p2 to p1, the left square's
  // second edge walked backwards, hence the false flag.
  const auto p = vs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}});
  const WireHandle left = Wire::by_vertices(store, {p[0], p[1], p[2], p[3]}, true);
  const WireHandle right = Wire::by_vertices(store, {p[1], p[4], p[5], p[2]}, true);
  ASSERT_EQ(Wire::orientations(store, right), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(Wire::edges(store, left)[1], Wire::edges(store, right)[3]);
  EXPECT_TRUE(Wire::is_manifold(store, right));
  EXPECT_EQ(Wire::interior_angles(store, right), std::vector<double>(4, 90.0));
  EXPECT_EQ(Wire::area(store, right), 1.0);
  EXPECT_TRUE(Wire::is_similar(store, left, right, 0.1));
  // The last edge runs from (1, 1) down to (1, 0): parameter 0.875 is its middle.
  EXPECT_TRUE(near(at(Wire::vertex_by_parameter(store, right, 0.875)), {1, 0.5, 0}));
  // Total length 4, so the last edge spans parameters 0.75..1. (1,0.25) lies 0.75 down it from
  // (1,1), giving 0.75 + 0.75 * 0.25 = 0.9375.
  EXPECT_EQ(Wire::parameter_at_point(store, right, {1, 0.25, 0}, 1e-4), 0.9375);
}

// Source (0,0) to (1,0) to (1,3), length 4; the reverse walks from (1,3). Parameter 0.5 is
// distance 2, i.e. (1,1); 2.0 clamps to the far end (0,0); (1,0) is at distance 3, i.e. 0.75.
TEST_F(WireMeasure, ReversedWireReadsFromItsWalk) {
  const WireHandle w = wire({{0, 0, 0}, {1, 0, 0}, {1, 3, 0}}, false);
  const WireHandle r = Wire::reverse(store, w);
  EXPECT_TRUE(Wire::is_manifold(store, r));
  EXPECT_TRUE(near(at(Wire::vertex_by_parameter(store, r, 0.0)), {1, 3, 0}, 0.0));
  EXPECT_TRUE(near(at(Wire::vertex_by_parameter(store, r, 0.5)), {1, 1, 0}, 0.0));
  EXPECT_TRUE(near(at(Wire::vertex_by_parameter(store, r, 2.0)), {0, 0, 0}, 0.0));
  EXPECT_EQ(Wire::parameter_at_point(store, r, {1, 0, 0}, 1e-4), 0.75);
  EXPECT_EQ(Wire::parameter_at_point(store, r, {0, 0, 0}, 1e-4), 1.0);
}

TEST_F(WireMeasure, VertexByParameterEnds) {
  const WireHandle w = wire({{0, 0, 0}, {1, 0, 0}, {1, 3, 0}}, false);
  const auto before = store.stats();
  // A NaN parameter returns the wire's existing end vertex and adds no rows.
  const VertexHandle end = Wire::vertex_by_parameter(store, w, std::nan(""));
  EXPECT_EQ(end, *Wire::end_vertex(store, w));
  EXPECT_EQ(store.stats(), before);
  // -1 clamps to the start; 0.25 is distance 1 of 4, i.e. the corner (1,0).
  EXPECT_TRUE(near(at(Wire::vertex_by_parameter(store, w, -1.0)), {0, 0, 0}, 0.0));
  EXPECT_TRUE(near(at(Wire::vertex_by_parameter(store, w, 0.25)), {1, 0, 0}, 0.0));
}

TEST_F(WireMeasure, ParameterAtPoint) {
  const WireHandle w = wire({{0, 0, 0}, {1, 0, 0}, {1, 3, 0}}, false);
  EXPECT_EQ(Wire::parameter_at_point(store, w, {1, 0, 0}, 1e-4), 0.25);
  EXPECT_EQ(Wire::parameter_at_point(store, w, {1, 3, 0}, 1e-4), 1.0);
  // Off the wire: the parameter of the closest point, (1, 1.5).
  EXPECT_EQ(Wire::parameter_at_point(store, w, {3, 1.5, 0}, 1e-4), 0.625);
}

// A wire from a back to a has zero length, so any distance gives a itself and no new vertex.
TEST_F(WireMeasure, VertexByDistanceOfZeroLengthWireIsItsStart) {
  const VertexHandle a = v(1, 1);
  const WireHandle w = Wire::by_vertices(store, {a, a}, false);
  const auto before = store.stats();
  EXPECT_EQ(Wire::vertex_by_distance(store, w, 5.0), a);
  EXPECT_EQ(store.stats(), before);
}

TEST_F(WireMeasure, OpenWireRepeatsItsLastAngle) {
  // At (1,0) the walk turns from +x to (1,1) and at (2,1) from (1,1) to +y. Each turn is 45
  // degrees, so each interior angle is 135.
  const WireHandle w = wire({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 2, 0}}, false);
  const auto angles = Wire::interior_angles(store, w);
  ASSERT_EQ(angles.size(), 3u);
  EXPECT_NEAR(angles[0], 135.0, 1e-12);
  EXPECT_NEAR(angles[1], 135.0, 1e-12);
  EXPECT_EQ(angles[2], angles[1]);
  const auto turns = Wire::exterior_angles(store, w);
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_NEAR(turns[0], 45.0, 1e-12);
  EXPECT_NEAR(turns[1], 45.0, 1e-12);
  EXPECT_EQ(turns[2], turns[1]);
}

}  // namespace
}  // namespace quorvelid::testing
