// The graph core: the matcher against the plain linear scan, the tolerance
// rule, the adjacency lists read from a graph's two clusters.
#include "graph/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "graph/from_topology.h"
#include "graph/graph_queries.h"
#include "graph/topology_io.h"
#include "support/checks.h"
#include "topology/store/store.h"

namespace quorvelid {
namespace {

using GraphUtil::Adjacency;
using GraphUtil::VertexMatcher;
using List = std::vector<std::uint32_t>;

// A cloud with exact repeats (coincident points) and points at exactly the
// tolerance from others, queried at the points themselves, near them and at random.
struct CloudCase {
  double tolerance;
  double spread;
  bool indexed;  // whether the grid argument holds (else the matcher scans)
};

class MatcherVersusScan : public ::testing::TestWithParam<CloudCase> {};

// The cloud of a case and its queries: the points themselves, points near
// them and random points.
struct Cloud {
  std::vector<Point3> points;
  std::vector<Point3> queries;
};

Cloud cloud_of(const CloudCase& c) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-c.spread, c.spread);
  Cloud cloud;
  std::vector<Point3>& points = cloud.points;
  for (int k = 0; k < 3000; ++k) {
    if (k > 0 && k % 5 == 0) {
      points.push_back(points[rng() % points.size()]);  // coincident
    } else if (k > 0 && k % 7 == 0) {
      Point3 p = points[rng() % points.size()];
      p.x += c.tolerance;  // at about the tolerance
      points.push_back(p);
    } else {
      points.push_back({u(rng), u(rng), u(rng)});
    }
  }
  cloud.queries = points;
  for (int k = 0; k < 3000; ++k) {
    const Point3 p = points[rng() % points.size()];
    cloud.queries.push_back({p.x + u(rng) * 1e-3, p.y, p.z - c.tolerance * 0.999});
    cloud.queries.push_back({u(rng), u(rng), u(rng)});
  }
  return cloud;
}

TEST_P(MatcherVersusScan, GivesTheFirstMatchOfTheLinearScan) {
  const CloudCase c = GetParam();
  const Cloud cloud = cloud_of(c);
  const VertexMatcher matcher(cloud.points, c.tolerance);
  EXPECT_EQ(matcher.indexed(), c.indexed);
  for (const Point3& q : cloud.queries) {
    ASSERT_EQ(matcher.first_within(q),
              GraphUtil::first_within_linear(cloud.points, q, c.tolerance));
  }
}

TEST_P(MatcherVersusScan, AnyWithinOffersEveryMatchOnceAndStopsAtTrue) {
  const CloudCase c = GetParam();
  const Cloud cloud = cloud_of(c);
  const VertexMatcher matcher(cloud.points, c.tolerance);
  for (std::size_t n = 0; n < cloud.queries.size(); n += 3) {
    const Point3 q = cloud.queries[n];
    std::vector<std::uint32_t> expected;
    for (std::uint32_t k = 0; k < cloud.points.size(); ++k) {
      if (GraphUtil::within(cloud.points[k], q, c.tolerance)) expected.push_back(k);
    }
    std::vector<std::uint32_t> offered;
    EXPECT_FALSE(matcher.any_within(q, [&](std::uint32_t k) {
      offered.push_back(k);
      return false;
    }));
    std::sort(offered.begin(), offered.end());
    ASSERT_EQ(offered, expected);
    // A predicate that accepts one match: nothing is offered after it.
    if (expected.empty()) continue;
    const std::uint32_t chosen = expected[expected.size() / 2];
    bool accepted = false;
    bool offered_after = false;
    EXPECT_TRUE(matcher.any_within(q, [&](std::uint32_t k) {
      offered_after = offered_after || accepted;
      accepted = accepted || k == chosen;
      return k == chosen;
    }));
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(offered_after);
  }
}

INSTANTIATE_TEST_SUITE_P(Clouds, MatcherVersusScan,
                         ::testing::Values(CloudCase{0.001, 0.05, true}, CloudCase{0.05, 1.0, true},
                                           CloudCase{0.3, 1.0, true}, CloudCase{2.0, 1.0, true},
                                           CloudCase{1e-160, 1e-158, false},
                                           CloudCase{1e151, 1e152, false},
                                           CloudCase{0.001, 1e12, false}));

