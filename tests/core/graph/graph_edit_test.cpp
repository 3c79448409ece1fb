// Graph editing, adjacency-matrix construction and set operations: lists and
// orders of the new graphs, and the operands left as they were.
#include "graph/graph_edit.h"

#include <gtest/gtest.h>

#include <vector>

#include "graph/from_topology.h"
#include "graph/topology_io.h"
#include "topology/store/store.h"

namespace quorvelid {
namespace {

// Each test gets its own empty TopologyStore. The helpers read a graph's vertex and edge clusters
// back as lists through GraphUtil, which drops repeated members.
class GraphEditTest : public ::testing::Test {
 protected:
  TopologyStore store;
  // With y left at 0, v(x) puts every point on the x axis, so each distance in these tests is a
  // plain difference of x values.
  VertexHandle v(double x, double y = 0.0) { return store.add_vertex(x, y, 0.0); }
  std::vector<VertexHandle> vertices(GraphClusters g) {
    return GraphUtil::vertex_list(store, g.vertices);
  }
  std::vector<EdgeHandle> edges(GraphClusters g) { return GraphUtil::edge_list(store, g.edges); }

  // g1: path a-b-c on x = 0, 1, 2. g2: its own vertices at x = 1, 2, 3 with the
  // edges c-b (reversed) and c-d.
  struct Pair {
    GraphClusters g1, g2;
    std::vector<VertexHandle> v1, v2;
    std::vector<EdgeHandle> e1, e2;
  };
  // g2's vertices are new handles, but those at x = 1 and 2 sit on g1's b and c, so they are
  // counterparts under tolerance 0.001. The reversed edge e2[0] (c-b) still matches e1[1] (b-c),
  // as the intersection check shows.
  Pair two_graphs() {
    Pair p;
    p.v1 = {v(0), v(1), v(2)};
    p.e1 = {store.add_edge(p.v1[0], p.v1[1]), store.add_edge(p.v1[1], p.v1[2])};
    p.v2 = {v(1), v(2), v(3)};
    p.e2 = {store.add_edge(p.v2[1], p.v2[0]), store.add_edge(p.v2[1], p.v2[2])};
    p.g1 = GraphUtil::create(store, p.v1, p.e1);
    p.g2 = GraphUtil::create(store, p.v2, p.e2);
    return p;
  }
};

TEST_F(GraphEditTest, SetOperationsKeepListOrdersAndCreateNothingButClusters) {
  const Pair p = two_graphs();
  const auto rows = store.stats();
  const GraphClusters u = GraphUtil::unite(store, p.g1, p.g2, 0.001);
  // The union keeps g1's lists in order and appends only g2's members with no counterpart: d
  // (v2[2]) and the edge c-d (e2[1]).
  EXPECT_EQ(vertices(u), (std::vector<VertexHandle>{p.v1[0], p.v1[1], p.v1[2], p.v2[2]}));
  EXPECT_EQ(edges(u), (std::vector<EdgeHandle>{p.e1[0], p.e1[1], p.e2[1]}));
  const GraphClusters i = GraphUtil::intersect(store, p.g1, p.g2, 0.001);
  EXPECT_EQ(vertices(i), (std::vector<VertexHandle>{p.v1[1], p.v1[2]}));
  EXPECT_EQ(edges(i), (std::vector<EdgeHandle>{p.e1[1]}));
  const GraphClusters d = GraphUtil::difference(store, p.g1, p.g2, 0.001);
  EXPECT_EQ(vertices(d), (std::vector<VertexHandle>{p.v1[0]}));
  EXPECT_EQ(edges(d), (std::vector<EdgeHandle>{p.e1[0]}));  // kept though b went
  const GraphClusters x = GraphUtil::symmetric_difference(store, p.g1, p.g2, 0.001);
  EXPECT_EQ(vertices(x), (std::vector<VertexHandle>{p.v1[0], p.v2[2]}));
  EXPECT_EQ(edges(x), (std::vector<EdgeHandle>{p.e1[0], p.e2[1]}));
  auto after = store.stats();
  // The set operations may add only clusters, exactly 2 * (3 + 3) = 12 of them. Every other kind's
  // row count must stay as before, so no vertex or edge is copied.
  after[static_cast<int>(TopologyKind::Cluster)] -= 2 * (3 + 3);
  EXPECT_EQ(after, rows);
  // Neither operand is changed by the four operations.
  EXPECT_EQ(vertices(p.g1), p.v1);
  EXPECT_EQ(edges(p.g2), p.e2);
}

// Matching is strict, so tolerance 0 matches nothing. The union therefore holds all six vertices,
// the intersection is empty, and the difference keeps every edge of g1.
TEST_F(GraphEditTest, ToleranceZeroGivesNoCounterparts) {
  const Pair p = two_graphs();
  EXPECT_EQ(vertices(GraphUtil::unite(store, p.g1, p.g2, 0.0)).size(), 6u);
  EXPECT_TRUE(vertices(GraphUtil::intersect(store, p.g1, p.g2, 0.0)).empty());
  EXPECT_EQ(edges(GraphUtil::difference(store, p.g1, p.g2, 0.0)), p.e1);
}

// a (x = 0) and a2 (x = 0.0004) are each 0.0002 from b, inside 0.001. Both have b as their
// counterpart, so matching is not one-to-one.
TEST_F(GraphEditTest, TwoVerticesNearOneCounterpartAreBothKeptOrBothRemoved) {
  const VertexHandle a = v(0), a2 = v(0.0004), b = v(0.0002);
  const GraphClusters g1 = GraphUtil::create(store, {a, a2}, {});
  const GraphClusters g2 = GraphUtil::create(store, {b}, {});
  EXPECT_EQ(vertices(GraphUtil::intersect(store, g1, g2, 0.001)),
            (std::vector<VertexHandle>{a, a2}));
  EXPECT_TRUE(vertices(GraphUtil::difference(store, g1, g2, 0.001)).empty());
}

TEST_F(GraphEditTest, EditingStartsFromTheDeduplicatedLists) {
  const VertexHandle a = v(0), b = v(1), c = v(5);
  const EdgeHandle ab = store.add_edge(a, b);
  // The lists {a, b, a} and {ab, ab} are read as {a, b} and {ab} before any edit.
  const GraphClusters g = GraphUtil::create(store, {a, b, a}, {ab, ab});
  const GraphClusters added = GraphUtil::add_edge(store, g, ab);
  EXPECT_EQ(GraphUtil::member_count(store, added.vertices), 2u);
  EXPECT_EQ(edges(added).size(), 1u);
  // Adding ab again gives the edge cluster a second member, but the edge list still shows it once.
  EXPECT_EQ(GraphUtil::member_count(store, added.edges), 2u);
  EXPECT_EQ(vertices(GraphUtil::add_vertex(store, g, c)), (std::vector<VertexHandle>{a, b, c}));
  // v(0.0005) lies within 0.001 of a only. a is removed, and so is ab, which ends at a. Compare
  // the set difference, which keeps an edge whose end went.
  const GraphClusters removed = GraphUtil::remove_vertex(store, g, v(0.0005), 0.001);
  EXPECT_EQ(vertices(removed), (std::vector<VertexHandle>{b}));
  EXPECT_TRUE(edges(removed).empty());
  // A new edge with its own vertices, reversed (1 to 0), still removes ab, because the edge is
  // matched by its end positions within the tolerance.
  EXPECT_TRUE(
      edges(GraphUtil::remove_edge(store, g, store.add_edge_no_share(v(1), v(0)), 0.001)).empty());
}

TEST_F(GraphEditTest, AdjacencyMatrixReadsAboveTheDiagonalOnly) {
  // The rows give three vertices. Entry (0,1) = 5 and entry (0,2) = -1 make edges, so a negative
  // value counts. Row 1 is too short to hold (1,2). Entries below the diagonal, such as the 7, are
  // ignored, and row 2's column 3 names no vertex.
  const GraphClusters g =
      GraphUtil::by_adjacency_matrix(store, {{0, 5, -1}, {7, 0}, {1, 1, 0, 1}}, std::nullopt);
  const std::vector<VertexHandle> vs = vertices(g);
  ASSERT_EQ(vs.size(), 3u);
  const std::vector<EdgeHandle> es = edges(g);
  ASSERT_EQ(es.size(), 2u);
  const auto ends = GraphUtil::ends_of(store, es);
  EXPECT_EQ(ends[0].start, vs[0]);
  EXPECT_EQ(ends[0].end, vs[1]);
  EXPECT_EQ(ends[1].end, vs[2]);
  EXPECT_EQ(ends[1].b.x, 2.0);
}

}  // namespace
}  // namespace quorvelid
