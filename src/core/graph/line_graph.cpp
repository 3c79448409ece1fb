#include "graph/line_graph.h"

#include <algorithm>

#include "base/cancel.h"
#include "graph/graph.h"

namespace quorvelid::GraphUtil {

std::vector<std::pair<std::uint32_t, std::uint32_t>> touching_edge_pairs(
    const std::vector<EdgeEnds>& ends, double tolerance) {
  // End 2i is the start of edge i, end 2i + 1 its end.
  std::vector<Point3> points(2 * ends.size());
  for (std::size_t i = 0; i < ends.size(); ++i) {
    points[2 * i] = ends[i].a;
    points[2 * i + 1] = ends[i].b;
  }
  const VertexMatcher matcher(points, tolerance);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  std::vector<std::uint32_t> later;
  CancelPoll poll(1024);
  for (std::size_t i = 0; i < ends.size(); ++i) {
    poll.tick();
    later.clear();
    // The distance is symmetric, so the matcher's "within tolerance of the
    // query" is the pairwise test either way round.
    const auto collect = [&](std::uint32_t k) {
      poll.tick();
      if (k / 2 > i) later.push_back(k / 2);
      return false;  // visit every end within tolerance
    };
    (void)matcher.any_within(ends[i].a, collect);
    (void)matcher.any_within(ends[i].b, collect);
    std::sort(later.begin(), later.end());
    later.erase(std::unique(later.begin(), later.end()), later.end());
    for (const std::uint32_t j : later) out.emplace_back(static_cast<std::uint32_t>(i), j);
  }
  return out;
}

NewGraph line_graph_of(const std::vector<EdgeEnds>& ends, double tolerance) {
  NewGraph g;
  g.pairs = touching_edge_pairs(ends, tolerance);
  g.points.reserve(ends.size());
  for (const EdgeEnds& e : ends) g.points.push_back((e.a + e.b) * 0.5);
  return g;
}

}  // namespace quorvelid::GraphUtil
