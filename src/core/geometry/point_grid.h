// Near-point grids: points bucketed by the cell of a uniform grid, so that the
// points near a query are read from the few cells around it, not from all.
//
// Notation: with origin o and cell size h, the cell of a point p is
//   (floor((p.x - o.x) / h), floor((p.y - o.y) / h), floor((p.z - o.z) / h)),
// each index saturated at +-2^62 so that a neighbour (index +-1) never
// overflows. The grid only computes cells, buckets and visits: each user picks
// o and h and proves for itself that every point it must find lies in the
// cells it reads, rounding of the subtraction and the division included (the
// users' comments carry those arguments). Points with a non-finite coordinate
// are the user's to leave out: their cells mean nothing.
//
// Build cost O(n log n) (a sort by cell); a cell is found through a hash
// table at most half full, so its probe sequences stay short. Cells are
// numbered in key order, so the cells of a block around a point lie close
// together in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/vec3.h"

namespace quorvelid::PointGrid {

struct CellKey {
  std::int64_t x, y, z;
  friend bool operator==(const CellKey&, const CellKey&) = default;
};

struct CellKeyHash {
  std::size_t operator()(const CellKey& k) const noexcept {
    std::uint64_t h = mix64(static_cast<std::uint64_t>(k.x));
    h = mix64(h ^ static_cast<std::uint64_t>(k.y));
    return mix64(h ^ static_cast<std::uint64_t>(k.z));
  }
};

// floor(v) as a cell index, saturated at +-2^62; NaN gives 0.
[[nodiscard]] std::int64_t cell_index(double v) noexcept;

// The cell of p for the origin and the cell size (see the notation above).
[[nodiscard]] CellKey cell_of(Point3 p, Point3 origin, double size) noexcept;

// The lowest and highest cell (origin 0, cells of size `size`) that can hold
// a point within size / 2 of q: q / size -+ (0.5 + 2^-10), the margin covering
// the rounding of the division and of the half-cell steps. nullopt when a
// coordinate of q / size is not below max_cell in magnitude (or is NaN), where
// cells are no longer exact.
struct CellBox {
  CellKey lo, hi;
};
[[nodiscard]] std::optional<CellBox> cells_around(Point3 q, double size, double max_cell) noexcept;

// Point indices bucketed by cell. Each cell lists its indices in the order
// they were given, so indices given ascending stay ascending per cell.
class Grid {
 public:
  Grid() = default;
  // The grid of the (cell, point index) pairs, in the order given.
  explicit Grid(const std::vector<std::pair<CellKey, std::uint32_t>>& keyed);

  // The indices of the cell (empty when it holds none).
  [[nodiscard]] std::span<const std::uint32_t> cell(const CellKey& key) const;

  // Cells by number, 0..cell_count()-1 in key order, for a user that keeps
  // data per cell: the number of the cell of a key (kNoCell when it holds no
  // index), a cell's key and its indices.
  static constexpr std::uint32_t kNoCell = UINT32_MAX;
  [[nodiscard]] std::uint32_t number_of(const CellKey& key) const;
  [[nodiscard]] const CellKey& key(std::uint32_t c) const { return keys_[c]; }
  [[nodiscard]] std::span<const std::uint32_t> members(std::uint32_t c) const {
    return {members_.data() + start_[c], members_.data() + start_[c + 1]};
  }

  // Calls f(indices) for every non-empty cell of the box lo..hi (bounds
  // included), x outermost, then y, then z. When f returns bool, true stops
  // the visit; returns whether f stopped it.
  template <class F>
  bool for_each_cell(const CellKey& lo, const CellKey& hi, F&& f) const;

  // The same over the 27 cells home +- 1: all points that lie within one
  // cell size of a point of the home cell on every axis.
  template <class F>
  bool for_each_neighbour_cell(const CellKey& home, F&& f) const {
    return for_each_cell({home.x - 1, home.y - 1, home.z - 1}, {home.x + 1, home.y + 1, home.z + 1},
                         std::forward<F>(f));
  }

  [[nodiscard]] std::size_t cell_count() const noexcept { return keys_.size(); }

 private:
  // Cell c has the key keys_[c] and lists its indices at members_[start_[c],
  // start_[c + 1]); table_ finds a cell by key (open addressing, entries are
  // c + 1, 0 is empty).
  std::vector<CellKey> keys_;
  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> members_;
  std::vector<std::uint32_t> table_;
  std::uint64_t table_mask_ = 0;
};

template <class F>
bool Grid::for_each_cell(const CellKey& lo, const CellKey& hi, F&& f) const {
  for (std::int64_t x = lo.x; x <= hi.x; ++x) {
    for (std::int64_t y = lo.y; y <= hi.y; ++y) {
      for (std::int64_t z = lo.z; z <= hi.z; ++z) {
        const std::span<const std::uint32_t> members = cell(CellKey{x, y, z});
        if (members.empty()) continue;
        if constexpr (std::is_same_v<std::invoke_result_t<F&, std::span<const std::uint32_t>>,
                                     bool>) {
          if (f(members)) return true;
        } else {
          f(members);
        }
      }
    }
  }
  return false;
}

}  // namespace quorvelid::PointGrid
