// DBSCAN settled by cells (a cell of more than min_samples points is all core,
// core cells join at the first close pair, border points take the lowest
// cluster among their core neighbours) against the plain walk over a scan of
// all points: dense blobs, and clouds built where the cells' proofs are tight
// (pairs exactly eps apart, pairs along a cell diagonal, points on cell
// boundaries, coordinates far from the origin, tiny and huge scales, spans
// near the cells' limit, duplicates, non-finite points).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "clouds.h"
#include "clustering/dbscan.h"
#include "dbscan_reference.h"

namespace quorvelid {
namespace {

using Cluster::dbscan::labels;
using testing::kInf;
using testing::kNaN;
using testing::reference;

// n points in `blobs` gaussian blobs of the given sigma around centres drawn in
// a box of side `box`; every tenth point repeats an earlier one.
std::vector<Point3> blob_cloud(std::size_t n, int blobs, double sigma, double box,
                               std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> in_box(0.0, box);
  std::normal_distribution<double> spread(0.0, sigma);
  std::vector<Point3> centres;
  for (int b = 0; b < blobs; ++b) centres.push_back({in_box(rng), in_box(rng), in_box(rng)});
  std::vector<Point3> points;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && i % 10 == 0) {
      points.push_back(points[rng() % i]);
      continue;
    }
    const Point3 c = centres[rng() % centres.size()];
    points.push_back({c.x + spread(rng), c.y + spread(rng), c.z + spread(rng)});
  }
  return points;
}

void expect_reference(const std::vector<Point3>& points, double eps, const std::string& what) {
  for (const std::uint64_t min_samples : {0, 1, 2, 3, 5, 9, 40}) {
    ASSERT_EQ(labels(points, eps, min_samples), reference(points, eps, min_samples))
        << what << " eps " << eps << " min_samples " << min_samples;
  }
}

TEST(DbscanCells, BlobsGiveTheReferenceLabels) {
  std::uint32_t seed = 1;
  for (const double sigma : {0.3, 1.0, 3.0}) {
    for (const double eps : {0.25, 1.0, 2.0}) {
      expect_reference(blob_cloud(1500, 6, sigma, 20.0, seed), eps, "blobs");
      ++seed;
    }
  }
}

// Named clouds whose labels hang on exact comparisons.
struct Adversarial {
  const char* name;
  double eps;
  std::function<std::vector<Point3>()> make;
};

std::vector<Point3> grid_of(int side, double step, Point3 origin) {
  std::vector<Point3> points;
  for (int x = 0; x < side; ++x) {
    for (int y = 0; y < side; ++y) {
      for (int z = 0; z < side; ++z) {
        points.push_back({origin.x + x * step, origin.y + y * step, origin.z + z * step});
      }
    }
  }
  return points;
}

// Pairs a, a + (d, d, d) for d at and next to eps / sqrt(3) (the cell
// diagonal), and a, a + (eps, 0, 0) with its neighbours in doubles.
std::vector<Point3> diagonal_pairs(double eps, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> box(0.0, 20.0 * eps);
  const double d0 = eps / std::sqrt(3.0);
  std::vector<Point3> points;
  for (int k = 0; k < 120; ++k) {
    const Point3 a{box(rng), box(rng), box(rng)};
    double d = d0;
    for (int s = 0; s < k % 7; ++s) d = std::nextafter(d, k % 2 ? 0.0 : kInf);
    points.push_back(a);
    points.push_back({a.x + d, a.y + d, a.z + d});
    double e = eps;
    for (int s = 0; s < k % 3; ++s) e = std::nextafter(e, k % 2 ? 0.0 : kInf);
    points.push_back({a.x + e, a.y, a.z});
  }
  return points;
}

// The origin (the lowest corner of the cloud, so a cell corner) and points
// (d, d, d) for d a little over eps / sqrt(3), 2^-52 to 2^-8 relatively: all
// outside eps of the origin, and in its cell for cells any wider than the
// diagonal allows.
std::vector<Point3> past_the_diagonal(double eps) {
  std::vector<Point3> points{{0, 0, 0}};
  const double d0 = eps / std::sqrt(3.0);
  for (int k = 8; k <= 52; ++k) {
    const double d = d0 * (1.0 + std::ldexp(1.0, -k));
    if ((d * d + d * d) + d * d > eps * eps) points.push_back({d, d, d});
  }
  return points;
}

// Points on and next to the planes x = k h of cells of side h close to the
// cells' own (eps / sqrt(3) shrunk by 2^-20), from a point at the origin.
std::vector<Point3> on_cell_boundaries(double eps, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const double h = eps / std::sqrt(3.0) * (1.0 - 0x1p-20);
  std::vector<Point3> points{{0, 0, 0}};
  for (int k = 0; k < 400; ++k) {
    const auto at = [&] {
      double v = static_cast<double>(rng() % 12) * h;
      const int step = static_cast<int>(rng() % 3) - 1;
      if (step != 0) v = std::nextafter(v, step * kInf);
      return v;
    };
    points.push_back({at(), at(), at()});
  }
  return points;
}

std::vector<Point3> scaled(std::vector<Point3> points, double scale, Point3 shift = {}) {
  for (Point3& p : points)
    p = {p.x * scale + shift.x, p.y * scale + shift.y, p.z * scale + shift.z};
  return points;
}

