/*
 * Tests the HDBSCAN routines against slow dense references and hand-built cases. core_distances is
 * checked against dense_core, which sorts each point's full distance row. spanning_tree gets those
 * same core distances and is checked edge by edge against dense_tree, which runs Prim's method
 * over the full mutual reachability matrix. labels is checked on small parameterized cases, on two
 * separated blobs and on ordering rules over the clouds() point sets. The last test installs a
 * cancel hook that always stops, then clears it.
 */
#include "clustering/hdbscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "base/cancel.h"
#include "clouds.h"
#include "support/checks.h"

namespace quorvelid {
namespace {

using Cluster::hdbscan::core_distances;
using Cluster::hdbscan::labels;
using Cluster::hdbscan::spanning_tree;
using Cluster::hdbscan::TreeEdge;
using testing::kInf;
using testing::kNaN;
using testing::lattice_cloud;
using testing::on_x;
using Labels = std::vector<std::int32_t>;

// The squared terms are added in a fixed grouping, (x²+y²)+z². The tests compare results bit for
// bit, so changing this order can change the last bit and break the match.
double distance(Point3 a, Point3 b) {
  const Point3 v = a - b;
  return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
}

// Points with any NaN coordinate are left out of dense_tree's matrix and expected to be noise in
// the label tests.
bool has_nan(Point3 p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

// The dense reference: full rows sorted with NaN last.
std::vector<double> dense_core(const std::vector<Point3>& points, std::size_t s) {
  std::vector<double> core;
  // Each row includes the point itself at distance 0, so row[s] is the s-th nearest other point.
  // For example, s = 1 gives the nearest neighbour's distance, and coincident points also count at
  // distance 0.
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::vector<double> row;
    for (std::size_t j = 0; j < points.size(); ++j) {
      row.push_back(i == j ? 0.0 : distance(points[i], points[j]));
    }
    // NaN sorts after every number, and two NaNs are never "less", which keeps the ordering
    // strict. A point with a NaN coordinate has the row [0, NaN, ...], so its core is NaN for any
    // s ≥ 1. The two identical infinite points are a NaN distance apart, because inf − inf is NaN.
    std::sort(row.begin(), row.end(),
              [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    core.push_back(row[s]);
  }
  return core;
}

// Gives the larger of the two values that are not NaN, and NaN only when both are NaN.
double max_skip_nan(double a, double b) { return std::isnan(a) ? b : std::fmax(a, b); }

// Prim's method on the full mutual reachability matrix, as described: keys
// scanned in index order, the edge's tree end found by a scan of the tree.
std::vector<TreeEdge> dense_tree(const std::vector<Point3>& points,
                                 const std::vector<double>& core) {
  // usable maps matrix positions back to original point indices, which is how the emitted edges
  // are numbered.
  std::vector<std::uint32_t> usable;
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    if (!has_nan(points[i])) usable.push_back(i);
  }
  const std::size_t m = usable.size();
  std::vector<std::vector<double>> reach(m, std::vector<double>(m, 0.0));
  for (std::size_t a = 0; a < m; ++a) {
    for (std::size_t b = 0; b < m; ++b) {
      if (a == b) continue;
      const std::uint32_t i = usable[a];
      const std::uint32_t j = usable[b];
      // Mutual reachability is the largest of the distance and the two cores, skipping NaN terms.
      // For example, distance 2 with cores 3 and 1 gives 3.
      reach[a][b] = max_skip_nan(max_skip_nan(distance(points[i], points[j]), core[i]), core[j]);
    }
  }
  std::vector<TreeEdge> edges;
  // With fewer than two usable points the tree has no edges.
  if (m < 2) return edges;
  std::vector<char> in_tree(m, 0);
  in_tree[0] = 1;
  // Usable point 0 is the root. Its key entry is 0, but in_tree keeps it from being picked.
  std::vector<double> key(reach[0]);
  for (std::size_t added = 1; added < m; ++added) {
    // The strict < against the largest finite double means a key of +inf or NaN is never picked,
    // and ties go to the lowest index. If nothing qualifies, pick stays m and the tree ends with
    // fewer than m−1 edges.
    double best = std::numeric_limits<double>::max();
    std::size_t pick = m;
    for (std::size_t b = 0; b < m; ++b) {
      if (!in_tree[b] && key[b] < best) {
        best = key[b];
        pick = b;
      }
    }
    if (pick == m) break;
    std::size_t from = 0;
    while (!(in_tree[from] && reach[from][pick] == best)) ++from;
    in_tree[pick] = 1;
    edges.push_back({usable[from], usable[pick], best});
    for (std::size_t b = 0; b < m; ++b) {
      // NaN entries never lower a key. A key that is still NaN takes the first entry that is not
      // NaN.
      if (!in_tree[b] && !std::isnan(reach[pick][b])) {
        key[b] = std::isnan(key[b]) ? reach[pick][b] : std::fmin(key[b], reach[pick][b]);
      }
    }
  }
  return edges;
}

// Lattice clouds (many equal distances and coincident points), one scaled off
// the lattice, some with a few NaN and infinite points.
std::vector<std::vector<Point3>> clouds() {
  std::vector<std::vector<Point3>> out;
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    out.push_back(lattice_cloud(300, 6 + 4 * static_cast<int>(seed), seed));
  }
  std::vector<Point3> scaled = lattice_cloud(250, 9, 11, true);
  for (Point3& p : scaled) p = p * 0.3;
  out.push_back(scaled);
  std::vector<Point3> odd = lattice_cloud(200, 7, 12);
  // Two NaN points, and two identical infinite points whose distance to each other is NaN.
  odd[0] = {kNaN, 1, 1};
  odd[50] = {2, kNaN, 0};
  odd[90] = {kInf, 0, 0};
  odd[91] = {kInf, 0, 0};
  out.push_back(odd);
  return out;
}

TEST(Hdbscan, CoreDistancesMatchTheSortedRows) {
  for (const std::vector<Point3>& points : clouds()) {
    // Values of s at or above the cloud size are skipped. 260 runs only on the 300-point clouds,
    // while 199 runs on all five.
    for (const std::size_t s : {1u, 2u, 5u, 40u, 199u, 260u}) {
      if (s >= points.size()) continue;
      const std::vector<double> got = core_distances(points, s);
      const std::vector<double> want = dense_core(points, s);
      for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_TRUE(testing::same_bits(got[i], want[i]))
            << "s " << s << " point " << i << ": " << got[i] << " != " << want[i];
      }
    }
  }
}

TEST(Hdbscan, SpanningTreeMatchesPrimOnTheDenseMatrix) {
  for (const std::vector<Point3>& points : clouds()) {
    for (const std::size_t s : {1u, 4u}) {
      const std::vector<double> core = dense_core(points, s);
      // Feeding dense_core's values keeps any core-distance difference out of this comparison.
      const std::vector<TreeEdge> got = spanning_tree(points, core);
      const std::vector<TreeEdge> want = dense_tree(points, core);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t k = 0; k < got.size(); ++k) {
        // Edges must match in order, not just as a set. Ties must therefore break the same way:
        // lowest key index first, then the lowest tree point with an equal entry.
        EXPECT_EQ(got[k].tree_point, want[k].tree_point) << k;
        EXPECT_EQ(got[k].added, want[k].added) << k;
        EXPECT_TRUE(testing::same_bits(got[k].weight, want[k].weight)) << k;
      }
    }
  }
}

