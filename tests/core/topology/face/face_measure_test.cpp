/*
 * Tests face measures, point containment and normal-based links on unit squares, holed squares and
 * other small faces from the face fixture. Most checks compare doubles exactly, so they pin down
 * the arithmetic, and same_bits also tells signed zeros apart. Other tests cover the normal cached
 * on the face record, measures read from threads while faces are being added, and constructors
 * that must leave store.stats() unchanged when they refuse.
 */
#include "topology/face/face_measure.h"

#include <thread>

#include "base/errors.h"
#include "support/shapes.h"
#include "topology/edge/edge.h"
#include "topology/face/face_links.h"
#include "topology/wire/wire_measure.h"

namespace quorvelid::testing {
namespace {

using FaceMeasure = FaceFixture;

TEST_F(FaceMeasure, UnitSquare) {
  const FaceHandle f = unit_square_face();
  EXPECT_EQ(Face::area(store, f), 1.0);
  // A tolerance of 0.0 in near demands the exact normal and centroid.
  EXPECT_TRUE(near(*Face::normal(store, f), {0, 0, 1}, 0.0));
  EXPECT_TRUE(near(Face::center_of_mass(store, f), {0.5, 0.5, 0}, 0.0));
  EXPECT_EQ(Face::bounding_box(store, f), (std::array<double, 6>{0, 0, 0, 1, 1, 0}));
  EXPECT_EQ(Face::perimeter(store, f), 4.0);
  // The expected value is π/4, which 4π·area/perimeter² gives for area 1 and perimeter 4.
  EXPECT_EQ(Face::compactness(store, f), 0.7853981633974483);
  const auto eq = *Face::plane_equation(store, f);
  // The plane constant is -0.0, not +0.0.
  EXPECT_TRUE(same_bits(eq[3], -0.0));
  EXPECT_TRUE(Face::is_convex(store, f));
}

TEST_F(FaceMeasure, HolesSubtractWhateverTheirWinding) {
  // The hole subtracts the same area whichever way it runs, giving 12 both times.
  EXPECT_EQ(Face::area(store, holed_square(false)), 12.0);
  EXPECT_EQ(Face::area(store, holed_square(true)), 12.0);
  EXPECT_FALSE(Face::is_convex(store, holed_square()));
  // An open outer wire counts 0; the hole still subtracts.
  const FaceHandle open = face(unit_square(false), {wire({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}})});
  // The open outer square adds 0, and the triangle with legs 2 subtracts its area of 2, giving -2.
  EXPECT_EQ(Face::area(store, open), -2.0);
}

// The area makes its own stale check: a face kept across clear() is refused
// whether its row now holds another face or lies past the table.
TEST_F(FaceMeasure, AreaRefusesAFaceThatNoLongerExists) {
  const FaceHandle first = unit_square_face();
  const FaceHandle second = unit_square_face();
  store.clear();
  const FaceHandle newer = holed_square();
  // clear() empties the tables, so newer reuses the row of first; first must fail on its id and
  // second on its row.
  ASSERT_EQ(newer.index, first.index);
  EXPECT_THROW((void)Face::area(store, first), StaleHandleError);
  EXPECT_THROW((void)Face::area(store, second), StaleHandleError);
  EXPECT_EQ(Face::area(store, newer), 12.0);
}

TEST_F(FaceMeasure, EmptyFace) {
  const FaceHandle f = face(store.add_wire({}, {}, false));
  // With no edges the perimeter is -0.0 and the area +0.0, bit for bit; the normal is absent, the
  // box is all zeros and compactness is 0.
  EXPECT_TRUE(same_bits(Face::perimeter(store, f), -0.0));
  EXPECT_TRUE(same_bits(Face::area(store, f), 0.0));
  EXPECT_FALSE(Face::normal(store, f));
  EXPECT_EQ(Face::bounding_box(store, f), (std::array<double, 6>{}));
  EXPECT_EQ(Face::compactness(store, f), 0.0);
  EXPECT_TRUE(Face::is_convex(store, f));
  EXPECT_FALSE(Face::contains_point(store, f, {0, 0, 0}));
}

TEST_F(FaceMeasure, BoundingBoxIgnoresNaN) {
  const double nan = std::nan("");
  const FaceHandle f = face({{nan, 1, 0}, {2, nan, 0}, {-1, 3, 0}});
  const auto b = Face::bounding_box(store, f);
  // NaN coordinates are skipped per axis, so x spans -1 to 2 and y spans 1 to 3.
  EXPECT_TRUE(std::isnan(b[0]) == false && b[0] == -1.0 && b[3] == 2.0);
  EXPECT_EQ(b[1], 1.0);
  EXPECT_EQ(b[4], 3.0);
}

TEST_F(FaceMeasure, NormalIsCachedOnceItExists) {
  const FaceHandle f = unit_square_face();
  // cached_normal stays empty until normal() is first called; for the collinear face normal()
  // returns nothing and the cache stays empty.
  EXPECT_FALSE(store.faces.read(f, [](const FaceRecord& r) { return r.cached_normal; }));
  (void)Face::normal(store, f);
  EXPECT_TRUE(store.faces.read(f, [](const FaceRecord& r) { return r.cached_normal; }));
  const FaceHandle line = face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  EXPECT_FALSE(Face::normal(store, line));
  EXPECT_FALSE(store.faces.read(line, [](const FaceRecord& r) { return r.cached_normal; }));
}

// Four threads read normals and centres of 200 faces while the main thread adds 100 more;
// afterwards every cached normal must equal its outer wire's normal exactly.
TEST_F(FaceMeasure, MeasuresRunConcurrentlyWithFaceCreation) {
  std::vector<FaceHandle> faces;
  for (int i = 0; i < 200; ++i)
    faces.push_back(face({{0, 0, 0}, {1, 0, double(i)}, {1, 1, 0}, {0, 1, 0}}));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (const FaceHandle& f : faces) {
        (void)Face::normal(store, f);
        (void)Face::center_of_mass(store, f);
      }
    });
  }
  for (int i = 0; i < 100; ++i) (void)unit_square_face();
  for (std::thread& t : threads) t.join();
  for (const FaceHandle& f : faces) {
    EXPECT_TRUE(near(*store.faces.read(f, [](const FaceRecord& r) { return r.cached_normal; }),
                     *Wire::normal(store, Face::external_boundary(store, f)), 0.0));
  }
}

