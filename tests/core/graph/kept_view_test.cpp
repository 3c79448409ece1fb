// The views kept between calls: the same as a fresh reading, read afresh once
// the store's revision moves, bounded, and safe to ask for from many threads.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "graph/from_topology.h"
#include "topology/store/store.h"

namespace quorvelid {
namespace {

using GraphUtil::GraphView;

// A random graph on a coarse lattice (coincident vertices, ends a tolerance
// apart, loose ends off the graph, repeated members).
GraphClusters random_graph(TopologyStore& store, std::uint64_t seed, int n, int m) {
  std::mt19937_64 rng(seed);
  // Coordinates lie on 12 steps of 0.0005. Neighbours one step apart (0.0005) are within both
  // 0.001 and 0.0006. Diagonal neighbours (about 0.000707) are within 0.001 only.
  const auto coord = [&] { return static_cast<double>(rng() % 12) * 0.5e-3; };
  std::vector<VertexHandle> vs;
  for (int k = 0; k < n; ++k) vs.push_back(store.add_vertex(coord(), coord(), 0.0));
  std::vector<EdgeHandle> es;
  for (int k = 0; k < m; ++k) {
    VertexHandle a = vs[rng() % vs.size()];
    const VertexHandle b = vs[rng() % vs.size()];
    // One start in five is replaced by a vertex that is not in vs, offset by 2e-4, so it can be
    // matched only by tolerance.
    if (rng() % 5 == 0) a = store.add_vertex(coord() + 2e-4, coord(), 0.0);
    // An edge whose two ends are the same handle is skipped.
    if (!(a == b)) es.push_back(store.add_edge_no_share(a, b));
  }
  // Appends n / 5 repeats of handles already listed.
  for (int k = 0; k < n / 5; ++k) vs.push_back(vs[rng() % vs.size()]);
  return GraphUtil::create(store, vs, es);
}

std::vector<std::vector<std::uint32_t>> lists(const GraphView& v) { return v.adjacency.to_lists(); }

// start_match and end_match must agree. match is compared by applying each view's own matcher to
// its k-th point.
void expect_same(const GraphView& kept, const GraphView& fresh) {
  EXPECT_EQ(kept.vertices, fresh.vertices);
  EXPECT_EQ(kept.edges, fresh.edges);
  EXPECT_EQ(kept.start_match, fresh.start_match);
  EXPECT_EQ(kept.end_match, fresh.end_match);
  EXPECT_EQ(lists(kept), lists(fresh));
  ASSERT_EQ(kept.points.size(), fresh.points.size());
  for (std::size_t k = 0; k < kept.points.size(); ++k) {
    EXPECT_EQ(kept.match(kept.points[k]), fresh.match(fresh.points[k]));
  }
}

class KeptView : public ::testing::Test {
 protected:
  // Kept views are shared across calls and outlive the fixture's store, so they are cleared before
  // and after each test.
  void SetUp() override { GraphUtil::forget_views(); }
  void TearDown() override { GraphUtil::forget_views(); }
  TopologyStore store;
};

TEST_F(KeptView, AnswersAsAFreshReadingAndIsKept) {
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    const GraphClusters g = random_graph(store, seed, 80, 160);
    // Tolerances 0 and -1, where nothing matches, must also be kept and answer like a fresh
    // reading.
    for (const double tolerance : {0.001, 0.0006, 0.0, -1.0}) {
      const std::shared_ptr<const GraphView> kept = GraphUtil::kept_view(store, g, tolerance);
      expect_same(*kept, GraphUtil::view(store, g, tolerance));
      EXPECT_EQ(GraphUtil::kept_view(store, g, tolerance), kept);  // the same object
    }
  }
}

TEST_F(KeptView, ReadAfreshOnceTheRevisionMoves) {
  const GraphClusters g = random_graph(store, 3, 40, 60);
  const std::shared_ptr<const GraphView> first = GraphUtil::kept_view(store, g, 0.001);
  // Once the revision moves, the next request builds a new object, even though its answers equal
  // the old one's.
  store.note_rewrite();  // as a merge rewriting edge ends does
  const std::shared_ptr<const GraphView> second = GraphUtil::kept_view(store, g, 0.001);
  EXPECT_NE(second, first);
  expect_same(*second, *first);
  EXPECT_EQ(GraphUtil::kept_view_count(), 1u);  // the older one was dropped

  store.clear();
  EXPECT_FALSE(store.contains(g.vertices));
  // New graphs on the reused rows: their own answers, never the old view's.
  const GraphClusters h = random_graph(store, 4, 40, 60);
  // h's vertex cluster reuses g's row index, so a view found by that index alone would give g's
  // stale answers. The test requires a new object equal to a fresh view of h.
  EXPECT_EQ(h.vertices.index, g.vertices.index);
  const std::shared_ptr<const GraphView> fresh = GraphUtil::kept_view(store, h, 0.001);
  EXPECT_NE(fresh, second);
  expect_same(*fresh, GraphUtil::view(store, h, 0.001));
  EXPECT_EQ(GraphUtil::kept_view_count(), 1u);

  GraphUtil::forget_views();
  EXPECT_EQ(GraphUtil::kept_view_count(), 0u);
}

TEST_F(KeptView, KeepsAtMostTheBoundNewestFirst) {
  std::vector<GraphClusters> graphs;
  // kKeptViews + 3 graphs are each asked for once, so the first three kept views must have been
  // dropped.
  for (std::size_t k = 0; k < GraphUtil::kKeptViews + 3; ++k) {
    graphs.push_back(random_graph(store, k, 10, 10));
    (void)GraphUtil::kept_view(store, graphs.back(), 0.001);
  }
  EXPECT_EQ(GraphUtil::kept_view_count(), GraphUtil::kKeptViews);
  // The newest is still kept, the oldest was dropped.
  const auto newest = GraphUtil::kept_view(store, graphs.back(), 0.001);
  EXPECT_EQ(GraphUtil::kept_view(store, graphs.back(), 0.001), newest);
  const auto oldest = GraphUtil::kept_view(store, graphs.front(), 0.001);
  expect_same(*oldest, GraphUtil::view(store, graphs.front(), 0.001));
  // Rebuilding the oldest graph's view drops another view, so the count stays at the bound.
  EXPECT_EQ(GraphUtil::kept_view_count(), GraphUtil::kKeptViews);
}

TEST_F(KeptView, ManyThreadsGetTheSameAnswers) {
  std::vector<GraphClusters> graphs;
  std::vector<std::vector<std::vector<std::uint32_t>>> expected;
  for (std::uint64_t k = 0; k < 12; ++k) {
    graphs.push_back(random_graph(store, 100 + k, 50, 90));
    // The expected lists come from uncached views before any thread starts.
    expected.push_back(lists(GraphUtil::view(store, graphs.back(), 0.001)));
  }
  // Each thread counts only in its own slot, so the threads never write the same counter.
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        // With 12 graphs, k = (round * 7 + t) % 12 reaches every graph. The rewrites every 50
        // rounds force rebuilds while other threads are reading.
        const std::size_t k = static_cast<std::size_t>(round * 7 + t) % graphs.size();
        if (lists(*GraphUtil::kept_view(store, graphs[k], 0.001)) != expected[k]) ++wrong[t];
        if (round % 50 == 0) store.note_rewrite();
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  EXPECT_LE(GraphUtil::kept_view_count(), GraphUtil::kKeptViews);
}

}  // namespace
}  // namespace quorvelid
