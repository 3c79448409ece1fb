#include "graph/graph_queries.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "base/cancel.h"

namespace quorvelid::GraphUtil {

namespace {

Point3 point_of(const TopologyStore& store, VertexHandle v) {
  return store.vertices.read(v, [](const VertexRecord& r) { return Point3{r.x, r.y, r.z}; });
}

}  // namespace

std::optional<VertexHandle> nearest_vertex(const TopologyStore& store, GraphClusters graph,
                                           VertexHandle target) {
  const Point3 t = point_of(store, target);
  const std::vector<VertexHandle> vertices = vertex_list(store, graph.vertices);
  const std::vector<Point3> points = points_of(store, vertices);
  double best = std::numeric_limits<double>::max();
  std::optional<VertexHandle> result;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double d = distance(points[k], t);
    if (best > d) {
      best = d;
      result = vertices[k];
    }
  }
  return result;
}

bool contains_vertex(const TopologyStore& store, GraphClusters graph, VertexHandle vertex,
                     double tolerance) {
  const Point3 q = point_of(store, vertex);
  const std::vector<Point3> points = points_of(store, vertex_list(store, graph.vertices));
  return first_within_linear(points, q, tolerance).has_value();
}

bool contains_edge(const TopologyStore& store, GraphClusters graph, EdgeHandle edge,
                   double tolerance) {
  const EdgeEnds e = ends_of(store, {edge}).front();
  const std::vector<EdgeEnds> ends = ends_of(store, edge_list(store, graph.edges));
  return std::any_of(ends.begin(), ends.end(),
                     [&](const EdgeEnds& f) { return coincide(f, e, tolerance); });
}

std::vector<VertexHandle> adjacent_vertices(const TopologyStore& store, GraphClusters graph,
                                            VertexHandle vertex, double tolerance) {
  const Point3 target = point_of(store, vertex);
  const GraphView v = view(store, graph, tolerance, ViewParts::VerticesEdges);
  std::vector<VertexHandle> out;
  CancelPoll poll(1024);
  for (const EdgeEnds& e : v.ends) {
    poll.tick();
    std::optional<std::uint32_t> other;
    if (within(e.a, target, tolerance)) {
      other = v.match(e.b);
    } else if (within(e.b, target, tolerance)) {
      other = v.match(e.a);
    }
    if (other) out.push_back(v.vertices[*other]);
  }
  return out;
}

std::size_t vertex_degree(const TopologyStore& store, GraphClusters graph, VertexHandle vertex,
                          double tolerance) {
  const GraphView v = view(store, graph, tolerance);
  const std::optional<std::uint32_t> k = v.match(store, vertex);
  return k ? v.adjacency.degree(*k) : 0;
}

std::vector<std::size_t> degree_sequence(const Adjacency& adjacency) {
  std::vector<std::size_t> out(adjacency.vertex_count());
  for (std::uint32_t v = 0; v < adjacency.vertex_count(); ++v) out[v] = adjacency.degree(v);
  std::sort(out.begin(), out.end(), std::greater<>());
  return out;
}

std::size_t maximum_degree(const Adjacency& adjacency) {
  std::size_t best = 0;
  for (std::uint32_t v = 0; v < adjacency.vertex_count(); ++v) {
    best = std::max(best, adjacency.degree(v));
  }
  return best;
}

std::size_t minimum_degree(const Adjacency& adjacency) {
  if (adjacency.vertex_count() == 0) return 0;
  std::size_t best = adjacency.degree(0);
  for (std::uint32_t v = 1; v < adjacency.vertex_count(); ++v) {
    best = std::min(best, adjacency.degree(v));
  }
  return best;
}

std::vector<std::uint32_t> isolated(const Adjacency& adjacency) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t v = 0; v < adjacency.vertex_count(); ++v) {
    if (adjacency.degree(v) == 0) out.push_back(v);
  }
  return out;
}

std::vector<std::vector<std::uint8_t>> adjacency_matrix(const Adjacency& adjacency) {
  const std::uint32_t n = adjacency.vertex_count();
  std::vector<std::vector<std::uint8_t>> out(n);
  CancelPoll poll(64);
  for (std::uint32_t i = 0; i < n; ++i) {
    poll.tick();
    out[i].assign(n, 0);
    for (const std::uint32_t j : adjacency.neighbours(i)) out[i][j] = 1;
  }
  return out;
}

double density(std::size_t vertex_members, std::size_t edge_members) noexcept {
  const std::uint64_t n = vertex_members;
  if (n < 2) return 0.0;
  const std::uint64_t pairs = n * (n - 1) / 2;
  return static_cast<double>(edge_members) / static_cast<double>(pairs);
}

bool is_complete(std::size_t vertex_members, std::size_t edge_members) noexcept {
  const std::uint64_t n = vertex_members;
  if (n < 2) return true;
  return edge_members == n * (n - 1) / 2;
}

}  // namespace quorvelid::GraphUtil
