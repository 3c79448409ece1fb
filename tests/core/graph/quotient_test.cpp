// The quotient graph: new vertices at the part means (or at (label, 0, 0) for
// an empty part), one edge per joined pair of parts in the order found, empty
// graphs for degenerate partitions, and labels above the vertex count refused
// before anything is created.
#include "graph/quotient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "graph/from_topology.h"
#include "graph/topology_io.h"
#include "topology/store/store.h"

namespace quorvelid {
namespace {

class QuotientTest : public ::testing::Test {
 protected:
  TopologyStore store;

  // Vertices at x = 0, 1, ..., n - 1 (y as given) and edges between them.
  GraphClusters graph(const std::vector<Point3>& points,
                      const std::vector<std::pair<int, int>>& pairs) {
    std::vector<VertexHandle> vs;
    for (const Point3& p : points) vs.push_back(store.add_vertex(p.x, p.y, p.z));
    std::vector<EdgeHandle> es;
    for (const auto& [a, b] : pairs) es.push_back(store.add_edge(vs[a], vs[b]));
    return GraphUtil::create(store, vs, es);
  }
  std::vector<Point3> points(GraphClusters g) {
    return GraphUtil::points_of(store, GraphUtil::vertex_list(store, g.vertices));
  }
  // Each edge as the positions of its ends in the vertex list.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edge_ends(GraphClusters g) {
    const GraphUtil::GraphView v = GraphUtil::view(store, g, 0.001);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::size_t k = 0; k < v.edges.size(); ++k)
      out.emplace_back(*v.start_match[k], *v.end_match[k]);
    return out;
  }
};

bool same(const std::vector<Point3>& a, const std::vector<Point3>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].x != b[k].x || a[k].y != b[k].y || a[k].z != b[k].z) return false;
  }
  return true;
}

TEST_F(QuotientTest, PartsContractToTheirMeans) {
  // Two triangles joined by 2-3, plus a second edge 1-4 between the parts.
  const GraphClusters g = graph({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 3, 0}, {5, 0, 3}},
                                {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {2, 3}, {1, 4}});
  const GraphClusters q =
      GraphUtil::quotient(store, g, std::vector<std::uint64_t>{0, 0, 0, 1, 1, 1}, 0.001);
  EXPECT_TRUE(same(points(q), {{1, 0, 0}, {4, 1, 1}}));
  // One edge however many run between the parts; from the part of vertex 1.
  EXPECT_EQ(edge_ends(q), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}}));
}

TEST_F(QuotientTest, EmptyPartsSitOnTheXAxisAndOwnLabelsCopyTheGraph) {
  const GraphClusters g = graph({{0, 5, 0}, {1, 5, 0}}, {{0, 1}, {1, 0}});
  // Label 2 equals the vertex count: allowed; label 1 has no member.
  const GraphClusters q = GraphUtil::quotient(store, g, std::vector<std::uint64_t>{0, 2}, 0.001);
  EXPECT_TRUE(same(points(q), {{0, 5, 0}, {1, 0, 0}, {1, 5, 0}}));
  EXPECT_EQ(edge_ends(q), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 2}}));
  // Each vertex its own label: a copy, the parallel edges giving one edge.
  const GraphClusters own = GraphUtil::quotient(store, g, std::vector<std::uint64_t>{1, 0}, 0.001);
  EXPECT_TRUE(same(points(own), {{1, 5, 0}, {0, 5, 0}}));
  EXPECT_EQ(edge_ends(own), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0}}));
}

TEST_F(QuotientTest, DegeneratePartitionsGiveAnEmptyGraph) {
  const GraphClusters g = graph({{0, 0, 0}, {1, 0, 0}}, {{0, 1}});
  const GraphClusters empty = graph({}, {});
  for (const auto& [graph_of, partition] :
       std::vector<std::pair<GraphClusters, std::vector<std::uint64_t>>>{
           {g, {0}}, {g, {0, 0, 0}}, {empty, {}}, {empty, {UINT64_MAX}}}) {
    const GraphClusters q = GraphUtil::quotient(store, graph_of, partition, 0.001);
    EXPECT_EQ(GraphUtil::member_count(store, q.vertices), 0u);
    EXPECT_EQ(GraphUtil::member_count(store, q.edges), 0u);
  }
}

TEST_F(QuotientTest, LabelsAboveTheVertexCountAreRefusedBeforeCreating) {
  const GraphClusters g = graph({{0, 0, 0}, {1, 0, 0}}, {{0, 1}});
  const auto rows = store.stats();
  for (const std::uint64_t label : {std::uint64_t{3}, std::uint64_t{1} << 40, UINT64_MAX}) {
    try {
      (void)GraphUtil::quotient(store, g, std::vector<std::uint64_t>{0, label}, 0.001);
      ADD_FAILURE() << label;
    } catch (const DomainError& e) {
      EXPECT_EQ(std::string(e.what()), GraphUtil::quotient_label_message(label, 2));
    }
    EXPECT_EQ(store.stats(), rows);
  }
  EXPECT_EQ(
      GraphUtil::quotient_label_message(3, 2),
      "Graph.Quotient - Error: partition label 3 is beyond the number of graph vertices (2).");
}

}  // namespace
}  // namespace quorvelid
