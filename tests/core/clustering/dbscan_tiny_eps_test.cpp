// DBSCAN with an eps below the plain grid's range (eps = 0: exactly equal
// points, and eps whose square is subnormal or zero): the grid keyed by scaled
// and exact coordinates against the scan, on clouds built where rounding and
// underflow decide (subnormal differences, coordinates at the switch between
// scaled and exact keys, next doubles, signed zeros, non-finite points).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "clouds.h"
#include "clustering/dbscan.h"

namespace quorvelid {
namespace {

using Cluster::dbscan::labels;
using Cluster::dbscan::Neighbours;
using Cluster::dbscan::Search;

// Coordinates near `base`: base itself, its next doubles, and base plus small
// multiples of `step`, with signs mixed; every fifth point repeats an earlier one.
std::vector<Point3> cloud_near(double base, double step, std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const auto coordinate = [&]() {
    double v = base;
    switch (rng() % 4) {
      case 0:
        break;
      case 1:
        v = std::nextafter(base, rng() % 2 ? 1.0 : -1.0);
        break;
      default:
        v = base + step * static_cast<double>(static_cast<int>(rng() % 7) - 3);
    }
    return rng() % 5 == 0 ? -v : v;
  };
  std::vector<Point3> points;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && i % 5 == 0) {
      points.push_back(points[rng() % i]);
    } else {
      points.push_back({coordinate(), coordinate(), coordinate()});
    }
  }
  return points;
}

void expect_scan_answers(const std::vector<Point3>& points, double eps, const char* what) {
  const Neighbours grid(points, eps);
  const Neighbours scan(points, eps, Search::Scan);
  ASSERT_TRUE(grid.uses_grid()) << what;
  std::vector<std::uint32_t> a;
  std::vector<std::uint32_t> b;
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    grid.find(i, a);
    scan.find(i, b);
    ASSERT_EQ(a, b) << what << " eps " << eps << " point " << i;
  }
  for (const std::uint64_t min_samples : {0, 1, 3}) {
    EXPECT_EQ(labels(points, eps, min_samples), labels(points, eps, min_samples, Search::Scan))
        << what << " eps " << eps;
  }
}

TEST(DbscanTinyEps, GridGivesTheScanAnswers) {
  const double kMin = std::numeric_limits<double>::denorm_min();
  // Bases at the scaled/exact switch of each eps below (2^(s + 56) for s from
  // -535 to -398), around them, and far from them; steps from one subnormal
  // spacing to the grid's cell size and beyond.
  const double bases[] = {0.0,      kMin,     0x1p-1022, 0x1p-540, 0x1p-479, 0x1p-478,
                          0x1p-420, 0x1p-342, 0x1p-341,  0x1p-300, 1.0,      3.0e17};
  const double steps[] = {kMin, 0x1p-1000, 0x1p-537, 0x1p-536, 0x1p-480, 0x1p-400, 0x1p-398};
  const double epsilons[] = {0.0, -0.0, kMin, 1e-170, 0x1p-537, 1e-160, 0x1p-401, -0x1p-401};
  std::uint32_t seed = 1;
  for (const double base : bases) {
    for (const double step : steps) {
      const std::vector<Point3> points = cloud_near(base, step, 60, seed++);
      for (const double eps : epsilons) expect_scan_answers(points, eps, "near base");
    }
  }
}

TEST(DbscanTinyEps, ExactlyEqualPointsAreNeighboursAtZero) {
  // 0 and -0 are equal; subnormal differences whose squares underflow count
  // as zero distance, as in the scan; non-finite points have no neighbour.
  const double kMin = std::numeric_limits<double>::denorm_min();
  const std::vector<Point3> points = {{1, 2, 3},
                                      {0, 0, 0},
                                      {1, 2, 3},
                                      {-0.0, 0, 0},
                                      {kMin, 0, 0},
                                      {0x1p-530, 0, 0},
                                      {testing::kInf, 0, 0},
                                      {testing::kInf, 0, 0},
                                      {testing::kNaN, 0, 0},
                                      {std::nextafter(1.0, 2.0), 2, 3}};
  expect_scan_answers(points, 0.0, "named");
  EXPECT_EQ(labels(points, 0.0, 1), (std::vector<std::int32_t>{0, 1, 0, 1, 1, -1, -1, -1, -1, -1}));
}

TEST(DbscanTinyEps, LatticeCloudsAtZeroMatchTheScan) {
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    std::vector<Point3> points = testing::lattice_cloud(800, 12, seed);
    // Scaled down to where differences are subnormal or underflow when squared.
    const double scale[] = {1.0, 0x1p-1030, 0x1p-560, 0x1p-520};
    for (Point3& p : points) p = p * scale[seed];
    expect_scan_answers(points, 0.0, "lattice");
  }
}

}  // namespace
}  // namespace quorvelid
