// Graph edits whose new clusters share their predecessors' member lists,
// against a plain model that copies every list: random edits from random
// earlier graphs (so lists branch), on vertices that coincide within the
// tolerance, from clusters with repeats; each graph's members, graph lists
// and cluster navigation as the model says, also after a rolled-back edit
// and a clear. The removals answer through grids handed down each chain of
// edits; the model applies the removal rules to every member, so a grid that
// missed or invented a candidate shows, for tolerances the grids hold and
// for those left to the scan, and with points the cells cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "graph/from_topology.h"
#include "graph/graph.h"
#include "graph/topology_io.h"
#include "topology/cluster/cluster.h"
#include "topology/edge/edge.h"
#include "topology/store/store.h"

namespace quorvelid {
namespace {

using Plain = std::vector<TopologyHandle>;

struct ModelGraph {
  GraphClusters g;
  Plain vertex_members;  // as stored, repeats included
  Plain edge_members;
};

template <class H>
Plain first_seen(const std::vector<H>& list) {
  Plain out;
  for (const H& h : list) {
    const TopologyHandle t(h);
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  }
  return out;
}

class GraphEditSharingTest : public ::testing::Test {
 protected:
  TopologyStore store;
  std::mt19937_64 rng{46};
  std::vector<VertexHandle> pool;
  std::vector<EdgeHandle> edge_pool;
  double tolerance = 0.3;

  // odd: also points the cells cannot hold (NaN, infinite, far out), alone
  // and as edge ends.
  void make_pool(bool odd = false) {
    // Positions on a coarse grid, some repeated exactly and some within the
    // tolerance of another, so removals take several entries at once.
    for (int i = 0; i < 60; ++i) {
      const double x = static_cast<double>(rng() % 8);
      const double y = static_cast<double>(rng() % 4) + (rng() % 3 == 0 ? 0.1 : 0.0);
      pool.push_back(store.add_vertex(x, y, 0.0));
    }
    if (odd) {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      const double inf = std::numeric_limits<double>::infinity();
      for (const Point3 p : {Point3{nan, 0, 0}, Point3{0, nan, 1}, Point3{inf, 0, 0},
                             Point3{-inf, 2, 0}, Point3{1e300, 0, 0}, Point3{3, 1e300, 0}}) {
        pool.push_back(store.add_vertex(p.x, p.y, p.z));
      }
    }
    for (int i = 0; i < 120; ++i) {
      const VertexHandle a = pool[rng() % pool.size()], b = pool[rng() % pool.size()];
      edge_pool.push_back(i % 2 == 0 ? store.add_edge_no_share(a, b) : store.add_edge(a, b));
    }
  }

  Point3 at(VertexHandle v) const { return GraphUtil::point_of(store, v); }
  bool near(Point3 p, Point3 q) const { return tolerance > GraphUtil::distance(p, q); }
  bool away(Point3 p, Point3 q) const { return GraphUtil::distance(p, q) >= tolerance; }

