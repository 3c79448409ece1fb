/*
 * Tests View::distinct_points against a plain quadratic reference loop, and View::collect on small
 * solids from the fixture. Random clouds around chosen base values push coordinates across
 * grid-cell borders and into ranges where rounding decides a match. Each seed's result must equal
 * the reference bit for bit and be smaller than its input. Edge cases check that non-finite points
 * are all kept, that empty input gives nothing, and that collect yields mesh triangles, segment
 * endpoints and corner markers while refusing other kinds and stale handles.
 */
#include "view/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "support/checks.h"
#include "support/solids.h"
#include "topology/cluster/cluster.h"
#include "topology/edge/edge.h"

namespace quorvelid {
namespace {

using testing::same_bits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The plain loop the grid must reproduce: each point against every kept one.
std::vector<Point3> distinct_reference(const std::vector<Point3>& points) {
  // Every axis must differ by strictly less than kSamePoint; a NaN difference, including inf -
  // inf, fails every comparison, so such a point matches nothing, not even itself.
  const auto same = [](Point3 a, Point3 b) {
    return std::fabs(a.x - b.x) < View::kSamePoint && std::fabs(a.y - b.y) < View::kSamePoint &&
           std::fabs(a.z - b.z) < View::kSamePoint;
  };
  std::vector<Point3> kept;
  for (const Point3& p : points) {
    bool matched = false;
    // A point is compared only with points already kept, so the first point of a group survives
    // and output order follows input order.
    for (const Point3& q : kept) matched = matched || same(q, p);
    if (!matched) kept.push_back(p);
  }
  return kept;
}

bool same_points(const std::vector<Point3>& a, const std::vector<Point3>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    // same_bits is used instead of ==, because under == a NaN never equals itself and 0.0 equals
    // -0.0.
    if (!same_bits(a[k].x, b[k].x) || !same_bits(a[k].y, b[k].y) || !same_bits(a[k].z, b[k].z)) {
      return false;
    }
  }
  return true;
}

// Coordinates around one base value: steps of a fraction of kSamePoint (so
// that matches straddle cell borders) or of a few ulps (where the ulp nears
// kSamePoint and the rounding of c / width decides).
std::vector<Point3> cloud_around(double base, std::uint32_t seed, std::size_t n) {
  std::mt19937 rng(seed);
  const double steps[] = {0.0, 0.4e-9, 0.99e-9, 1e-9, 1.01e-9, 2e-9, -0.6e-9, -1e-9, -2.5e-9};
  std::uniform_int_distribution<int> pick(0, 8);
  std::uniform_int_distribution<int> ulps(-3, 3);
  const auto coordinate = [&] {
    // Two steps are summed, e.g. 0.4e-9 + 0.99e-9 gives base + 1.39e-9, while 1e-9 + -1e-9 lands
    // exactly on base.
    double c = base + steps[pick(rng)] + steps[pick(rng)];
    // u is counted toward zero with one nextafter per step, so u = -2 moves c two ulps down.
    for (int u = ulps(rng); u != 0; u += u > 0 ? -1 : 1)
      c = std::nextafter(c, u > 0 ? kInf : -kInf);
    return c;
  };
  std::vector<Point3> points;
  for (std::size_t k = 0; k < n; ++k) points.push_back({coordinate(), coordinate(), coordinate()});
  return points;
}

class DistinctPoints : public ::testing::TestWithParam<double> {};

TEST_P(DistinctPoints, MatchTheReferenceLoop) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    const std::vector<Point3> points = cloud_around(GetParam(), seed, 400);
    const std::vector<Point3> got = View::distinct_points(points);
    EXPECT_TRUE(same_points(got, distinct_reference(points))) << "seed " << seed;
    // Every cloud must lose some points, so a seed that happens to produce no matches fails the
    // test.
    EXPECT_LT(got.size(), points.size());
  }
}

