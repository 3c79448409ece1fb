#include "geometry/point_grid.h"

#include <cmath>

namespace quorvelid::PointGrid {

namespace {

// Far from both ends of std::int64_t, so that index +- 1 stays representable.
constexpr double kMaxIndex = 0x1p62;

}  // namespace

std::int64_t cell_index(double v) noexcept {
  const double f = std::floor(v);
  if (!(f > -kMaxIndex)) return std::isnan(f) ? 0 : -static_cast<std::int64_t>(kMaxIndex);
  if (!(f < kMaxIndex)) return static_cast<std::int64_t>(kMaxIndex);
  return static_cast<std::int64_t>(f);
}

CellKey cell_of(Point3 p, Point3 origin, double size) noexcept {
  return {cell_index((p.x - origin.x) / size), cell_index((p.y - origin.y) / size),
          cell_index((p.z - origin.z) / size)};
}

Grid::Grid(const std::vector<std::pair<CellKey, std::uint32_t>>& keyed) {
  // Cells numbered as first met, counted, then filled in the order given.
  std::vector<std::uint32_t> number(keyed.size());
  start_.push_back(0);
  for (std::size_t k = 0; k < keyed.size(); ++k) {
    const auto [it, fresh] =
        cells_.try_emplace(keyed[k].first, static_cast<std::uint32_t>(start_.size() - 1));
    if (fresh) start_.push_back(0);
    ++start_[it->second + 1];
    number[k] = it->second;
  }
  for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  members_.resize(keyed.size());
  std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
  for (std::size_t k = 0; k < keyed.size(); ++k) members_[fill[number[k]]++] = keyed[k].second;
}

std::span<const std::uint32_t> Grid::cell(const CellKey& key) const {
  const auto it = cells_.find(key);
  if (it == cells_.end()) return {};
  return {members_.data() + start_[it->second], members_.data() + start_[it->second + 1]};
}

}  // namespace quorvelid::PointGrid