class DbscanCellsAdversarial : public ::testing::TestWithParam<Adversarial> {};

TEST_P(DbscanCellsAdversarial, GivesTheReferenceLabels) {
  const Adversarial& c = GetParam();
  expect_reference(c.make(), c.eps, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Clouds, DbscanCellsAdversarial,
    ::testing::Values(
        // A lattice of step eps: neighbours exactly eps apart on each axis.
        Adversarial{"ExactlyEpsApart", 0.25,
                    [] {
                      return grid_of(9, 0.25, {0, 0, 0});
                    }},
        // Step eps / 2 with eps not a power of two: sums of squares round.
        Adversarial{"HalfEpsLattice", 0.3,
                    [] {
                      return grid_of(9, 0.15, {1, 2, 3});
                    }},
        Adversarial{"CellDiagonals", 1.0, [] { return diagonal_pairs(1.0, 3); }},
        Adversarial{"CellDiagonalsOdd", 0.7, [] { return diagonal_pairs(0.7, 4); }},
        Adversarial{"PastTheDiagonal", 1.0, [] { return past_the_diagonal(1.0); }},
        Adversarial{"PastTheDiagonalOdd", 0.37, [] { return past_the_diagonal(0.37); }},
        Adversarial{"CellBoundaries", 1.0, [] { return on_cell_boundaries(1.0, 5); }},
        Adversarial{"CellBoundariesOdd", 2.9, [] { return on_cell_boundaries(2.9, 6); }},
        Adversarial{"AllInOneCell", 1.0,
                    [] { return scaled(blob_cloud(300, 1, 1.0, 0.0, 7), 1e-4); }},
        Adversarial{"Duplicates", 0.5,
                    [] {
                      std::vector<Point3> points = testing::lattice_cloud(600, 5, 8, false, 2);
                      return scaled(points, 0.5);
                    }},
        Adversarial{"FarFromTheOrigin", 1.0,
                    [] {
                      return scaled(grid_of(8, 0.5, {}), 1.0, {1e15, -1e15, 3e14});
                    }},
        Adversarial{"Tiny", 1e-110,
                    [] { return scaled(blob_cloud(800, 3, 1.0, 10.0, 9), 1e-110); }},
        Adversarial{"Huge", 1e150, [] { return scaled(blob_cloud(800, 3, 1.0, 10.0, 10), 1e150); }},
        // A span just under 2^40 eps (cells) and just over it (the walk).
        Adversarial{"SpanNearTheCellLimit", 1.0,
                    [] {
                      std::vector<Point3> points = blob_cloud(400, 2, 0.5, 4.0, 11);
                      const std::vector<Point3> far =
                          scaled(blob_cloud(400, 2, 0.5, 4.0, 12), 1.0, {0x1p40 - 64, 0, 0});
                      points.insert(points.end(), far.begin(), far.end());
                      return points;
                    }},
        Adversarial{"SpanPastTheCellLimit", 1.0,
                    [] {
                      std::vector<Point3> points = blob_cloud(400, 2, 0.5, 4.0, 13);
                      const std::vector<Point3> far =
                          scaled(blob_cloud(400, 2, 0.5, 4.0, 14), 1.0, {0x1p41, 0, 0});
                      points.insert(points.end(), far.begin(), far.end());
                      return points;
                    }},
        Adversarial{"NonFinitePoints", 1.0,
                    [] {
                      std::vector<Point3> points = blob_cloud(300, 2, 0.6, 5.0, 15);
                      for (std::size_t i = 0; i < points.size(); i += 13) {
                        points[i] = i % 2 ? Point3{kNaN, 0, 0} : Point3{1, kInf, 2};
                      }
                      return points;
                    }},
        Adversarial{"NegativeEps", -0.8, [] { return blob_cloud(600, 4, 0.7, 8.0, 16); }}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(DbscanCells, BorderPointsTakeTheLowestClusterAmongTheirCoreNeighbours) {
  // Point 0 (x = 1.25) has two neighbours in each of two groups of six core
  // points (min_samples 5), too few to be core. The right group comes first
  // in the list, so it is cluster 0; point 0, visited first and called noise,
  // joins it. Distances are dyadic: 0.9375 and exactly 1.0 on each side.
  std::vector<Point3> points = {{1.25, 0, 0}};
  for (int k = 0; k < 6; ++k) points.push_back({2.1875 + k / 16.0, 0, 0});
  for (int k = 0; k < 6; ++k) points.push_back({k / 16.0, 0, 0});
  const std::vector<std::int32_t> expected = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(labels(points, 1.0, 5), expected);
  EXPECT_EQ(reference(points, 1.0, 5), expected);
  // The left group first: point 0 goes with it.
  std::swap_ranges(points.begin() + 1, points.begin() + 7, points.begin() + 7);
  EXPECT_EQ(labels(points, 1.0, 5), expected);
}

bool always_stop() noexcept { return true; }

TEST(DbscanCells, DenseWorkAsksTheCancellationHook) {
  const std::vector<Point3> points = blob_cloud(20000, 4, 1.0, 10.0, 17);
  set_cancel_hook(&always_stop);
  EXPECT_THROW((void)labels(points, 2.0, 5), Cancelled);
  set_cancel_hook(nullptr);
}

}  // namespace
}  // namespace quorvelid