struct Case {
  const char* name;
  std::vector<Point3> points;
  std::uint64_t min_cluster_size, min_samples;
  Labels expected;
};

class HdbscanCases : public ::testing::TestWithParam<Case> {};

TEST_P(HdbscanCases, GiveTheDescribedLabels) {
  const Case& c = GetParam();
  EXPECT_EQ(labels(c.points, c.min_cluster_size, c.min_samples), c.expected);
}

// A minimum cluster size of 0 or 1 lets one point form cluster 0, while 5 makes it noise. Four
// points below size 5 are all noise. With size 1, the pairs {0,1} and {10,11} become separate
// clusters.
INSTANTIATE_TEST_SUITE_P(
    Part, HdbscanCases,
    ::testing::Values(
        Case{"NoPoints", {}, 5, 5, {}}, Case{"OnePointSizeZero", on_x({3}), 0, 5, {0}},
        Case{"OnePointSizeOne", on_x({3}), 1, 5, {0}},
        Case{"OnePointDefault", on_x({3}), 5, 5, {-1}},
        Case{"FewerThanMinClusterSize", on_x({0, 0.1, 0.2, 0.3}), 5, 1, {-1, -1, -1, -1}},
        Case{"NaNPointIsNoise", on_x({0, kNaN}), 1, 1, {0, -1}},
        Case{"SizeOneSplitsEveryPair", on_x({0, 1, 10, 11}), 1, 1, {0, 0, 1, 1}}),
    [](const auto& param_info) { return param_info.param.name; });

