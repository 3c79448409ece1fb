#include "graph/graph.h"

#include <algorithm>

#include "base/cancel.h"
#include "base/hash.h"

namespace quorvelid::GraphUtil {

namespace {

// The grid argument needs squares of differences near the tolerance to stay
// normal (no underflow) and twice the tolerance to stay finite.
constexpr double kMinIndexedTolerance = 1e-150;
constexpr double kMaxIndexedTolerance = 1e150;
// |x / cell| below this keeps floor(x / cell) exact to 2^-13 of a cell.
constexpr double kMaxCellCoordinate = 1099511627776.0;  // 2^40

bool finite(Point3 p) noexcept {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

std::optional<std::uint32_t> first_within_linear(std::span<const Point3> points, Point3 query,
                                                 double tolerance) {
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (within(points[k], query, tolerance)) return static_cast<std::uint32_t>(k);
  }
  return std::nullopt;
}

std::size_t VertexMatcher::CellKeyHash::operator()(const CellKey& k) const noexcept {
  std::uint64_t h = mix64(static_cast<std::uint64_t>(k.x));
  h = mix64(h ^ static_cast<std::uint64_t>(k.y));
  return mix64(h ^ static_cast<std::uint64_t>(k.z));
}

std::optional<VertexMatcher::CellKey> VertexMatcher::cell_of(Point3 p) const noexcept {
  const double cx = p.x / cell_;
  const double cy = p.y / cell_;
  const double cz = p.z / cell_;
  // Also false for NaN and infinities.
  if (!(std::fabs(cx) < kMaxCellCoordinate && std::fabs(cy) < kMaxCellCoordinate &&
        std::fabs(cz) < kMaxCellCoordinate)) {
    return std::nullopt;
  }
  return CellKey{static_cast<std::int64_t>(std::floor(cx)),
                 static_cast<std::int64_t>(std::floor(cy)),
                 static_cast<std::int64_t>(std::floor(cz))};
}

std::optional<VertexMatcher::CellBox> VertexMatcher::cells_around(Point3 q) const noexcept {
  // The margin covers the rounding of q / h and of the half-cell steps.
  constexpr double kReach = 0.5 + 0.0009765625;  // 0.5 + 2^-10
  const double u[3] = {q.x / cell_, q.y / cell_, q.z / cell_};
  std::int64_t lo[3];
  std::int64_t hi[3];
  for (int a = 0; a < 3; ++a) {
    if (!(std::fabs(u[a]) < kMaxCellCoordinate)) return std::nullopt;
    lo[a] = static_cast<std::int64_t>(std::floor(u[a] - kReach));
    hi[a] = static_cast<std::int64_t>(std::floor(u[a] + kReach));
  }
  return CellBox{{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
}

VertexMatcher::VertexMatcher(std::span<const Point3> points, double tolerance)
    : points_(points), tolerance_(tolerance) {
  if (!(tolerance >= kMinIndexedTolerance && tolerance <= kMaxIndexedTolerance)) return;
  cell_ = 2.0 * tolerance;
  const std::size_t n = points.size();
  // Cell of each point (kNone: left out); a finite point beyond the exact range
  // of the cells sends every query to the linear scan.
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> cell_of_point(n, kNone);
  std::vector<std::uint32_t> counts;
  CancelPoll poll;
  for (std::size_t k = 0; k < n; ++k) {
    poll.tick();
    const Point3 p = points[k];
    if (!finite(p)) continue;
    const std::optional<CellKey> key = cell_of(p);
    if (!key) {
      cells_.clear();
      return;
    }
    auto [it, inserted] = cells_.try_emplace(*key, static_cast<std::uint32_t>(counts.size()));
    if (inserted) counts.push_back(0);
    cell_of_point[k] = it->second;
    ++counts[it->second];
  }
  cell_start_.assign(counts.size() + 1, 0);
  for (std::size_t c = 0; c < counts.size(); ++c) cell_start_[c + 1] = cell_start_[c] + counts[c];
  cell_points_.resize(cell_start_.back());
  std::vector<std::uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (std::size_t k = 0; k < n; ++k) {
    if (cell_of_point[k] != kNone)
      cell_points_[fill[cell_of_point[k]]++] = static_cast<std::uint32_t>(k);
  }
  indexed_ = true;
}

std::span<const std::uint32_t> VertexMatcher::cell_points(const CellKey& key) const {
  const auto it = cells_.find(key);
  if (it == cells_.end()) return {};
  return {cell_points_.data() + cell_start_[it->second],
          cell_points_.data() + cell_start_[it->second + 1]};
}

std::optional<std::uint32_t> VertexMatcher::first_within(Point3 query) const {
  if (!indexed_) return first_within_linear(points_, query, tolerance_);
  if (!finite(query)) return std::nullopt;  // its distances are all NaN or infinite
  const std::optional<CellBox> box = cells_around(query);
  if (!box) return first_within_linear(points_, query, tolerance_);
  const std::span<const Point3> points = points_;
  std::uint32_t best = UINT32_MAX;
  for_each_cell(*box, [&](std::span<const std::uint32_t> cell) {
    for (const std::uint32_t k : cell) {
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
