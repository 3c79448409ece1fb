/*
 * Turns coordinates into saturated cell indices and buckets point indices by cell. Grid's
 * constructor sorts the pairs by key, stores each cell's key and member offset, then hashes the
 * keys into a power-of-two table; number_of probes that table, and cell and members slice members_
 * by the offsets.
 */
#include "geometry/point_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace quorvelid::PointGrid {

namespace {

// Far from both ends of std::int64_t, so that index +- 1 stays representable.
constexpr double kMaxIndex = 0x1p62;

}  // namespace

std::int64_t cell_index(double v) noexcept {
  const double f = std::floor(v);
  // NaN fails the comparison and maps to 0; minus infinity and any floor at or below -2^62
  // saturate there.
  if (!(f > -kMaxIndex)) return std::isnan(f) ? 0 : -static_cast<std::int64_t>(kMaxIndex);
  if (!(f < kMaxIndex)) return static_cast<std::int64_t>(kMaxIndex);
  return static_cast<std::int64_t>(f);
}

CellKey cell_of(Point3 p, Point3 origin, double size) noexcept {
  return {cell_index((p.x - origin.x) / size), cell_index((p.y - origin.y) / size),
          cell_index((p.z - origin.z) / size)};
}

std::optional<CellBox> cells_around(Point3 q, double size, double max_cell) noexcept {
  constexpr double kReach = 0.5 + 0.0009765625;  // 0.5 + 2^-10
  const double u[3] = {q.x / size, q.y / size, q.z / size};
  std::int64_t lo[3];
  std::int64_t hi[3];
  for (int a = 0; a < 3; ++a) {
    if (!(std::fabs(u[a]) < max_cell)) return std::nullopt;
    // For u = 2.3 the range is floor(1.799...) = 1 to floor(2.800...) = 2.
    lo[a] = static_cast<std::int64_t>(std::floor(u[a] - kReach));
    hi[a] = static_cast<std::int64_t>(std::floor(u[a] + kReach));
  }
  return CellBox{{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
}

Grid::Grid(const std::vector<std::pair<CellKey, std::uint32_t>>& keyed) {
  // Sorted by cell, each cell keeping the order given (ties broken by position
  // rather than a stable sort, which would need a temporary buffer).
  std::vector<std::uint32_t> order(keyed.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const CellKey& ka = keyed[a].first;
    const CellKey& kb = keyed[b].first;
    if (ka.x != kb.x) return ka.x < kb.x;
    if (ka.y != kb.y) return ka.y < kb.y;
    if (ka.z != kb.z) return ka.z < kb.z;
    return a < b;
  });
  members_.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto& entry = keyed[order[k]];
    // A new key opens a cell at offset k, and keys_ grows in sorted order, so cell numbers follow
    // key order.
    if (k == 0 || !(entry.first == keys_.back())) {
      start_.push_back(static_cast<std::uint32_t>(k));
      keys_.push_back(entry.first);
    }
    members_.push_back(entry.second);
  }
  // The closing offset lets members(c) read start_[c + 1] for the last cell too.
  start_.push_back(static_cast<std::uint32_t>(members_.size()));

  // At most half full, so a probe sequence stays short.
  const std::uint64_t size = std::bit_ceil(2 * static_cast<std::uint64_t>(keys_.size()));
  // For 3 cells the size is bit_ceil(6) = 8 and the mask 7; with no cells bit_ceil(0) is 1, one
  // empty slot.
  table_.assign(size, 0);
  table_mask_ = size - 1;
  const CellKeyHash hash;
  for (std::size_t c = 0; c < keys_.size(); ++c) {
    std::uint64_t slot = hash(keys_[c]) & table_mask_;
    while (table_[slot] != 0) slot = (slot + 1) & table_mask_;
    table_[slot] = static_cast<std::uint32_t>(c + 1);
  }
}

std::uint32_t Grid::number_of(const CellKey& key) const {
  if (table_.empty()) return kNoCell;
  // Probing ends at an empty slot, which exists because the table is at most half full.
  for (std::uint64_t slot = CellKeyHash{}(key)&table_mask_; table_[slot] != 0;
       slot = (slot + 1) & table_mask_) {
    const std::uint32_t c = table_[slot] - 1;
    if (keys_[c] == key) return c;
  }
  return kNoCell;
}

std::span<const std::uint32_t> Grid::cell(const CellKey& key) const {
  const std::uint32_t c = number_of(key);
  if (c == kNoCell) return {};
  return members(c);
}

}  // namespace quorvelid::PointGrid