TEST_F(FaceMeasure, ConvexityFollowsTheWalk) {
  const auto p = vs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  (void)store.add_edge(p[1], p[0]);  // a-b stored as b -> a
  const FaceHandle f = face(Wire::by_vertices(store, p, true));
  // The first orientation is false because the wire walks the stored b-to-a edge backwards;
  // convexity must still come out true, so it follows the walk.
  EXPECT_FALSE(Wire::orientations(store, Face::external_boundary(store, f))[0]);
  EXPECT_TRUE(Face::is_convex(store, f));
  EXPECT_FALSE(Face::is_convex(store, l_shape()));
  // Collinear corners along the bottom do not make the face non-convex.
  EXPECT_TRUE(Face::is_convex(store, face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}})));
}

TEST_F(FaceMeasure, AnglesAndComparisons) {
  const FaceHandle f = unit_square_face();
  const FaceHandle g = Face::flip(store, f);
  // The flipped copy has the opposite normal: the angle is 180, yet the faces still count as
  // coplanar.
  EXPECT_EQ(*Face::angle(store, f, g), 180.0);
  EXPECT_TRUE(Face::is_coplanar(store, f, g, 1e-4));
  const FaceHandle west = face({{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}});
  // The west face's normal points along -x, reported as compass angle 270.
  EXPECT_EQ(*Face::compass_angle(store, west), 270.0);
  EXPECT_EQ(*Face::angle(store, f, west), 90.0);
  EXPECT_TRUE(Face::facing_toward(store, f, {0.5, 0.5, 1}));
  // A point on the plane itself is not counted as faced.
  EXPECT_FALSE(Face::facing_toward(store, f, {0.5, 0.5, 0}));
}

// ---- containment ----

