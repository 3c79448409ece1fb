// Store growth of the graphs that make new entities: the new vertices in graph
// vertex order, then the new edges in graph edge order, then the vertex
// cluster and the edge cluster, each taking the next id. Creation order
// decides ids, so these pin the order down for every creating operation.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graph/dual_graph.h"
#include "graph/graph_edit.h"
#include "graph/layout.h"
#include "graph/line_graph.h"
#include "graph/quotient.h"
#include "graph/topology_io.h"
#include "support/solids.h"
#include "topology/shell/shell.h"

namespace quorvelid {
namespace {

class GraphCreationTest : public testing::SolidFixture {
 protected:
  // An id drawn now: every later entity has a larger one.
  TopologyId marker() { return store.add_vertex(0, 0, 0).id; }

  // The graph took ids marker + 1, marker + 2, ... in creation order, and the
  // tables grew by its new vertices and edges (plus the marker's vertex).
  void expect_created_after(TopologyId mark, GraphClusters g, std::size_t vertex_rows,
                            std::size_t edge_rows, std::size_t new_vertices,
                            std::size_t new_edges) {
    const std::vector<VertexHandle> vs = GraphUtil::vertex_list(store, g.vertices);
    const std::vector<EdgeHandle> es = GraphUtil::edge_list(store, g.edges);
    ASSERT_EQ(vs.size(), new_vertices);
    ASSERT_EQ(es.size(), new_edges);
    TopologyId next = mark + 1;
    for (const VertexHandle& v : vs) EXPECT_EQ(v.id, next++);
    for (const EdgeHandle& e : es) EXPECT_EQ(e.id, next++);
    EXPECT_EQ(g.vertices.id, next++);
    EXPECT_EQ(g.edges.id, next++);
    EXPECT_EQ(store.vertices.size(), vertex_rows + new_vertices);
    EXPECT_EQ(store.edges.size(), edge_rows + new_edges);
  }

  // f() after a marker, checked as above.
  template <class F>
  void check(F&& f, std::size_t new_vertices, std::size_t new_edges) {
    const TopologyId mark = marker();
    const std::size_t vertex_rows = store.vertices.size();
    const std::size_t edge_rows = store.edges.size();
    const GraphClusters g = f();
    expect_created_after(mark, g, vertex_rows, edge_rows, new_vertices, new_edges);
  }

  // The 2 x 2 grid graph, square 0-1-3-2, its own vertices.
  GraphClusters square() {
    const std::vector<VertexHandle> v{store.add_vertex(0, 0, 0), store.add_vertex(1, 0, 0),
                                      store.add_vertex(0, 1, 0), store.add_vertex(1, 1, 0)};
    return GraphUtil::create(store, v,
                             {store.add_edge(v[0], v[1]), store.add_edge(v[1], v[3]),
                              store.add_edge(v[3], v[2]), store.add_edge(v[2], v[0])});
  }
};

TEST_F(GraphCreationTest, DualGraphOfAShell) {
  const ShellHandle shell = Shell::by_faces(store, Cell::faces(store, unit_box()));
  check([&] { return GraphUtil::by_topology(store, shell, true, 0.0001); }, 6, 12);
}

TEST_F(GraphCreationTest, LayoutsLineGraphAndQuotient) {
  const GraphClusters g = square();
  for (const GraphUtil::LayoutShape shape :
       {GraphUtil::LayoutShape::Spring2d, GraphUtil::LayoutShape::Circle,
        GraphUtil::LayoutShape::Tree}) {
    GraphUtil::LayoutOptions options;
    options.shape = shape;
    check([&] { return GraphUtil::reshape(store, g, options); }, 4, 4);
  }
  check([&] { return GraphUtil::line_graph(store, g, 0.001); }, 4, 4);
  const std::vector<std::uint64_t> parts{0, 0, 1, 1};
  check([&] { return GraphUtil::quotient(store, g, parts, 0.001); }, 2, 1);
}

TEST_F(GraphCreationTest, AdjacencyMatrixOnNewVertices) {
  const std::vector<std::vector<std::int32_t>> rows{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  check([&] { return GraphUtil::by_adjacency_matrix(store, rows, std::nullopt); }, 3, 3);
}

}  // namespace
}  // namespace quorvelid
