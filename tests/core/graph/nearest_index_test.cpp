// The nearest index answers exactly as the walks it replaces: nearest_point
// (the first of the least distances, however far) and first_within_linear
// (some point within a tolerance), on seeded random points and on sets made to
// break a tree: ties, piles of duplicates, lattices, huge and tiny
// coordinates, non-finite points and queries, bounds exactly at a distance.
#include "graph/nearest_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "graph/from_topology.h"
#include "graph/graph_queries.h"
#include "graph/topology_io.h"
#include "topology/store/store.h"

namespace quorvelid {
namespace {

using GraphUtil::NearestIndex;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

// The queries every set is asked: its own points and points near them, the
// midpoints of pairs (ties), random points of its box and far beyond it, and
// non-finite ones.
std::vector<Point3> queries_for(const std::vector<Point3>& points, std::mt19937_64& rng) {
  std::vector<Point3> qs = {{0, 0, 0},      {1e6, -1e6, 3},     {1e300, 0, 0}, {-1e308, 1e308, 0},
                            {kNaN, 0, 0},   {0, kInf, 0},       {0, 0, -kInf}, {kNaN, kNaN, kNaN},
                            {5e-324, 0, 0}, {1e-300, 1e-300, 0}};
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (std::size_t k = 0; k < points.size() && k < 60; ++k) {
    const Point3 p = points[rng() % points.size()];
    const Point3 r = points[rng() % points.size()];
    qs.push_back(p);
    qs.push_back({p.x + 1e-3 * unit(rng), p.y, p.z - 1e-3 * unit(rng)});
    qs.push_back({(p.x + r.x) / 2, (p.y + r.y) / 2, (p.z + r.z) / 2});
    qs.push_back({p.x * 3 + unit(rng), p.y * 3, p.z * -3});  // outside the box
  }
  return qs;
}

// Bounds for any_below: the ordinary ones and the exact computed distances of
// some points (a distance equal to the bound is not below it) and their
// neighbouring doubles.
std::vector<double> bounds_for(const std::vector<Point3>& points, Point3 q, std::mt19937_64& rng) {
  std::vector<double> bounds = {0.0, -0.0, -1.0, kNaN, kInf, kMax, 1e-300, 1e-3, 1.0, 1e200};
  for (int k = 0; k < 4 && !points.empty(); ++k) {
    const double d = GraphUtil::distance(points[rng() % points.size()], q);
    bounds.insert(bounds.end(), {d, std::nextafter(d, kInf), std::nextafter(d, 0.0)});
  }
  return bounds;
}

// Handles that differ in both parts from one point to the next, so a vertex
// read from the wrong point shows.
std::vector<VertexHandle> vertices_for(const std::vector<Point3>& points) {
  std::vector<VertexHandle> out;
  for (std::uint32_t k = 0; k < points.size(); ++k)
    out.push_back({1'000'003ULL * k + 7, 3 * k + 1});
  return out;
}

void expect_same_as_walks(const std::vector<Point3>& points, std::uint64_t seed) {
  const std::vector<VertexHandle> vertices = vertices_for(points);
  const NearestIndex index(points, vertices);
  std::mt19937_64 rng(seed);
  for (const Point3& q : queries_for(points, rng)) {
    SCOPED_TRACE(testing::Message() << "query " << q.x << " " << q.y << " " << q.z);
    const std::optional<std::uint32_t> nearest = GraphUtil::nearest_point(points, q);
    EXPECT_EQ(index.nearest_below(q, kMax), nearest);
    EXPECT_EQ(index.nearest_vertex_below(q, kMax),
              nearest ? std::optional<VertexHandle>(vertices[*nearest]) : std::nullopt);
    for (const double bound : bounds_for(points, q, rng)) {
      EXPECT_EQ(index.any_below(q, bound),
                GraphUtil::first_within_linear(points, q, bound).has_value())
          << "bound " << bound;
    }
  }
}

struct PointSet {
  std::string name;
  std::function<std::vector<Point3>(std::mt19937_64&)> make;
  friend void PrintTo(const PointSet& set, std::ostream* os) { *os << set.name; }
};

class NearestIndexTest : public testing::TestWithParam<PointSet> {};

TEST_P(NearestIndexTest, AnswersAsTheWalks) {
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    std::mt19937_64 rng(seed);
    expect_same_as_walks(GetParam().make(rng), seed);
  }
}

std::vector<Point3> uniform(std::mt19937_64& rng, std::size_t n, double scale) {
  std::uniform_real_distribution<double> u(-scale, scale);
  std::vector<Point3> out(n);
  for (Point3& p : out) p = {u(rng), u(rng), u(rng)};
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Sets, NearestIndexTest,
    testing::Values(
        PointSet{"Empty", [](std::mt19937_64&) { return std::vector<Point3>{}; }},
        PointSet{"One",
                 [](std::mt19937_64&) {
                   return std::vector<Point3>{{1, 2, 3}};
                 }},
        PointSet{"Uniform", [](std::mt19937_64& rng) { return uniform(rng, 3000, 100.0); }},
        // Integer lattice points: a query at a cell centre or a midpoint is
        // equally near several, and repeats come later in the list.
        PointSet{"LatticeWithRepeats",
                 [](std::mt19937_64& rng) {
                   std::vector<Point3> out;
                   for (int k = 0; k < 1000; ++k)
                     out.push_back({k % 10 * 1.0, k / 10 % 10 * 1.0, k / 100 * 1.0});
                   for (int k = 0; k < 500; ++k) out.push_back(out[rng() % 1000]);
                   return out;
                 }},
        // One position over and over, and two piles at the same distance from
        // the origin: the lowest position must win out of thousands of equals.
        PointSet{"Piles",
                 [](std::mt19937_64& rng) {
                   std::vector<Point3> out;
                   for (int k = 0; k < 2000; ++k) {
                     out.push_back(rng() % 2 == 0 ? Point3{1, 0, 0} : Point3{-1, 0, 0});
                   }
                   out.push_back({0, 0, 0});
                   return out;
                 }},
        // Every point at one distance from the origin: a sphere of equals.
        PointSet{"AxisShell",
                 [](std::mt19937_64& rng) {
                   std::vector<Point3> out;
                   for (int k = 0; k < 600; ++k) {
                     const double s = rng() % 2 == 0 ? 2.0 : -2.0;
                     out.push_back(k % 3 == 0   ? Point3{s, 0, 0}
                                   : k % 3 == 1 ? Point3{0, s, 0}
                                                : Point3{0, 0, s});
                   }
                   return out;
                 }},
        // Distances that overflow to infinity, squares that underflow to 0.
        PointSet{"HugeAndTiny",
                 [](std::mt19937_64& rng) {
                   std::vector<Point3> out = uniform(rng, 500, 1e300);
                   for (const Point3& p : uniform(rng, 500, 1e-300)) out.push_back(p);
                   out.push_back({kMax, -kMax, kMax});
                   out.push_back({5e-324, 0, -5e-324});
                   out.push_back({0, 0, 0});
                   return out;
                 }},
        // A plane of jittered lattice points (z = 0 throughout): no split is
        // made along an axis the points do not spread on.
        PointSet{"Planar",
                 [](std::mt19937_64& rng) {
                   std::vector<Point3> out;
                   std::uniform_real_distribution<double> u(-0.01, 0.01);
                   for (int k = 0; k < 2500; ++k)
                     out.push_back({k % 50 + u(rng), k / 50 + u(rng), 0.0});
                   return out;
                 }},
        // Points with a NaN or an infinity never win and are never within.
        PointSet{"NonFinite",
                 [](std::mt19937_64& rng) {
                   std::vector<Point3> out = uniform(rng, 400, 10.0);
                   for (std::size_t k = 0; k < out.size(); k += 3) {
                     out[k] = k % 2 == 0 ? Point3{kNaN, 0, 0} : Point3{kInf, -kInf, 0};
                   }
                   return out;
                 }},
        PointSet{"OnlyNonFinite",
                 [](std::mt19937_64&) {
                   return std::vector<Point3>{{kNaN, 0, 0}, {0, kInf, 0}, {kNaN, kNaN, kNaN}};
                 }},
        // A tight cluster far from the origin, an outlier stretching the box,
        // and a line of points: boxes of every shape.
        PointSet{"ClusterOutlierLine",
                 [](std::mt19937_64& rng) {
                   std::vector<Point3> out;
                   std::uniform_real_distribution<double> u(0.0, 1e-3);
                   for (int k = 0; k < 1500; ++k)
                     out.push_back({5e6 + u(rng), -3e6 + u(rng), u(rng)});
                   out.push_back({-1e9, 0, 0});
                   for (int k = 0; k < 500; ++k) out.push_back({k * 0.25, 0, 0});
                   return out;
                 }}),
    [](const testing::TestParamInfo<PointSet>& set) { return set.param.name; });

// Counts about a leaf's size and its doubles, where the tree gains a level
// and its leaves' ranges split unevenly.
TEST(NearestIndexSizes, AnswersAsTheWalks) {
  for (const std::size_t n : {2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 257, 1000}) {
    SCOPED_TRACE(testing::Message() << n << " points");
    std::mt19937_64 rng(n);
    expect_same_as_walks(uniform(rng, n, 10.0), n);
  }
}

TEST(NearestIndexSizes, OneVertexAPoint) {
  const std::vector<Point3> points = {{0, 0, 0}, {1, 0, 0}};
  EXPECT_THROW(NearestIndex(points, std::vector<VertexHandle>(1)), std::invalid_argument);
}

// A graph's queries answer through the vertex side kept for the graph: one
// kept view whatever the tolerance, read again only once the store changes.
TEST(NearestVertexKeptSide, OneSideServesEveryTolerance) {
  GraphUtil::forget_views();
  TopologyStore store;
  std::vector<VertexHandle> vs;
  for (int k = 0; k < 200; ++k) vs.push_back(store.add_vertex(k % 20 * 1.0, k / 20 * 1.0, 0.0));
  const GraphClusters g = GraphUtil::create(store, vs, {});
  const VertexHandle q = store.add_vertex(3.2, 4.4, 0);
  EXPECT_EQ(GraphUtil::nearest_vertex(store, g, q), vs[4 * 20 + 3]);
  for (const double tolerance : {0.5, 0.44, 0.4472135954999579, 1e-3, 1e300, -1.0}) {
    EXPECT_EQ(GraphUtil::contains_vertex(store, g, q, tolerance),
              GraphUtil::first_within_linear(GraphUtil::points_of(store, vs),
                                             GraphUtil::point_of(store, q), tolerance)
                  .has_value());
  }
  EXPECT_EQ(GraphUtil::kept_view_count(), 1u);
  GraphUtil::forget_views();
}

}  // namespace
}  // namespace quorvelid
