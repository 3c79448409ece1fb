/*
 * Builds a new graph's member lists from existing views. filter and unite pick vertices and edges
 * by whether a counterpart exists at the same position in another SetOperand. The kept_positions
 * helpers return the indices that survive the removal rules. The matrix functions turn
 * adjacency-matrix rows into edge pairs and grid positions. Each long loop ticks a CancelPoll.
 */
#include "graph/graph_edit.h"

#include <utility>

#include "base/cancel.h"

namespace quorvelid::GraphUtil {

// edge_matcher_ is built from view_.ends after view_ is moved in. This relies on view_ being
// declared first, so the matcher borrows the member and not the moved-from parameter.
SetOperand::SetOperand(GraphView view)
    : view_(std::move(view)), edge_matcher_(view_.ends, view_.tolerance()) {}

Members filter(const SetOperand& from, const SetOperand& other, bool keep_matched) {
  Members out;
  const GraphView& v = from.view();
  CancelPoll poll(1024);
  for (std::size_t k = 0; k < v.vertices.size(); ++k) {
    poll.tick();
    if (other.has_vertex_near(v.points[k]) == keep_matched) out.vertices.push_back(v.vertices[k]);
  }
  for (std::size_t k = 0; k < v.edges.size(); ++k) {
    poll.tick();
    if (other.has_edge_like(v.ends[k]) == keep_matched) out.edges.push_back(v.edges[k]);
  }
  return out;
}

Members unite(const SetOperand& g1, const SetOperand& g2) {
  // Returns g2's members that have no counterpart in g1. For example, g1 {A, B} and g2 {B', C},
  // with B' near B, unite to {A, B, C}.
  Members added = filter(g2, g1, false);
  Members out{g1.view().vertices, g1.view().edges};
  out.vertices.insert(out.vertices.end(), added.vertices.begin(), added.vertices.end());
  out.edges.insert(out.edges.end(), added.edges.begin(), added.edges.end());
  return out;
}

namespace {

template <class T, class Keep>
Kept kept_positions(const std::vector<T>& items, Keep&& keep) {
  Kept out;
  CancelPoll poll(1024);
  for (std::size_t k = 0; k < items.size(); ++k) {
    poll.tick();
    if (keep(items[k])) out.push_back(static_cast<std::uint32_t>(k));
  }
  return out;
}

}  // namespace

Kept vertices_away(const std::vector<Point3>& points, Point3 target, double tolerance) {
  return kept_positions(points, [&](Point3 p) { return !vertex_goes(p, target, tolerance); });
}

Kept edges_away(const std::vector<EdgeEnds>& ends, Point3 target, double tolerance) {
  return kept_positions(ends,
                        [&](const EdgeEnds& e) { return !edge_goes(e.a, e.b, target, tolerance); });
}

Kept edges_unlike(const std::vector<EdgeEnds>& ends, const EdgeEnds& e, double tolerance) {
  return kept_positions(ends, [&](const EdgeEnds& x) { return !coincide(x, e, tolerance); });
}

std::vector<IndexPair> matrix_pairs(const std::vector<std::vector<std::int32_t>>& rows) {
  const std::size_t n = rows.size();
  std::vector<IndexPair> out;
  CancelPoll poll;
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<std::int32_t>& row = rows[i];
    // Starting at i + 1 skips the diagonal and the lower half. For example, rows
    // {{0,1,1},{1,0},{1,0,0}} give (0,1) and (0,2), and row 1 stops at its own size.
    for (std::size_t k = i + 1; k < n && k < row.size(); ++k) {
      poll.tick();
      if (row[k] != 0)
        out.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(k));
    }
  }
  return out;
}

std::vector<Point3> matrix_points(std::size_t n) {
  std::vector<Point3> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Ten points per row, so i = 23 lands at (3, 2, 0).
    out[i] = {static_cast<double>(i % 10), static_cast<double>(i / 10), 0.0};
  }
  return out;
}

}  // namespace quorvelid::GraphUtil
