#include "clustering/kmeans.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/cancel.h"
#include "clouds.h"
#include "support/checks.h"

namespace quorvelid {
namespace {

using Cluster::kmeans::labels;
using Cluster::kmeans::seeds;
using testing::lattice_cloud;
using testing::on_x;
using Labels = std::vector<std::uint64_t>;

// The seeding exactly as described: every point's distance recomputed against
// every centroid chosen so far.
std::vector<Point3> reference_seeds(const std::vector<Point3>& points, std::size_t c) {
  std::vector<Point3> centroids{points[0]};
  std::vector<char> used(points.size(), 0);
  used[0] = 1;
  for (std::size_t s = 1; s < c; ++s) {
    double running_max = 0.0;
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      double d = 0.0;
      if (!used[i]) {
        d = std::numeric_limits<double>::max();
        for (const Point3& m : centroids) {
          const Point3 v = points[i] - m;
          const double q = (v.x * v.x + v.y * v.y) + v.z * v.z;
          if (q < d) d = q;
        }
      }
      if (!used[i] && d > running_max) {
        running_max = d;
        chosen = i;
      }
    }
    centroids.push_back(points[chosen]);
    used[chosen] = 1;
  }
  return centroids;
}

struct Case {
  const char* name;
  std::vector<Point3> points;
  std::uint64_t k, max_iterations;
  double tolerance;
  Labels expected;
};

class KMeansCases : public ::testing::TestWithParam<Case> {};

TEST_P(KMeansCases, GiveTheDescribedLabels) {
  const Case& c = GetParam();
  EXPECT_EQ(labels(c.points, c.k, c.max_iterations, c.tolerance), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Part, KMeansCases,
    ::testing::Values(
        Case{"NoPoints", {}, 3, 100, 1e-4, {}}, Case{"KZero", on_x({0, 1, 5}), 0, 100, 1e-4, {}},
        // Seeded as point 0, point 2, point 1: labels follow the seeding order.
        Case{"KAboveN", on_x({0, 1, 5}), 5, 100, 1e-4, {0, 2, 1}},
        Case{"OnePosition", on_x({2, 2, 2, 2}), 3, 100, 1e-4, {0, 0, 0, 0}},
        Case{"NoIterations", on_x({0, 10, 20}), 2, 0, 1e-4, {0, 0, 0}},
        // Seeds 0 and 20; 9 is nearer 0, 11 nearer 20; the means then settle.
        Case{"TwoGroups", on_x({0, 1, 9, 11, 19, 20}), 2, 100, 1e-4, {0, 0, 0, 1, 1, 1}},
        // Equidistant from both seeds: the lower centroid index wins.
        Case{"TieToLowerCentroid", on_x({0, 5, 10}), 2, 1, 1e-4, {0, 0, 1}},
        // A NaN point keeps the largest finite double as its seeding distance and
        // becomes centroid 1; with only NaN distances it takes label 0, and so
        // does 10, whose distance to centroid 1 is NaN.
        Case{"NaNPoint", on_x({0, testing::kNaN, 10}), 2, 100, 1e-4, {0, 0, 0}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(KMeans, SeedsFarthestPointFirstTiesToTheLowestIndex) {
  // 4 and -4 are equally far from point 0; the lower index (1) is chosen first.
  const std::vector<Point3> s = seeds(on_x({0, 4, -4, 1}), 3);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].x, 4.0);
  EXPECT_EQ(s[2].x, -4.0);
  // Once every point lies on a centroid, further centroids repeat point 0.
  const std::vector<Point3> r = seeds(on_x({3, 7, 7}), 3);
  EXPECT_EQ(r[2].x, 3.0);
}

TEST(KMeans, IncrementalSeedingMatchesTheFullRecomputation) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    const std::vector<Point3> points = lattice_cloud(400, 12, seed);
    for (const std::size_t c : {1u, 2u, 17u, 60u}) {
      const std::vector<Point3> got = seeds(points, c);
      const std::vector<Point3> want = reference_seeds(points, c);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(testing::same(got[i], want[i])) << "seed " << seed << " c " << c << " " << i;
      }
    }
  }
}

TEST(KMeans, ANonPositiveToleranceRunsUntilTheLabelsSettle) {
  const std::vector<Point3> points = lattice_cloud(300, 20, 9, true);
  // Enough iterations: the labels settle, so one more iteration changes nothing.
  const Labels settled = labels(points, 6, 1000, 0.0);
  EXPECT_EQ(labels(points, 6, 1000, -1.0), settled);
  EXPECT_EQ(labels(points, 6, 100000, 0.0), settled);
  // A budget of one iteration is the first assignment to the seeds.
  const std::vector<Point3> s = seeds(points, 6);
  const Labels first = labels(points, 6, 1, 0.0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    double best = std::numeric_limits<double>::max();
    std::uint64_t want = 0;
    for (std::size_t c = 0; c < s.size(); ++c) {
      const Point3 v = points[i] - s[c];
      const double q = (v.x * v.x + v.y * v.y) + v.z * v.z;
      if (q < best) {
        best = q;
        want = c;
      }
    }
    EXPECT_EQ(first[i], want) << i;
  }
}

TEST(KMeans, AHugeToleranceStopsAfterTheFirstUpdate) {
  const std::vector<Point3> points = lattice_cloud(200, 20, 3);
  EXPECT_EQ(labels(points, 5, 100, 1e300), labels(points, 5, 1, 0.0));
}

bool always_stop() noexcept { return true; }

// k = 50 is stopped while seeding; k = 1 seeds nothing, so only a poll in
// the iterations stops it.
class KMeansCancel : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(KMeansCancel, LongWorkAsksTheCancellationHook) {
  const std::vector<Point3> points = lattice_cloud(20000, 40, 2);
  set_cancel_hook(&always_stop);
  EXPECT_THROW((void)labels(points, GetParam(), 100, 0.0), Cancelled);
  set_cancel_hook(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, KMeansCancel, ::testing::Values(1, 50));

}  // namespace
}  // namespace quorvelid
