/*
 * Implements the store-free graph core: a linear first-within scan, the grid-backed VertexMatcher,
 * and compact adjacency lists. The matcher's constructor decides once whether to build the grid.
 * Queries fall back to first_within_linear whenever the grid cannot be used, so both paths return
 * the same lowest position. Adjacency counts degrees, prefix-sums them into offsets, then fills
 * entries in pair order.
 */
#include "graph/graph.h"

#include <algorithm>

#include "base/cancel.h"
#include "base/tolerances.h"
#include "base/vec3.h"

namespace quorvelid::GraphUtil {

std::optional<std::uint32_t> first_within_linear(std::span<const Point3> points, Point3 query,
                                                 double tolerance) {
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (within(points[k], query, tolerance)) return static_cast<std::uint32_t>(k);
  }
  return std::nullopt;
}

std::optional<VertexMatcher::CellBox> VertexMatcher::cells_around(Point3 q) const noexcept {
  return PointGrid::cells_around(q, cell_, tol::kMaxCellCoordinate);
}

VertexMatcher::VertexMatcher(std::span<const Point3> points, double tolerance)
    : points_(points), tolerance_(tolerance) {
  // The negated range test also rejects a NaN tolerance, leaving indexed_ false so every query
  // scans linearly.
  if (!(tolerance >= tol::kMinIndexedTolerance && tolerance <= tol::kMaxIndexedTolerance)) return;
  // For example, tolerance 0.001 gives cells 0.002 wide.
  cell_ = 2.0 * tolerance;
  // The cell of each finite point (p / h from the origin, as cells_around
  // reads them); a finite point beyond the exact range of the cells sends
  // every query to the linear scan.
  std::vector<std::pair<CellKey, std::uint32_t>> keyed;
  keyed.reserve(points.size());
  CancelPoll poll;
  for (std::size_t k = 0; k < points.size(); ++k) {
    poll.tick();
    const Point3 p = points[k];
    if (!finite(p)) continue;
    if (!(std::fabs(p.x / cell_) < tol::kMaxCellCoordinate &&
          std::fabs(p.y / cell_) < tol::kMaxCellCoordinate &&
          std::fabs(p.z / cell_) < tol::kMaxCellCoordinate)) {
      // Returning before grid_ is assigned leaves indexed_ false, so a single out-of-range point
      // sends every query to the linear scan.
      return;
    }
    keyed.emplace_back(PointGrid::cell_of(p, {0.0, 0.0, 0.0}, cell_),
                       static_cast<std::uint32_t>(k));
  }
  grid_ = PointGrid::Grid(keyed);
  indexed_ = true;
}

std::optional<std::uint32_t> VertexMatcher::first_within(Point3 query) const {
  if (!indexed_) return first_within_linear(points_, query, tolerance_);
  if (!finite(query)) return std::nullopt;  // its distances are all NaN or infinite
  const std::optional<CellBox> box = cells_around(query);
  if (!box) return first_within_linear(points_, query, tolerance_);
  const std::span<const Point3> points = points_;
  std::uint32_t best = UINT32_MAX;
  grid_.for_each_cell(box->lo, box->hi, [&](std::span<const std::uint32_t> cell) {
    for (const std::uint32_t k : cell) {
      // best carries across cells, so later cells only look at positions below the lowest match
      // found so far.
      if (k >= best) break;  // ascending: nothing earlier remains in this cell
      if (within(points[k], query, tolerance_)) {
        best = k;
        break;
      }
    }
  });
  if (best == UINT32_MAX) return std::nullopt;
  return best;
}

Adjacency::Adjacency(std::uint32_t n,
                     const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs)
    : offsets_(static_cast<std::size_t>(n) + 1, 0), entries_(2 * pairs.size()) {
  for (const auto& [i, j] : pairs) {
    // Counts land at i + 1 so the prefix sum below makes offsets_[v] the start of v's list. For n
    // = 3 and pairs (0,1),(1,2), counts [0,1,2,1] become offsets [0,1,3,4].
    ++offsets_[i + 1];
    ++offsets_[j + 1];
  }
  for (std::size_t v = 0; v < n; ++v) offsets_[v + 1] += offsets_[v];
  // Filling in edge order keeps each list in the order of its edges.
  std::vector<std::size_t> fill(offsets_.begin(), offsets_.end() - 1);
  for (const auto& [i, j] : pairs) {
    entries_[fill[i]++] = j;
    entries_[fill[j]++] = i;
  }
}

std::vector<std::vector<std::uint32_t>> Adjacency::to_lists() const {
  std::vector<std::vector<std::uint32_t>> lists(vertex_count());
  for (std::uint32_t v = 0; v < vertex_count(); ++v) {
    const auto nb = neighbours(v);
    lists[v].assign(nb.begin(), nb.end());
  }
  return lists;
}

}  // namespace quorvelid::GraphUtil
