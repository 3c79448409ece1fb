#include "graph/graph_edit.h"

#include <utility>

#include "base/cancel.h"

namespace quorvelid::GraphUtil {

namespace {

Point3 point_of(const TopologyStore& store, VertexHandle v) {
  return store.vertices.read(v, [](const VertexRecord& r) { return Point3{r.x, r.y, r.z}; });
}

// One operand of a set operation: its graph vertex and edge lists with the
// coordinates, and the matchers that answer "has a counterpart here?".
struct Operand {
  GraphView view;
  std::vector<Point3> starts;  // edge start points, by edge position
  VertexMatcher start_matcher;

  Operand(const TopologyStore& store, GraphClusters graph, double tolerance)
      : view(GraphUtil::view(store, graph, tolerance, ViewParts::VerticesEdges)),
        starts(start_points(view.ends)),
        start_matcher(starts, tolerance) {}

  static std::vector<Point3> start_points(const std::vector<EdgeEnds>& ends) {
    std::vector<Point3> out(ends.size());
    for (std::size_t k = 0; k < ends.size(); ++k) out[k] = ends[k].a;
    return out;
  }

  [[nodiscard]] bool has_vertex_near(Point3 p) const { return view.match(p).has_value(); }

  // Some edge here coincides with e: its start near e's start and its end near
  // e's end, or its start near e's end and its end near e's start.
  [[nodiscard]] bool has_edge_like(const EdgeEnds& e) const {
    const double tol = view.tolerance();
    const std::vector<EdgeEnds>& ends = view.ends;
    return start_matcher.any_within(e.a,
                                    [&](std::uint32_t k) { return within(ends[k].b, e.b, tol); }) ||
           start_matcher.any_within(e.b,
                                    [&](std::uint32_t k) { return within(ends[k].b, e.a, tol); });
  }
};

// The vertices and edges of `from` whose counterpart test in `other` equals keep_matched.
std::pair<std::vector<VertexHandle>, std::vector<EdgeHandle>> filter(const Operand& from,
                                                                     const Operand& other,
                                                                     bool keep_matched) {
  std::pair<std::vector<VertexHandle>, std::vector<EdgeHandle>> out;
  CancelPoll poll(1024);
  for (std::size_t k = 0; k < from.view.vertices.size(); ++k) {
    poll.tick();
    if (other.has_vertex_near(from.view.points[k]) == keep_matched) {
      out.first.push_back(from.view.vertices[k]);
    }
  }
  for (std::size_t k = 0; k < from.view.edges.size(); ++k) {
    poll.tick();
    if (other.has_edge_like(from.view.ends[k]) == keep_matched) {
      out.second.push_back(from.view.edges[k]);
    }
  }
  return out;
}

// The graph of filter(graph1, graph2, keep_matched).
GraphClusters filtered(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                       double tolerance, bool keep_matched) {
  const Operand g1(store, graph1, tolerance);
  const Operand g2(store, graph2, tolerance);
  auto [vertices, edges] = filter(g1, g2, keep_matched);
  return create(store, vertices, edges);
}

GraphClusters unite_operands(TopologyStore& store, const Operand& g1, const Operand& g2) {
  auto [vertices, edges] = filter(g2, g1, false);
  std::vector<VertexHandle> v = g1.view.vertices;
  v.insert(v.end(), vertices.begin(), vertices.end());
  std::vector<EdgeHandle> e = g1.view.edges;
  e.insert(e.end(), edges.begin(), edges.end());
  return create(store, v, e);
}

}  // namespace

GraphClusters add_vertex(TopologyStore& store, GraphClusters graph, VertexHandle vertex) {
  std::vector<VertexHandle> vertices = vertex_list(store, graph.vertices);
  vertices.push_back(vertex);
  return create(store, vertices, edge_list(store, graph.edges));
}

GraphClusters add_edge(TopologyStore& store, GraphClusters graph, EdgeHandle edge) {
  const std::vector<VertexHandle> vertices = vertex_list(store, graph.vertices);
  std::vector<EdgeHandle> edges = edge_list(store, graph.edges);
  edges.push_back(edge);
  return create(store, vertices, edges);
}

GraphClusters remove_vertex(TopologyStore& store, GraphClusters graph, VertexHandle vertex,
                            double tolerance) {
  const Point3 target = point_of(store, vertex);
  const GraphView v = view(store, graph, tolerance, ViewParts::VerticesEdges);
  // Kept when d >= tolerance: unlike the matching rule, a NaN distance (or a NaN
  // tolerance) removes.
  const auto keep = [&](Point3 p) { return distance(p, target) >= tolerance; };
  std::vector<VertexHandle> vertices;
  for (std::size_t k = 0; k < v.vertices.size(); ++k) {
    if (keep(v.points[k])) vertices.push_back(v.vertices[k]);
  }
  std::vector<EdgeHandle> edges;
  for (std::size_t k = 0; k < v.edges.size(); ++k) {
    if (keep(v.ends[k].a) && keep(v.ends[k].b)) edges.push_back(v.edges[k]);
  }
  return create(store, vertices, edges);
}

GraphClusters remove_edge(TopologyStore& store, GraphClusters graph, EdgeHandle edge,
                          double tolerance) {
  const EdgeEnds e = ends_of(store, {edge}).front();
  const GraphView v = view(store, graph, tolerance, ViewParts::VerticesEdges);
  std::vector<EdgeHandle> edges;
  for (std::size_t k = 0; k < v.edges.size(); ++k) {
    if (!coincide(v.ends[k], e, tolerance)) edges.push_back(v.edges[k]);
  }
  return create(store, v.vertices, edges);
}

GraphClusters by_adjacency_matrix(TopologyStore& store,
                                  const std::vector<std::vector<std::int32_t>>& rows,
                                  const std::optional<std::vector<VertexHandle>>& vertices) {
  const std::size_t n = rows.size();
  std::vector<VertexHandle> v;
  if (n > 0) {
    if (vertices && vertices->size() == n) {
      v = *vertices;
    } else {
      store.vertices.reserve(n);
      v.reserve(n);
      CancelPoll poll;
      for (std::size_t i = 0; i < n; ++i) {
        poll.tick();
        v.push_back(
            store.add_vertex(static_cast<double>(i % 10), static_cast<double>(i / 10), 0.0));
      }
    }
  }
  std::vector<EdgeHandle> e;
  CancelPoll poll;
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<std::int32_t>& row = rows[i];
    for (std::size_t k = i + 1; k < n && k < row.size(); ++k) {
      poll.tick();
      if (row[k] != 0) e.push_back(store.add_edge(v[i], v[k]));
    }
  }
  return create(store, v, e);
}

GraphClusters unite(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                    double tolerance) {
  const Operand g1(store, graph1, tolerance);
  const Operand g2(store, graph2, tolerance);
  return unite_operands(store, g1, g2);
}

GraphClusters intersect(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                        double tolerance) {
  return filtered(store, graph1, graph2, tolerance, true);
}

GraphClusters difference(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                         double tolerance) {
  return filtered(store, graph1, graph2, tolerance, false);
}

GraphClusters symmetric_difference(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                                   double tolerance) {
  const GraphClusters d1 = difference(store, graph1, graph2, tolerance);
  const GraphClusters d2 = difference(store, graph2, graph1, tolerance);
  return unite(store, d1, d2, tolerance);
}

}  // namespace quorvelid::GraphUtil
