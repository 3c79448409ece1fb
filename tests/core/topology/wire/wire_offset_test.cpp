/*
 * Checks Wire::by_offset and Wire::fillet on wires built through WireFixture. A positive offset
 * moves a counter-clockwise square inward. Open ends move along their own edge's normal, and wires
 * of fewer than two edges come back unchanged without new rows. A fillet replaces every corner
 * with an arc of sample points. Degenerate inputs must give only finite coordinates, and a sample
 * count too large to hold must be refused before anything is created.
 */
#include "topology/wire/wire_offset.h"

#include "base/errors.h"
#include "support/shapes.h"

namespace quorvelid::testing {
namespace {

using WireOffset = WireFixture;

// Each side moves 0.1 inward, so each corner moves 0.1 along both axes, along its bisector.
TEST_F(WireOffset, UnitSquareMovesInwardAlongTheBisectors) {
  const WireHandle w = unit_square();
  const std::vector<Point3> in = points(Wire::by_offset(store, w, 0.1, 2.0));
  const std::vector<Point3> expected{{0.1, 0.1, 0}, {0.9, 0.1, 0}, {0.9, 0.9, 0}, {0.1, 0.9, 0}};
  ASSERT_EQ(in.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(near(in[i], expected[i])) << i;
}

// The start moves along the first edge's left normal (+y), to (0,0.1); the end moves along the
// last edge's left normal (-x), to (0.9,1).
TEST_F(WireOffset, OpenEndsMoveAlongTheirEdgeNormal) {
  const WireHandle w = wire({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
  const WireHandle o = Wire::by_offset(store, w, 0.1, 2.0);
  EXPECT_FALSE(Wire::is_closed(store, o));
  const std::vector<Point3> p = points(o);
  EXPECT_TRUE(near(p[0], {0, 0.1, 0}) && near(p[1], {0.9, 0.1, 0}) && near(p[2], {0.9, 1, 0}));
}

// Both lookups return the very same handle, and the stats check shows no row was written.
TEST_F(WireOffset, ShortWiresComeBackThemselves) {
  const WireHandle empty = Wire::by_edges(store, {});
  const WireHandle one = wire({{0, 0, 0}, {1, 0, 0}});
  const auto before = store.stats();
  EXPECT_EQ(Wire::by_offset(store, empty, 1.0, 2.0), empty);
  EXPECT_EQ(Wire::by_offset(store, one, 1.0, 2.0), one);
  EXPECT_EQ(Wire::fillet(store, one, 1.0, 8), one);
  EXPECT_EQ(store.stats(), before);
}

// 4 corners at 9 points each (8 segments) make 36. The first arc runs from (0,0.1) to (0.1,0)
// around (0.1,0.1), and every one of its points lies at radius 0.1.
TEST_F(WireOffset, FilletRoundsEveryCornerOfTheSquare) {
  const WireHandle f = Wire::fillet(store, unit_square(), 0.1, 8);
  const std::vector<Point3> p = points(f);
  ASSERT_EQ(p.size(), 36u);
  EXPECT_TRUE(near(p[0], {0, 0.1, 0}, 1e-15));
  EXPECT_TRUE(near(p[8], {0.1, 0, 0}, 1e-15));
  for (std::size_t j = 0; j <= 8; ++j) {
    EXPECT_NEAR(length(p[j] - Point3{0.1, 0.1, 0}), 0.1, 1e-15) << j;
  }
}

TEST_F(WireOffset, FilletRefusesArcsThatCannotFitBeforeCreatingAny) {
  const WireHandle w = unit_square();
  const auto before = store.stats();
  // A segment count of UINT64_MAX cannot be held, so OverflowError is thrown with the store
  // unchanged.
  EXPECT_THROW((void)Wire::fillet(store, w, 0.1, UINT64_MAX), OverflowError);
  EXPECT_EQ(store.stats(), before);
}

// Degenerate geometry: vertical and zero-length edges, fold-backs, a vertex
// repeated next to a corner. Nothing may come out non-finite.
struct DegenerateCase {
  std::vector<Point3> points;
  bool close;
};

class WireOffsetDegenerate : public WireFixture,
                             public ::testing::WithParamInterface<DegenerateCase> {};

// Runs two offsets (0.1 and -1.0) and a fillet on each case and requires every output coordinate
// to be finite.
TEST_P(WireOffsetDegenerate, StaysFinite) {
  std::vector<VertexHandle> list;
  for (const Point3& p : GetParam().points) list.push_back(v(p.x, p.y, p.z));
  const WireHandle w = Wire::by_vertices(store, list, GetParam().close);
  for (const WireHandle r :
       {Wire::by_offset(store, w, 0.1, 2.0), Wire::by_offset(store, w, -1.0, 50.0),
        Wire::fillet(store, w, 0.1, 8)}) {
    for (const Point3& p : points(r)) EXPECT_TRUE(finite(p)) << p.x << " " << p.y << " " << p.z;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WireOffsetDegenerate,
    ::testing::Values(DegenerateCase{{{0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {0, 1, 2}}, true},
                      DegenerateCase{{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false},
                      DegenerateCase{{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true},
                      DegenerateCase{{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, false},
                      DegenerateCase{{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, true},
                      DegenerateCase{{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, false},
                      DegenerateCase{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, true}));

TEST_F(WireOffset, VerticalEdgeBorrowsThePreviousNormal) {
  // (1,0,0) -> (1,0,2) has no XY extent; it takes the normal of the edge before it.
  const WireHandle w = wire({{0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {2, 0, 2}}, false);
  // The first edge's left normal is +y, so the vertical edge's ends move 0.5 in y and keep their z
  // of 0 and 2.
  const std::vector<Point3> p = points(Wire::by_offset(store, w, 0.5, 2.0));
  EXPECT_TRUE(near(p[1], {1, 0.5, 0}));
  EXPECT_TRUE(near(p[2], {1, 0.5, 2}));
}

TEST_F(WireOffset, FoldBackMovesAlongTheLeavingEdgeNormal) {
  // At (1, 0) the walk turns back; the leaving edge runs in -x, its left is -y.
  const WireHandle w = wire({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, false);
  const std::vector<Point3> p = points(Wire::by_offset(store, w, 0.5, 2.0));
  EXPECT_TRUE(near(p[1], {1, -0.5, 0}));
}

}  // namespace
}  // namespace quorvelid::testing