TEST(GraphMatcher, ToleranceIsStrictAndNanNeverMatches) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Point3> points = {{0, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {inf, 0, 0}};
  struct Case {
    double tolerance;
    Point3 query;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {0.5, {1.5, 0, 0}, std::nullopt},  // exactly the tolerance away
      {0.5, {1.25, 0, 0}, 1u},
      {0.0, {0, 0, 0}, std::nullopt},
      {-1.0, {0, 0, 0}, std::nullopt},
      {nan, {0, 0, 0}, std::nullopt},
      {10.0, {nan, 0, 0}, std::nullopt},
      {10.0, {inf, 0, 0}, std::nullopt},
      {inf, {5, 0, 0}, 0u},
      {2.0, {0.5, 0, 0}, 0u},
  };
  for (const Case& c : cases) {
    const VertexMatcher matcher(points, c.tolerance);
    EXPECT_EQ(matcher.first_within(c.query), c.expected) << c.tolerance;
    EXPECT_EQ(GraphUtil::first_within_linear(points, c.query, c.tolerance), c.expected);
  }
}

TEST(GraphAdjacency, ListsFollowEdgeOrderAndRepeatParallelEdges) {
  const Adjacency adj(4, {{0, 1}, {1, 2}, {2, 0}, {0, 1}});
  EXPECT_EQ(adj.to_lists(), (std::vector<List>{{1, 2, 1}, {0, 2, 0}, {1, 0}, {}}));
  EXPECT_EQ(adj.degree(0), 3u);
  EXPECT_EQ(adj.entry_count(), 8u);
  EXPECT_EQ(Adjacency().vertex_count(), 0u);
}

class GraphStoreTest : public ::testing::Test {
 protected:
  TopologyStore store;
  VertexHandle v(double x, double y = 0.0, double z = 0.0) { return store.add_vertex(x, y, z); }
  GraphClusters graph(const std::vector<VertexHandle>& vs, const std::vector<EdgeHandle>& es) {
    return GraphUtil::create(store, vs, es);
  }
};

// The parallel-edge triangle: a-b, b-c, c-a and a second a-b made apart from the
// edge map; plus a loose edge, a self-loop and an edge shorter than the tolerance.
TEST_F(GraphStoreTest, AdjacencyOfTheParallelEdgeTriangle) {
  const VertexHandle a = v(0), b = v(1), c = v(0, 1);
  const EdgeHandle ab = store.add_edge(a, b);
  const EdgeHandle bc = store.add_edge(b, c);
  const EdgeHandle ca = store.add_edge(c, a);
  const EdgeHandle ab2 = store.add_edge_no_share(v(0, 0, 0.0001), v(1));  // ends near a and b
  const EdgeHandle loose = store.add_edge(v(5), v(6));
  const EdgeHandle loop = store.add_edge(a, a);
  const EdgeHandle tiny = store.add_edge(v(0, 1, 0.0001), v(0, 1, 0.0002));
  const GraphClusters g = graph({a, b, c, a}, {ab, bc, ca, ab2, loose, loop, tiny, bc});
  EXPECT_EQ(GraphUtil::member_count(store, g.vertices), 4u);
  EXPECT_EQ(GraphUtil::vertex_list(store, g.vertices).size(), 3u);
  EXPECT_EQ(GraphUtil::edge_list(store, g.edges).size(), 7u);
  const Adjacency adj = GraphUtil::adjacency_list(store, g, 0.001);
  EXPECT_EQ(adj.to_lists(), (std::vector<List>{{1, 2, 1}, {0, 2, 0}, {1, 0}}));
  EXPECT_EQ(GraphUtil::degree_sequence(adj), (std::vector<std::size_t>{3, 3, 2}));
  EXPECT_DOUBLE_EQ(GraphUtil::density(4, 8), 8.0 / 6.0);
  EXPECT_EQ(GraphUtil::adjacency_list(store, g, 0.0).entry_count(), 0u);
}

TEST_F(GraphStoreTest, CoincidentVerticesGiveEveryEndToTheFirst) {
  const VertexHandle a = v(0), a2 = v(0), b = v(1);
  const GraphClusters g = graph({a, a2, b}, {store.add_edge(a2, b)});
  EXPECT_EQ(GraphUtil::adjacency_list(store, g, 0.001).to_lists(),
            (std::vector<List>{{2}, {}, {0}}));
  EXPECT_EQ(GraphUtil::find_nearest_vertex_idx(store, {a, a2, b}, a2, 0.001), 0u);
  EXPECT_EQ(GraphUtil::find_nearest_vertex(store, {b, a2}, a, 0.001), a2);
  EXPECT_EQ(GraphUtil::find_nearest_vertex(store, {b}, a, 0.001), std::nullopt);
}