TEST_F(FaceMeasure, PlaneBasisIsRightHanded) {
  const Face::PlaneBasis z = Face::plane_basis({0, 0, 1});
  // For normal +z the basis is u = (0,-1,0) and v = (1,0,0); u × v gives back the normal, as the x
  // case checks.
  EXPECT_TRUE(near(z.u, {0, -1, 0}, 0.0) && near(z.v, {1, 0, 0}, 0.0));
  const Face::PlaneBasis x = Face::plane_basis({1, 0, 0});
  EXPECT_TRUE(near(cross(x.u, x.v), {1, 0, 0}));
}

TEST_F(FaceMeasure, ContainmentCombinesRingsByParity) {
  const FaceHandle f = holed_square();
  // (2,2) lies inside both the outer ring and the hole, so parity puts it outside; points between
  // the rings are inside; 1e-9 off the plane is refused.
  EXPECT_FALSE(Face::contains_point(store, f, {2, 2, 0}));
  EXPECT_TRUE(Face::contains_point(store, f, {0.5, 2, 0}));
  EXPECT_TRUE(Face::contains_point(store, f, {3.5, 2, 0}));
  EXPECT_FALSE(Face::contains_point(store, f, {2, 2, 1e-9}));
  // A tilted face: the same square turned about the x axis.
  const FaceHandle t = face({{0, 0, 0}, {1, 0, 0}, {1, 0.6, 0.8}, {0, 0.6, 0.8}});
  // (0.5,0.3,0.4) lies halfway up the tilted square; (0.5,0.3,0.5) is 0.1 above it in z.
  EXPECT_TRUE(Face::contains_point(store, t, {0.5, 0.3, 0.4}));
  EXPECT_FALSE(Face::contains_point(store, t, {0.5, 0.3, 0.5}));
}

// ---- links ----

TEST_F(FaceMeasure, EdgeAlongTheNormal) {
  const FaceHandle f = unit_square_face();
  // The edge starts at the centre of mass and runs 2 along the +z normal.
  const EdgeHandle e = *Edge::by_face_normal(store, f, 2.0);
  EXPECT_TRUE(near(Edge::start_point(store, e), {0.5, 0.5, 0}, 0.0));
  EXPECT_TRUE(near(Edge::end_point(store, e), {0.5, 0.5, 2}, 0.0));
  const FaceHandle line = face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  const auto before = store.stats();
  // A collinear face has no normal, so nothing is made and the vertex count does not move.
  EXPECT_FALSE(Edge::by_face_normal(store, line, 1.0));
  EXPECT_EQ(store.stats()[0], before[0]);
}

TEST_F(FaceMeasure, ProjectionRefusesShortWiresAndParallelDirections) {
  const FaceHandle f = unit_square_face();
  const WireHandle w = wire({{0, 0, 5}, {1, 0, 5}, {1, 1, 5}});
  // Moving along (1,0,1) from z = 5 down to z = 0 shifts x by -5: (0,0,5) lands at (-5,0,0) and
  // (1,1,5) at (-4,1,0).
  const WireHandle p = *Wire::project(store, w, f, {1, 0, 1});
  const std::vector<Point3> q = points(p);
  ASSERT_EQ(q.size(), 3u);
  EXPECT_TRUE(near(q[0], {-5, 0, 0}) && near(q[2], {-4, 1, 0}));
  const WireHandle short_wire = wire({{0, 0, 0}, {1, 0, 0}});  // one walk vertex
  const auto before = store.stats();
  // (1,1,0) lies parallel to the plane, so no wire is returned.
  EXPECT_FALSE(Wire::project(store, w, f, {1, 1, 0}));
  // Not exactly parallel, but the landing points would lie at infinity.
  EXPECT_FALSE(Wire::project(store, w, f, {1, 0, 1e-320}));
  // The one-edge wire throws DomainError, and none of the refusals change the store.
  EXPECT_THROW((void)Wire::project(store, short_wire, f, {}), DomainError);
  EXPECT_EQ(store.stats(), before);
}

}  // namespace
}  // namespace quorvelid::testing