  // One edit, applied to the store and to the model.
  ModelGraph edit(const ModelGraph& m) { return edit(m, rng); }
  ModelGraph edit(const ModelGraph& m, std::mt19937_64& r) {
    const Plain vs = first_seen(m.vertex_members), es = first_seen(m.edge_members);
    ModelGraph out{{}, vs, es};
    switch (r() % 4) {
      case 0: {
        const VertexHandle v = pool[r() % pool.size()];
        out.vertex_members.push_back(v);
        out.g = GraphUtil::add_vertex(store, m.g, v);
        break;
      }
      case 1: {
        // A fresh edge (a new id) or one the graph may hold already.
        const EdgeHandle e = r() % 2 == 0 ? store.add_edge_no_share(pool[0], pool[1])
                                          : edge_pool[r() % edge_pool.size()];
        out.edge_members.push_back(e);
        out.g = GraphUtil::add_edge(store, m.g, e);
        break;
      }
      case 2: {
        const VertexHandle v = pool[r() % pool.size()];
        const Point3 t = at(v);
        std::erase_if(out.vertex_members,
                      [&](TopologyHandle h) { return !away(at(h.as<TopologyKind::Vertex>()), t); });
        std::erase_if(out.edge_members, [&](TopologyHandle h) {
          const auto [s, e] = Edge::vertices(store, h.as<TopologyKind::Edge>());
          return !(away(at(s), t) && away(at(e), t));
        });
        out.g = GraphUtil::remove_vertex(store, m.g, v, tolerance);
        break;
      }
      default: {
        const EdgeHandle e = edge_pool[r() % edge_pool.size()];
        const auto [a, b] = Edge::vertices(store, e);
        std::erase_if(out.edge_members, [&](TopologyHandle h) {
          const auto [s, t] = Edge::vertices(store, h.as<TopologyKind::Edge>());
          return (near(at(s), at(a)) && near(at(t), at(b))) ||
                 (near(at(s), at(b)) && near(at(t), at(a)));
        });
        out.g = GraphUtil::remove_edge(store, m.g, e, tolerance);
        break;
      }
    }
    return out;
  }

  void expect_matches(const ModelGraph& m) {
    EXPECT_EQ(Cluster::members(store, m.g.vertices), m.vertex_members);
    EXPECT_EQ(Cluster::members(store, m.g.edges), m.edge_members);
    EXPECT_EQ(first_seen(GraphUtil::vertex_list(store, m.g.vertices)),
              first_seen(m.vertex_members));
    EXPECT_EQ(first_seen(GraphUtil::edge_list(store, m.g.edges)), first_seen(m.edge_members));
    // Navigation: the edge cluster's vertices are its edges' ends, first seen.
    std::vector<VertexHandle> ends;
    for (const TopologyHandle& h : m.edge_members) {
      const auto [s, e] = Edge::vertices(store, h.as<TopologyKind::Edge>());
      ends.push_back(s);
      ends.push_back(e);
    }
    EXPECT_EQ(first_seen(Cluster::vertices(store, m.g.edges)), first_seen(ends));
    EXPECT_EQ(first_seen(Cluster::vertices(store, m.g.vertices)), first_seen(m.vertex_members));
    EXPECT_EQ(Cluster::highest_dimension(store, m.g.edges),
              m.edge_members.empty() ? std::nullopt : std::optional<int>(1));
  }

