// Editing and combining graphs, on views: each function chooses the vertex and
// edge lists of a new graph from existing entities (the gateway, topology_io,
// makes it on two new clusters). Only the adjacency-matrix graph asks for new
// vertices and edges. Removal and the set operations work by position, with the
// strict tolerance rule, not by entity identity.
#pragma once

#include <cstdint>
#include <vector>

#include "graph/edge_matcher.h"
#include "graph/graph.h"
#include "graph/view.h"

namespace quorvelid::GraphUtil {

// The removal rules. A graph vertex goes when its distance d to the target
// fails d >= tolerance: unlike the matching rule, a NaN distance (or a NaN
// tolerance) removes. A graph edge goes when either end goes so.
[[nodiscard]] inline bool vertex_goes(Point3 p, Point3 target, double tolerance) noexcept {
  return !(distance(p, target) >= tolerance);
}
[[nodiscard]] inline bool edge_goes(Point3 a, Point3 b, Point3 target, double tolerance) noexcept {
  return vertex_goes(a, target, tolerance) || vertex_goes(b, target, tolerance);
}

// The positions an edit keeps, in order. The removals read coordinates only:
// no matcher and no adjacency is built for them.
using Kept = std::vector<std::uint32_t>;
// The graph vertices at a distance d >= tolerance from the target (a NaN
// distance removes).
[[nodiscard]] Kept vertices_away(const std::vector<Point3>& points, Point3 target,
                                 double tolerance);
// The graph edges with both ends at a distance d >= tolerance from the target.
[[nodiscard]] Kept edges_away(const std::vector<EdgeEnds>& ends, Point3 target, double tolerance);
// The graph edges that do not coincide with the edge e, either direction.
[[nodiscard]] Kept edges_unlike(const std::vector<EdgeEnds>& ends, const EdgeEnds& e,
                                double tolerance);

// The pairs (i, k) above the diagonal with a non-zero entry, row by row (n =
// number of rows; entries at n or beyond, the diagonal and below are ignored; a
// short row counts as 0).
[[nodiscard]] std::vector<IndexPair> matrix_pairs(
    const std::vector<std::vector<std::int32_t>>& rows);
// The positions of n new matrix vertices: (i mod 10, i div 10, 0).
[[nodiscard]] std::vector<Point3> matrix_points(std::size_t n);

// One operand of a set operation: its view (vertex and edge sides) and the
// matchers that answer "has a counterpart here?". A vertex has a counterpart in
// an operand when some vertex of it lies within tolerance; an edge when some
// edge of it coincides with it.
class SetOperand {
 public:
  explicit SetOperand(GraphView view);
  SetOperand(SetOperand&&) noexcept = default;

  [[nodiscard]] const GraphView& view() const noexcept { return view_; }
  [[nodiscard]] bool has_vertex_near(Point3 p) const { return view_.match(p).has_value(); }
  // Some edge here has its start near e's start and its end near e's end, or
  // its start near e's end and its end near e's start (EdgeMatcher: about
  // constant cost per query, also when many edges share an end).
  [[nodiscard]] bool has_edge_like(const EdgeEnds& e) const { return edge_matcher_.any_like(e); }

 private:
  GraphView view_;
  EdgeMatcher edge_matcher_;  // borrows view_.ends
};

// The vertices and edges of `from` whose counterpart test in `other` equals
// keep_matched, in the orders of from's lists (filtered independently: an edge
// may stay while its ends go).
[[nodiscard]] Members filter(const SetOperand& from, const SetOperand& other, bool keep_matched);
// All of g1, then the vertices and edges of g2 without a counterpart in g1
// (tested against g1 only).
[[nodiscard]] Members unite(const SetOperand& g1, const SetOperand& g2);

}  // namespace quorvelid::GraphUtil
