#include "graph/graph_queries.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "base/cancel.h"

namespace quorvelid::GraphUtil {

std::optional<std::uint32_t> nearest_point(const std::vector<Point3>& points, Point3 target) {
  double best = std::numeric_limits<double>::max();
  std::optional<std::uint32_t> result;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double d = distance(points[k], target);
    if (best > d) {
      best = d;
      result = static_cast<std::uint32_t>(k);
    }
  }
  return result;
}

bool any_coincides(const std::vector<EdgeEnds>& ends, const EdgeEnds& e, double tolerance) {
  return std::any_of(ends.begin(), ends.end(),
                     [&](const EdgeEnds& f) { return coincide(f, e, tolerance); });
}

std::vector<VertexHandle> adjacent_to(const GraphView& v, Point3 target, double tolerance) {
  std::vector<VertexHandle> out;
  CancelPoll poll(1024);
  const bool matched = v.end_match.size() == v.ends.size();
  for (std::size_t k = 0; k < v.ends.size(); ++k) {
    poll.tick();
    const EdgeEnds& e = v.ends[k];
    std::optional<std::uint32_t> other;
    if (within(e.a, target, tolerance)) {
      other = matched ? v.end_match[k] : v.match(e.b);
    } else if (within(e.b, target, tolerance)) {
      other = matched ? v.start_match[k] : v.match(e.a);
    }
    if (other) out.push_back(v.vertices[*other]);
  }
  return out;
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
