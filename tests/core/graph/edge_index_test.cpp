// The edge index of a view (ends grouped by graph vertex, loose ends apart)
// answers adjacency and coincidence exactly as the scans of the edge list do,
// tolerance cases included: ends a fraction of a tolerance apart, points near
// two vertices, ends that are no graph vertex, hubs past the few-ends walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "graph/from_topology.h"
#include "graph/graph_queries.h"
#include "topology/store/store.h"

namespace quorvelid {
namespace {

using GraphUtil::EdgeEnds;
using GraphUtil::GraphView;

// Lattice coordinates half a millimetre apart, some shifted by 2e-4 (within
// 0.0006 of two lattice points at once). n < 0: -n vertices make the edges,
// but the graph has none (every end is loose). Without loose_ends every edge
// joins two graph vertices.
GraphClusters lattice_graph(TopologyStore& store, std::uint64_t seed, int n, int m,
                            bool loose_ends = true) {
  const bool loose_only = n < 0;
  n = std::abs(n);
  std::mt19937_64 rng(seed);
  const auto coord = [&] {
    return static_cast<double>(rng() % 6) * 0.5e-3 + (rng() % 4 == 0 ? 2e-4 : 0.0);
  };
  std::vector<VertexHandle> vs;
  for (int k = 0; k < n; ++k) vs.push_back(store.add_vertex(coord(), coord(), 0.0));
  std::vector<EdgeHandle> es;
  for (int k = 0; k < m; ++k) {
    VertexHandle a = vs[rng() % vs.size()];
    VertexHandle b = vs[rng() % vs.size()];
    if (rng() % 6 == 0 && loose_ends) a = store.add_vertex(coord(), coord(), 0.0);
    if (rng() % 9 == 0) b = a;  // a loop
    es.push_back(store.add_edge_no_share(a, b));
  }
  for (int k = 0; k < n / 4; ++k) vs.push_back(vs[rng() % vs.size()]);
  es.push_back(es.front());
  if (loose_only) vs.clear();
  return GraphUtil::create(store, vs, es);
}

// The scan adjacent_to replaces: every edge tested in graph edge order.
std::vector<VertexHandle> adjacent_by_scan(const GraphView& v, Point3 target, double tolerance) {
  std::vector<VertexHandle> out;
  for (std::size_t k = 0; k < v.ends.size(); ++k) {
    const EdgeEnds& e = v.ends[k];
    std::optional<std::uint32_t> other;
    if (GraphUtil::within(e.a, target, tolerance)) {
      other = v.end_match[k];
    } else if (GraphUtil::within(e.b, target, tolerance)) {
      other = v.start_match[k];
    }
    if (other) out.push_back(v.vertices[*other]);
  }
  return out;
}

// (seed, vertices, edges): sparse, dense, few vertices with hundreds of edges
// (hubs of more than 64 ends), one vertex, and no graph vertex at all.
class EdgeIndexAgrees : public ::testing::TestWithParam<std::tuple<std::uint64_t, int, int>> {};

TEST_P(EdgeIndexAgrees, WithTheScansOfTheEdgeList) {
  const auto [seed, n, m] = GetParam();
  TopologyStore store;
  const GraphClusters g = lattice_graph(store, seed, n, m);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double tolerance : {0.001, 0.0006, 0.0002, 0.00025, 0.0, -1.0, 1e-200, nan}) {
    const GraphView v = GraphUtil::view(store, g, tolerance);
    std::vector<Point3> targets(v.points);
    for (const EdgeEnds& e : v.ends) targets.push_back(e.a);
    targets.push_back({1e-4, 2.5e-4, 0.0});
    targets.push_back({nan, 0.0, 0.0});
    for (const Point3 t : targets) {
      ASSERT_EQ(GraphUtil::adjacent_to(v, t, tolerance), adjacent_by_scan(v, t, tolerance))
          << "tolerance " << tolerance;
    }
    // A graph vertex named as the target (alone at its place or not).
    for (std::size_t k = 0; k < v.vertices.size(); ++k) {
      ASSERT_EQ(GraphUtil::adjacent_to(v, v.points[k], tolerance, v.vertices[k]),
                adjacent_by_scan(v, v.points[k], tolerance))
          << "tolerance " << tolerance;
    }
    std::vector<EdgeEnds> queries(v.ends);
    for (const EdgeEnds& e : v.ends) queries.push_back({e.end, e.start, e.b, e.a});
    for (std::size_t k = 0; k + 1 < v.ends.size(); k += 3) {
      queries.push_back({v.ends[k].start, v.ends[k + 1].end, v.ends[k].a, v.ends[k + 1].b});
    }
    for (const EdgeEnds& e : queries) {
      ASSERT_EQ(GraphUtil::any_coincides(v, e, tolerance),
                GraphUtil::any_coincides(v.ends, e, tolerance))
          << "tolerance " << tolerance;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Graphs, EdgeIndexAgrees,
                         ::testing::Values(std::make_tuple(1, 60, 80), std::make_tuple(2, 30, 200),
                                           std::make_tuple(3, 4, 300), std::make_tuple(4, 1, 150),
                                           std::make_tuple(5, -20, 40)));

// The walk of a graph vertex's own ends answers as the scan wherever it
// answers: only for a vertex alone at its place, with the view's tolerance,
// once the index is built, and up to kMemberWalk ends (the hubs of 2 vertices
// and 600 edges have more). The degree of a graph vertex's match answers as
// the matcher and the adjacency do.
class MemberWalk : public ::testing::TestWithParam<std::tuple<std::uint64_t, int, int>> {};

TEST_P(MemberWalk, AnswersAsTheScan) {
  const auto [seed, n, m] = GetParam();
  TopologyStore store;
  const GraphClusters g = lattice_graph(store, seed, n, m, false);
  const GraphClusters loose = lattice_graph(store, seed, n, m, true);
  const VertexHandle outsider = store.add_vertex(0.0, 0.0, 0.0);
  const std::vector<VertexHandle> untouched{outsider};
  std::size_t answered_any = 0;
  for (const double tolerance : {0.001, 0.0006, 0.0002, 0.0, 1e-200}) {
    const GraphView v = GraphUtil::view(store, g, tolerance);
    std::vector<VertexHandle> out = untouched;
    ASSERT_FALSE(GraphUtil::adjacent_to_member(v, v.vertices.front(), tolerance, out));
    (void)GraphUtil::edge_index(v);
    std::size_t answered = 0;
    for (std::size_t k = 0; k < v.vertices.size(); ++k) {
      out = untouched;
      const Point3 p = v.points[k];
      if (GraphUtil::adjacent_to_member(v, v.vertices[k], tolerance, out)) {
        ASSERT_EQ(out, adjacent_by_scan(v, p, tolerance)) << "tolerance " << tolerance;
        ++answered;
      } else {
        ASSERT_EQ(out, untouched);
      }
    }
    // Without a grid (tolerance 0, 1e-200) no vertex is known to be alone.
    if (!(tolerance > 1e-150)) {
      EXPECT_EQ(answered, 0u) << "tolerance " << tolerance;
    }
    answered_any += answered;
    out = untouched;
    EXPECT_FALSE(GraphUtil::adjacent_to_member(v, outsider, tolerance, out));
    EXPECT_FALSE(GraphUtil::adjacent_to_member(v, v.vertices.front(), tolerance * 2, out));
    // A view with loose ends is left to the general search.
    const GraphView w = GraphUtil::view(store, loose, tolerance);
    EXPECT_FALSE(GraphUtil::member_degree(w, w.vertices.front()));
    (void)GraphUtil::edge_index(w);
    for (const VertexHandle& vertex : w.vertices) {
      EXPECT_FALSE(GraphUtil::adjacent_to_member(w, vertex, tolerance, out));
    }
    EXPECT_EQ(out, untouched);
    // The degree of a member's match, loose ends or not, wherever the grid
    // kept the match: as the matcher and the adjacency give it.
    for (const GraphView* view : {&v, &w}) {
      for (std::size_t k = 0; k < view->vertices.size(); ++k) {
        const std::optional<std::size_t> d = GraphUtil::member_degree(*view, view->vertices[k]);
        ASSERT_EQ(d.has_value(), tolerance > 1e-150) << "tolerance " << tolerance;
        const std::optional<std::uint32_t> i = view->match(view->points[k]);
        if (d) {
          ASSERT_EQ(*d, i ? view->adjacency.degree(*i) : 0) << "tolerance " << tolerance;
        }
      }
      EXPECT_FALSE(GraphUtil::member_degree(*view, outsider));
    }
  }
  EXPECT_EQ(answered_any > 0, n != 2);  // hubs of 600 ends on 2 vertices: never walked
}

INSTANTIATE_TEST_SUITE_P(Graphs, MemberWalk,
                         ::testing::Values(std::make_tuple(1, 60, 80), std::make_tuple(2, 30, 200),
                                           std::make_tuple(3, 4, 300), std::make_tuple(6, 2, 600)));

// A tolerance other than the view's is answered by the scans, not the index
// built for the view's.
TEST(EdgeIndex, OtherToleranceThanTheViewsScans) {
  TopologyStore store;
  const GraphClusters g = lattice_graph(store, 7, 40, 90);
  const GraphView v = GraphUtil::view(store, g, 0.0002);
  for (const EdgeEnds& e : v.ends) {
    EXPECT_EQ(GraphUtil::any_coincides(v, e, 0.001), GraphUtil::any_coincides(v.ends, e, 0.001));
  }
}

}  // namespace
}  // namespace quorvelid