TEST_F(GraphStoreTest, LargeGridAdjacencyEqualsTheLinearDefinition) {
  // A 60 x 60 grid graph with a repeated row of vertices, read by the view and
  // by the definition (linear matching of each end).
  std::vector<VertexHandle> vs;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) vs.push_back(v(x, y));
  }
  for (int x = 0; x < 60; ++x) vs.push_back(v(x, 0));
  std::vector<EdgeHandle> es;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      if (x + 1 < 60) es.push_back(store.add_edge(vs[y * 60 + x], vs[y * 60 + x + 1]));
      if (y + 1 < 60) es.push_back(store.add_edge(vs[(y + 1) * 60 + x], vs[y * 60 + x]));
    }
  }
  const GraphClusters g = graph(vs, es);
  const std::vector<Point3> points = GraphUtil::points_of(store, vs);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  for (const auto& e : GraphUtil::ends_of(store, es)) {
    const auto i = GraphUtil::first_within_linear(points, e.a, 0.5);
    const auto j = GraphUtil::first_within_linear(points, e.b, 0.5);
    if (i && j && *i != *j) pairs.emplace_back(*i, *j);
  }
  EXPECT_EQ(GraphUtil::adjacency_list(store, g, 0.5).to_lists(),
            Adjacency(static_cast<std::uint32_t>(vs.size()), pairs).to_lists());
}

// Lists long enough to be read on the worker pool, several holds' rows at a
// time, read as one record at a time reads them; and edge lists whose ids rise
// (taken as they stand), fall or repeat (each edge once, first kept).
TEST_F(GraphStoreTest, LongListsReadAsRecordByRecord) {
  std::mt19937 rng(3);
  std::vector<VertexHandle> vs;
  for (int k = 0; k < 20000; ++k) vs.push_back(v(k % 101, k / 101, k % 7));
  std::uniform_int_distribution<std::size_t> pick(0, vs.size() - 1);
  std::vector<EdgeHandle> es;
  for (int k = 0; k < 70000; ++k) es.push_back(store.add_edge(vs[pick(rng)], vs[pick(rng)]));
  std::shuffle(vs.begin(), vs.end(), rng);
  const std::vector<Point3> points = GraphUtil::points_of(store, vs);
  for (std::size_t k = 0; k < vs.size(); ++k) {
    ASSERT_TRUE(testing::same(points[k], GraphUtil::point_of(store, vs[k]))) << k;
  }
  const std::vector<GraphUtil::EdgeEnds> ends = GraphUtil::ends_of(store, es);
  for (std::size_t k = 0; k < es.size(); ++k) {
    const GraphUtil::EdgeEnds e = GraphUtil::live_ends_of(store, es[k]);
    ASSERT_TRUE(ends[k].start == e.start && ends[k].end == e.end && testing::same(ends[k].a, e.a) &&
                testing::same(ends[k].b, e.b))
        << k;
  }
  // Each edge once, first kept: an edge of an older id was listed when made.
  std::vector<EdgeHandle> distinct;
  for (const EdgeHandle& e : es) {
    if (distinct.empty() || e.id > distinct.back().id) distinct.push_back(e);
  }
  EXPECT_EQ(GraphUtil::edge_list(store, graph({}, distinct).edges), distinct);
  std::vector<EdgeHandle> falling(distinct.rbegin(), distinct.rend());
  EXPECT_EQ(GraphUtil::edge_list(store, graph({}, falling).edges), falling);
  std::vector<EdgeHandle> repeated = distinct;
  repeated.insert(repeated.end(), distinct.begin(), distinct.begin() + 10);
  EXPECT_EQ(GraphUtil::edge_list(store, graph({}, repeated).edges), distinct);
}

TEST_F(GraphStoreTest, NearestVertexTakesTheFirstOfEquals) {
  const VertexHandle a = v(-1), b = v(1), far = v(100);
  EXPECT_EQ(GraphUtil::nearest_vertex(store, graph({a, b}, {}), v(0)), a);
  EXPECT_EQ(GraphUtil::nearest_vertex(store, graph({far}, {}), v(0)), far);
  EXPECT_EQ(GraphUtil::nearest_vertex(store, graph({}, {}), v(0)), std::nullopt);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(GraphUtil::nearest_vertex(store, graph({a}, {}), v(nan)), std::nullopt);
}

}  // namespace
}  // namespace quorvelid