// Two blobs of 40 points, far apart, and three lone points far from both.
std::vector<Point3> two_blobs_and_strays() {
  // The fixed seed makes the blobs reproducible. Even indices are centred at x = 0 and odd ones at
  // x = 40.
  std::mt19937 rng(21);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<Point3> points;
  for (int i = 0; i < 80; ++i) {
    const double cx = i % 2 == 0 ? 0.0 : 40.0;
    points.push_back({cx + g(rng), g(rng), g(rng)});
  }
  points.push_back({20, 80, 0});
  points.push_back({-60, -50, 10});
  points.push_back({100, 0, -70});
  return points;
}

TEST(Hdbscan, TwoSeparatedBlobsGiveTwoClustersAndStraysAreNoise) {
  const std::vector<Point3> points = two_blobs_and_strays();
  const Labels got = labels(points, 5, 5);
  // Labels are numbered by their lowest point, so the blob holding point 0 is 0 and the other is
  // 1.
  for (std::size_t i = 0; i < 80; ++i) EXPECT_EQ(got[i], static_cast<std::int32_t>(i % 2)) << i;
  for (std::size_t i = 80; i < 83; ++i) EXPECT_EQ(got[i], -1) << i;
}

TEST(Hdbscan, SmallSizesLeaveNoNoiseAndLabelsNeverSkip) {
  for (const std::vector<Point3>& points : clouds()) {
    for (const std::uint64_t size : {0u, 1u, 2u, 5u, 12u}) {
      const Labels got = labels(points, size, 3);
      // A minimum cluster size of 0 must behave exactly as 1.
      EXPECT_EQ(got, labels(points, std::max<std::uint64_t>(size, 1), 3));
      std::int32_t next = 0;
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (has_nan(points[i])) {
          EXPECT_EQ(got[i], -1);
          continue;
        }
        // With size at most 1, every point without NaN, infinite ones included, is expected in
        // some cluster.
        if (size <= 1) {
          EXPECT_GE(got[i], 0) << i;
        }
        if (got[i] < 0) continue;
        // Walking in index order, each new label must be exactly the next unused number, so no
        // label is skipped.
        EXPECT_LE(got[i], next) << "labels in order of the lowest point";
        if (got[i] == next) ++next;
      }
      // min_samples 0 must behave as 1.
      EXPECT_EQ(labels(points, size, 0), labels(points, size, 1));
    }
  }
}

bool always_stop() noexcept { return true; }

TEST(Hdbscan, LongWorkAsksTheCancellationHook) {
  const std::vector<Point3> points = lattice_cloud(20000, 40, 2);
  set_cancel_hook(&always_stop);
  // EXPECT_THROW does not abort the test, so the hook is still cleared afterwards for later tests.
  EXPECT_THROW((void)labels(points, 5, 5), Cancelled);
  set_cancel_hook(nullptr);
}

}  // namespace
}  // namespace quorvelid
