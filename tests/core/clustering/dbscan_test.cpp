#include "clustering/dbscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

#include "base/cancel.h"
#include "clouds.h"
#include "dbscan_reference.h"

namespace quorvelid {
namespace {

using Cluster::dbscan::labels;
using Cluster::dbscan::Neighbours;
using Cluster::dbscan::Search;
using testing::kInf;
using testing::kNaN;
using testing::lattice_cloud;
using testing::on_x;
using testing::reference;
using Labels = std::vector<std::int32_t>;

struct Case {
  const char* name;
  std::vector<Point3> points;
  double eps;
  std::uint64_t min_samples;
  Labels expected;
};

class DbscanCases : public ::testing::TestWithParam<Case> {};

TEST_P(DbscanCases, GiveTheDescribedLabels) {
  const Case& c = GetParam();
  EXPECT_EQ(labels(c.points, c.eps, c.min_samples), c.expected);
  EXPECT_EQ(labels(c.points, c.eps, c.min_samples, Search::Scan), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Part, DbscanCases,
    ::testing::Values(
        Case{"NoPoints", {}, 1.0, 5, {}},
        Case{"FarPointIsNoise", on_x({0, 1, 2, 10}), 1.5, 1, {0, 0, 0, -1}},
        // 3 and 0 are visited first and called noise; both are within eps
        // (exactly eps counts) of a core point of the cluster 1 starts, so both
        // become border points.
        Case{"NoiseVisitedFirstBecomesBorder", on_x({3, 0, 1, 2}), 1.0, 2, {0, 0, 0, 0}},
        Case{"ChainFromItsFirstPoint", on_x({0, 1, 2, 3}), 1.0, 2, {0, 0, 0, 0}},
        Case{"NegativeEps", on_x({3, 0, 1, 2}), -1.0, 2, {0, 0, 0, 0}},
        Case{"NaNEps", on_x({0, 0, 1}), kNaN, 0, {0, 1, 2}},
        Case{"NaNEpsLeavesEveryPointNoise", on_x({0, 0, 1}), kNaN, 1, {-1, -1, -1}},
        Case{"MinSamplesZeroLeavesNoNoise", on_x({0, 5, 5.5, 20}), 1.0, 0, {0, 1, 1, 2}},
        Case{"SameVertexTwice", on_x({4, 4, 9}), 0.0, 1, {0, 0, -1}},
        // The cores 0 and 2 both reach the border point 1 (two neighbours, no
        // core itself): it joins the first cluster that reaches it.
        Case{"SharedBorderGoesToTheFirstCluster",
             on_x({-1, -0.7, -0.4, 0, 1, 2, 2.3, 2.6, 3}),
             1.0,
             3,
             {0, 0, 0, 0, 0, 1, 1, 1, 1}},
        Case{"NonFinitePointsAreNoise", on_x({0, kInf, 0.5, kNaN}), 1.0, 1, {0, -1, 0, -1}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(Dbscan, ClustersDoNotDependOnTheInputOrder) {
  // Well-separated groups with no point shared between clusters: every order
  // gives the same partition.
  std::vector<Point3> points = on_x({0, 0.5, 1, 1.5, 10, 10.4, 10.8, 30, 50, 50.5, 51});
  const Labels base = labels(points, 0.6, 2);
  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<Point3> shuffled;
    for (const std::size_t i : order) shuffled.push_back(points[i]);
    const Labels got = labels(shuffled, 0.6, 2);
    // Same partition: the map between labels is one-to-one and noise stays noise.
    std::map<std::int32_t, std::int32_t> to_base;
    std::map<std::int32_t, std::int32_t> from_base;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::int32_t b = base[order[k]];
      EXPECT_EQ(got[k] == -1, b == -1);
      EXPECT_EQ(to_base.emplace(got[k], b).first->second, b);
      EXPECT_EQ(from_base.emplace(b, got[k]).first->second, got[k]);
    }
  }
}

struct GridCase {
  std::size_t n;
  int side;
  bool flat;
  double eps;
  std::uint64_t min_samples;
};

class GridAgainstScan : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridAgainstScan, GivesTheReferenceLabelsAndNeighbours) {
  const GridCase& c = GetParam();
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    std::vector<Point3> points = lattice_cloud(c.n, c.side, seed, c.flat);
    // Distances of exactly eps on the lattice test the boundary; a scaled copy
    // moves the points off the lattice, where rounding decides.
    if (seed == 3) {
      for (Point3& p : points) p = p * 0.1;
    }
    const double eps = seed == 3 ? c.eps * 0.1 : c.eps;
    const Neighbours grid(points, eps);
    const Neighbours scan(points, eps, Search::Scan);
    std::vector<std::uint32_t> a;
    std::vector<std::uint32_t> b;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
      grid.find(i, a);
      scan.find(i, b);
      ASSERT_EQ(a, b) << "seed " << seed << " point " << i;
    }
    EXPECT_EQ(labels(points, eps, c.min_samples), reference(points, eps, c.min_samples))
        << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    RandomClouds, GridAgainstScan,
    ::testing::Values(GridCase{500, 10, false, 1.0, 3}, GridCase{500, 10, false, 1.5, 5},
                      GridCase{400, 30, true, 2.0, 2}, GridCase{300, 6, false, 0.0, 1},
                      GridCase{300, 50, false, 7.0, 10}, GridCase{200, 8, true, -1.0, 0}));

TEST(Dbscan, TheGridServesFiniteEpsAndFallsBackOnlyWhereItMust) {
  const std::vector<Point3> points = on_x({0, 1, 2});
  EXPECT_TRUE(Neighbours(points, 1.0).uses_grid());
  EXPECT_FALSE(Neighbours(points, 1.0, Search::Scan).uses_grid());
  EXPECT_FALSE(Neighbours(points, kNaN).uses_grid());
  // eps*eps overflows: every finite pair is a neighbour; only the scan knows.
  EXPECT_FALSE(Neighbours(points, 1e200).uses_grid());
  EXPECT_EQ(labels(points, 1e200, 2), (Labels{0, 0, 0}));
  // A span of more than 2^47 cells: the scan, with the same answer.
  const std::vector<Point3> wide = on_x({0, 1e-3, 1e12});
  EXPECT_FALSE(Neighbours(wide, 1e-3).uses_grid());
  EXPECT_EQ(labels(wide, 1e-3, 1), (Labels{0, 0, -1}));
}

bool always_stop() noexcept { return true; }

TEST(Dbscan, LongWorkAsksTheCancellationHook) {
  const std::vector<Point3> points = lattice_cloud(20000, 40, 2);
  set_cancel_hook(&always_stop);
  EXPECT_THROW((void)labels(points, 1.5, 3), Cancelled);
  set_cancel_hook(nullptr);
}

}  // namespace
}  // namespace quorvelid