// Near zero (signed zeros, cell 0 and -1), at ordinary sizes, where the ulp of
// a coordinate passes kSamePoint (4.5e6 .. 1.8e7), and far beyond the cells.
INSTANTIATE_TEST_SUITE_P(Bases, DistinctPoints,
                         ::testing::Values(0.0, 1.0, -3.25, 4.6e6, 9.1e6, -1.7e7, 3e7, 1e12, -1e15,
                                           1e300));

// Eight in, six out: both NaN points and both infinite points stay, the repeated (1,1,1) is
// dropped, and (0,-0.0,0) matches (0,0,0) because their difference is zero.
TEST(DistinctPointsEdges, NonFinitePointsAreAllKeptAndMatchNothing) {
  const std::vector<Point3> points = {{1, 1, 1},    {kNaN, 1, 1}, {1, 1, 1},    {kNaN, 1, 1},
                                      {kInf, 0, 0}, {kInf, 0, 0}, {0, -0.0, 0}, {0, 0, 0}};
  const std::vector<Point3> got = View::distinct_points(points);
  EXPECT_TRUE(same_points(got, distinct_reference(points)));
  EXPECT_EQ(got.size(), 6U);
  EXPECT_TRUE(View::distinct_points({}).empty());
}

class ViewCollect : public testing::SolidFixture {};

// The square gives two triangles (mesh entries 0..2 and 3..5), four edges of two endpoints each
// tracing x 0→1→1→0→0, and four distinct corners; passing false leaves the markers empty.
TEST_F(ViewCollect, AFaceGivesItsMeshSegmentsAndDistinctCorners) {
  const View::Geometry g = View::collect(store, TopologyHandle(unit_square_face()), true);
  ASSERT_EQ(g.mesh.size(), 6U);
  EXPECT_EQ(g.i, (std::vector<std::uint64_t>{0, 3}));
  EXPECT_EQ(g.j, (std::vector<std::uint64_t>{1, 4}));
  EXPECT_EQ(g.k, (std::vector<std::uint64_t>{2, 5}));
  EXPECT_EQ(g.segments.size(), 8U);
  EXPECT_EQ(g.segments.x, (std::vector<double>{0, 1, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(g.markers.x, (std::vector<double>{0, 1, 1, 0}));
  EXPECT_EQ(g.markers.y, (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ(View::collect(store, TopologyHandle(unit_square_face()), false).markers.size(), 0U);
}

// The edge keeps its stored start (1,0,0) first; for the box, 48 segment points equal two per edge
// of each of six faces, while markers still count 8 corners.
TEST_F(ViewCollect, EdgesKeepTheirStoredDirectionAndBoxCornersAreCountedOnce) {
  const EdgeHandle e = edge({1, 0, 0}, {0, 0, 0});
  const View::Geometry g = View::collect(store, TopologyHandle(e), true);
  EXPECT_EQ(g.segments.x, (std::vector<double>{1, 0}));
  EXPECT_EQ(g.markers.size(), 2U);
  EXPECT_EQ(g.mesh.size(), 0U);
  const View::Geometry box = View::collect(store, TopologyHandle(unit_box()), true);
  EXPECT_EQ(box.i.size(), 12U);
  EXPECT_EQ(box.segments.size(), 48U);
  EXPECT_EQ(box.markers.size(), 8U);
}

TEST_F(ViewCollect, OtherKindsAndStaleHandlesAreRefused) {
  const ClusterHandle cluster = Cluster::by_vertices(store, {v(0, 0)});
  try {
    (void)View::collect(store, TopologyHandle(cluster), true);
    ADD_FAILURE() << "no error";
  } catch (const DomainError& e) {
    // The message must equal kUnsupported exactly, not merely be some DomainError.
    EXPECT_EQ(std::string(e.what()), View::kUnsupported);
  }
  // An unknown face handle raises StaleHandleError, not DomainError.
  EXPECT_THROW((void)View::collect(store, TopologyHandle(FaceHandle{0, 9}), true),
               StaleHandleError);
}

}  // namespace
}  // namespace quorvelid
