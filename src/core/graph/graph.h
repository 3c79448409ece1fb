// The graph core on plain data, with no store: the distance and tolerance rule
// of every graph method, the vertex matcher (first graph vertex within
// tolerance, through a grid index) and the compact adjacency lists that every
// analysis walks. from_topology builds these from a graph's two clusters once
// per call; nothing here is cached between calls.
//
// Notation: n graph vertices, numbered by their position in the graph vertex
// list (the graph vertex index); m graph edges in graph edge list order.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/vec3.h"
#include "geometry/point_grid.h"

namespace quorvelid::GraphUtil {

// Distance from a query to a candidate: sqrt((dx * dx + dy * dy) + dz * dz),
// d = candidate - query. NaN when a coordinate is NaN.
[[nodiscard]] inline double distance(Point3 candidate, Point3 query) noexcept {
  const double dx = candidate.x - query.x;
  const double dy = candidate.y - query.y;
  const double dz = candidate.z - query.z;
  return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

// The tolerance every graph method matches with unless the caller gives one.
inline constexpr double kDefaultTolerance = 0.001;

// The graph tolerance rule: tolerance > distance, strictly. A distance equal to
// the tolerance, a NaN on either side and any tolerance <= 0 (or NaN) never match.
[[nodiscard]] inline bool within(Point3 candidate, Point3 query, double tolerance) noexcept {
  return tolerance > distance(candidate, query);
}

// Position of the first point within tolerance of the query, by a linear scan
// in list order; nullopt when there is none. The reference the matcher agrees with.
[[nodiscard]] std::optional<std::uint32_t> first_within_linear(std::span<const Point3> points,
                                                               Point3 query, double tolerance);

// Answers "first point of the list within tolerance of q" exactly as the
// linear scan does, through a uniform grid of cell size h = 2 * tolerance.
// Along each axis, with u = q / h, only the cells floor(u - 0.5 - 2^-10) to
// floor(u + 0.5 + 2^-10) are read (two, rarely three): cell coordinates are
// exact to 2^-13 for |x / h| < 2^40, so a point in any other cell differs from
// q by more than tolerance * (1 + 2^-12) along that axis, its computed distance
// is at least the tolerance, and the scan would reject it too. Each cell lists
// its points in list order, so the first match of a cell is its lowest
// position; the answer is the lowest over the cells read.
//
// Where that argument does not hold the matcher scans linearly: a tolerance
// that is not a positive finite number between 1e-150 and 1e150 (squares of
// smaller differences underflow, which could let a far point through), a point
// or a query beyond the exact range of the cells. Points with a non-finite
// coordinate never match a finite tolerance and are left out of the grid.
// Build cost O(n log n); a query reads 8 cells in general. The points are borrowed
// (a moved vector keeps its buffer).
class VertexMatcher {
 public:
  VertexMatcher(std::span<const Point3> points, double tolerance);

  [[nodiscard]] std::optional<std::uint32_t> first_within(Point3 query) const;
  // Calls pred(k) for the points k within tolerance of the query, in no fixed
  // order, until it returns true; whether one did.
  template <class Pred>
  [[nodiscard]] bool any_within(Point3 query, Pred&& pred) const;
  [[nodiscard]] double tolerance() const noexcept { return tolerance_; }
  // Whether queries go through the grid (false: linear scans).
  [[nodiscard]] bool indexed() const noexcept { return indexed_; }

 private:
  using CellKey = PointGrid::CellKey;
  // The lowest and highest cell that can hold a point within tolerance of q;
  // nullopt when q is beyond the exact range of the cells.
  using CellBox = PointGrid::CellBox;
  [[nodiscard]] std::optional<CellBox> cells_around(Point3 q) const noexcept;

  std::span<const Point3> points_;
  double tolerance_;
  double cell_ = 0.0;
  bool indexed_ = false;
  // The points of each cell, ascending positions.
  PointGrid::Grid grid_;
};

template <class Pred>
bool VertexMatcher::any_within(Point3 query, Pred&& pred) const {
  const auto test = [&](std::uint32_t k) {
    return within(points_[k], query, tolerance_) && pred(k);
  };
  std::optional<CellBox> box;
  if (indexed_) {
    if (!(std::isfinite(query.x) && std::isfinite(query.y) && std::isfinite(query.z))) {
      return false;
    }
    box = cells_around(query);
  }
  if (!box) {
    for (std::size_t k = 0; k < points_.size(); ++k) {
      if (test(static_cast<std::uint32_t>(k))) return true;
    }
    return false;
  }
  return grid_.for_each_cell(box->lo, box->hi, [&](std::span<const std::uint32_t> cell) {
    for (const std::uint32_t k : cell) {
      if (test(k)) return true;
    }
    return false;
  });
}

// The compact adjacency lists: for graph vertex v the neighbour indices in the
// order of the edges that produced them, parallel edges repeating a neighbour.
// Symmetric: j occurs in list i as often as i occurs in list j.
class Adjacency {
 public:
  Adjacency() : offsets_(1, 0) {}
  // pairs[k] = (i, j), i != j, both < n, in graph edge order: j goes to list i,
  // then i to list j.
  Adjacency(std::uint32_t n, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);

  [[nodiscard]] std::uint32_t vertex_count() const noexcept {
    return static_cast<std::uint32_t>(offsets_.size() - 1);
  }
  [[nodiscard]] std::span<const std::uint32_t> neighbours(std::uint32_t v) const noexcept {
    return {entries_.data() + offsets_[v], entries_.data() + offsets_[v + 1]};
  }
  // The length of v's list: each joining edge once.
  [[nodiscard]] std::size_t degree(std::uint32_t v) const noexcept {
    return offsets_[v + 1] - offsets_[v];
  }
  // Total number of entries (twice the number of joining edges).
  [[nodiscard]] std::size_t entry_count() const noexcept { return entries_.size(); }
  // The lists as separate vectors.
  [[nodiscard]] std::vector<std::vector<std::uint32_t>> to_lists() const;

 private:
  std::vector<std::size_t> offsets_;  // n + 1 entries
  std::vector<std::uint32_t> entries_;
};

}  // namespace quorvelid::GraphUtil