  ModelGraph start() {
    // A start with repeats in both clusters.
    std::vector<VertexHandle> vs;
    std::vector<EdgeHandle> es;
    for (int i = 0; i < 40; ++i) vs.push_back(pool[rng() % pool.size()]);
    for (int i = 0; i < 40; ++i) es.push_back(edge_pool[rng() % edge_pool.size()]);
    return {GraphUtil::create(store, vs, es), Plain(vs.begin(), vs.end()),
            Plain(es.begin(), es.end())};
  }
};

TEST_F(GraphEditSharingTest, RandomBranchingEditsMatchThePlainModel) {
  make_pool();
  std::vector<ModelGraph> graphs{start()};
  for (int step = 0; step < 1500; ++step) {
    const std::size_t from = step % 3 == 0 ? rng() % graphs.size() : graphs.size() - 1;
    graphs.push_back(edit(graphs[from]));
  }
  for (const ModelGraph& m : graphs) expect_matches(m);
}

TEST_F(GraphEditSharingTest, LongAppendChainsMatchThePlainModel) {
  make_pool();
  // Appends past several trie levels from one graph, then a branch from the
  // middle of the chain (its leaf's next slot already claimed).
  ModelGraph g{GraphUtil::create(store, std::vector<VertexHandle>{}, {}), {}, {}};
  std::vector<ModelGraph> chain{g};
  for (int i = 0; i < 2100; ++i) {
    const EdgeHandle e = store.add_edge_no_share(pool[i % 60], pool[(i + 1) % 60]);
    ModelGraph next{GraphUtil::add_edge(store, chain.back().g, e), {}, chain.back().edge_members};
    next.edge_members.push_back(e);
    chain.push_back(next);
  }
  const ModelGraph& mid = chain[1040];
  ModelGraph branch{GraphUtil::add_edge(store, mid.g, edge_pool[0]), {}, mid.edge_members};
  branch.edge_members.push_back(edge_pool[0]);
  for (std::size_t k :
       {std::size_t{0}, std::size_t{1}, std::size_t{32}, std::size_t{33}, std::size_t{1040},
        std::size_t{1041}, std::size_t{1056}, chain.size() - 1}) {
    expect_matches(chain[k]);
  }
  expect_matches(branch);
}

TEST_F(GraphEditSharingTest, RolledBackEditsLeaveTheStoreAndLaterEditsAsBefore) {
  make_pool();
  std::vector<ModelGraph> graphs{start()};
  for (int step = 0; step < 200; ++step) {
    const ModelGraph& from = graphs[rng() % graphs.size()];
    const auto rows = store.stats();
    {
      // An edit taken back: the rows go; a slot it claimed in a shared leaf
      // stays unused, and the next edit from the same list copies the leaf.
      StoreRollback guard(store);
      (void)edit(from);
    }
    EXPECT_EQ(store.stats(), rows);
    graphs.push_back(edit(from));
  }
  for (const ModelGraph& m : graphs) expect_matches(m);
}

TEST_F(GraphEditSharingTest, ClearDropsSharedListsAndNewGraphsStartAfresh) {
  make_pool();
  ModelGraph g = start();
  for (int step = 0; step < 300; ++step) g = edit(g);
  store.clear();
  EXPECT_THROW((void)Cluster::members(store, g.g.edges), StaleHandleError);
  EXPECT_THROW((void)GraphUtil::add_edge(store, g.g, EdgeHandle{}), StaleHandleError);
  pool.clear();
  edge_pool.clear();
  make_pool();
  ModelGraph fresh = start();
  for (int step = 0; step < 300; ++step) fresh = edit(fresh);
  expect_matches(fresh);
}

// Chains of edits from one graph on several threads at once: one thread
// claims the grids the graph's lists hold, the others scan and make their
// own; every graph answers as the model says.
TEST_F(GraphEditSharingTest, ConcurrentChainsFromOneGraphMatchThePlainModel) {
  make_pool();
  ModelGraph base = start();
  for (int step = 0; step < 6; ++step) base = edit(base);  // grids made along the way
  constexpr int kThreads = 6;
  std::vector<std::vector<ModelGraph>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937_64 own(100 + t);
      ModelGraph m = base;
      for (int step = 0; step < 60; ++step) {
        m = edit(m, own);
        made[t].push_back(m);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::vector<ModelGraph>& chain : made) {
    for (const ModelGraph& m : chain) expect_matches(m);
  }
  expect_matches(base);
}

// Chains of edits (most from the latest graph, some from an earlier one) at
// tolerances the grids hold, and at those only the scan answers (0, NaN, too
// large, too small), with points the cells cannot hold in the pool.
class GraphEditRulesTest : public GraphEditSharingTest,
                           public ::testing::WithParamInterface<double> {};

TEST_P(GraphEditRulesTest, ChainsOfEditsMatchThePlainModel) {
  tolerance = GetParam();
  make_pool(true);
  std::vector<ModelGraph> graphs{start()};
  for (int step = 0; step < 800; ++step) {
    const std::size_t from = step % 5 == 0 ? rng() % graphs.size() : graphs.size() - 1;
    graphs.push_back(edit(graphs[from]));
    if (step % 50 == 0) expect_matches(graphs.back());
  }
  for (const ModelGraph& m : graphs) expect_matches(m);
}

INSTANTIATE_TEST_SUITE_P(Tolerances, GraphEditRulesTest,
                         ::testing::Values(0.3, 0.05, 2.5, 0.0, -1.0,
                                           std::numeric_limits<double>::quiet_NaN(), 1e200,
                                           1e-200));

}  // namespace
}  // namespace quorvelid
