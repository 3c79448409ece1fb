/*
 * Answers whether any edge of a borrowed list coincides with a query edge, either by scanning the
 * list or through a cell index built once in the constructor. The constructor files each edge
 * under the number of its start cell and its end cell, then lays out the edge positions of each
 * pair contiguously using counts, prefix sums and a fill pass. any_like reads the pairs of cells
 * around both query ends, in both directions. It falls back to any_coincides_linear when indexing
 * was skipped or a query end lies outside the cell range.
 */
#include "graph/edge_matcher.h"

#include <cmath>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/tolerances.h"
#include "base/vec3.h"

namespace quorvelid::GraphUtil {

bool any_coincides_linear(std::span<const EdgeEnds> ends, const EdgeEnds& e, double tolerance) {
  for (const EdgeEnds& f : ends) {
    if (coincide(f, e, tolerance)) return true;
  }
  return false;
}

// Mixes the start cell's number into the end cell's hash, so both parts of the key feed the
// result.
std::size_t EdgeMatcher::PairKeyHash::operator()(const PairKey& k) const noexcept {
  return mix64(PointGrid::CellKeyHash{}(k.end) ^ k.start_cell);
}

std::optional<PointGrid::CellKey> EdgeMatcher::cell_of(Point3 p) const noexcept {
  // With tolerance 0.5 the cell is 1.0, so x = 2.7 lies in cell 2 and x = -0.3 in cell -1, since
  // floor rounds down.
  const double u[3] = {p.x / cell_, p.y / cell_, p.z / cell_};
  // Also false for NaN and infinities.
  for (const double v : u) {
    if (!(std::fabs(v) < tol::kMaxCellCoordinate)) return std::nullopt;
  }
  return PointGrid::CellKey{static_cast<std::int64_t>(std::floor(u[0])),
                            static_cast<std::int64_t>(std::floor(u[1])),
                            static_cast<std::int64_t>(std::floor(u[2]))};
}

std::optional<EdgeMatcher::CellBox> EdgeMatcher::cells_around(Point3 q) const noexcept {
  return PointGrid::cells_around(q, cell_, tol::kMaxCellCoordinate);
}

EdgeMatcher::EdgeMatcher(std::span<const EdgeEnds> ends, double tolerance)
    : ends_(ends), tolerance_(tolerance) {
  // A NaN tolerance also fails this comparison. Returning here leaves indexed_ false, so every
  // query scans the list.
  if (!(tolerance >= tol::kMinIndexedTolerance && tolerance <= tol::kMaxIndexedTolerance)) return;
  cell_ = 2.0 * tolerance;
  const std::size_t m = ends.size();
  // Pair of each edge (kNone: an end is not finite, so it coincides with
  // nothing); a finite end beyond the exact range of the cells sends every
  // query to the scan.
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> pair_of_edge(m, kNone);
  std::vector<std::uint32_t> counts;
  CancelPoll poll;
  for (std::size_t k = 0; k < m; ++k) {
    poll.tick();
    if (!finite(ends[k].a) || !finite(ends[k].b)) continue;
    const std::optional<PointGrid::CellKey> start = cell_of(ends[k].a);
    const std::optional<PointGrid::CellKey> end = cell_of(ends[k].b);
    // Clears the partly built maps and returns before indexed_ is set, so all queries fall back to
    // the scan.
    if (!start || !end) {
      start_cells_.clear();
      pairs_.clear();
      return;
    }
    // Start cells are numbered in the order they are first met, and that number, not the full key,
    // goes into the pair key.
    const auto s =
        start_cells_.try_emplace(*start, static_cast<std::uint32_t>(start_cells_.size()));
    const auto [it, inserted] = pairs_.try_emplace(PairKey{s.first->second, *end},
                                                   static_cast<std::uint32_t>(counts.size()));
    if (inserted) counts.push_back(0);
    pair_of_edge[k] = it->second;
    ++counts[it->second];
  }
  // Builds pair_start_ as prefix sums of the counts: counts {2, 1} give {0, 2, 3}. The fill pass
  // then keeps list order within each pair.
  pair_start_.assign(counts.size() + 1, 0);
  for (std::size_t p = 0; p < counts.size(); ++p) pair_start_[p + 1] = pair_start_[p] + counts[p];
  members_.resize(pair_start_.back());
  std::vector<std::uint32_t> fill(pair_start_.begin(), pair_start_.end() - 1);
  for (std::size_t k = 0; k < m; ++k) {
    // Edges left at kNone are filed nowhere, so queries never meet them.
    if (pair_of_edge[k] != kNone) members_[fill[pair_of_edge[k]]++] = static_cast<std::uint32_t>(k);
  }
  indexed_ = true;
}

bool EdgeMatcher::any_between(const CellBox& from, const CellBox& to, Point3 s, Point3 t) const {
  for (std::int64_t x = from.lo.x; x <= from.hi.x; ++x) {
    for (std::int64_t y = from.lo.y; y <= from.hi.y; ++y) {
      for (std::int64_t z = from.lo.z; z <= from.hi.z; ++z) {
        const auto start = start_cells_.find(PointGrid::CellKey{x, y, z});
        if (start == start_cells_.end()) continue;
        for (std::int64_t ex = to.lo.x; ex <= to.hi.x; ++ex) {
          for (std::int64_t ey = to.lo.y; ey <= to.hi.y; ++ey) {
            for (std::int64_t ez = to.lo.z; ez <= to.hi.z; ++ez) {
              const auto pair = pairs_.find(PairKey{start->second, {ex, ey, ez}});
              if (pair == pairs_.end()) continue;
              for (std::uint32_t q = pair_start_[pair->second]; q < pair_start_[pair->second + 1];
                   ++q) {
                const EdgeEnds& f = ends_[members_[q]];
                // The filed edge's start is tested against s and its end against t, matching how
                // `from` and `to` were chosen.
                if (within(f.a, s, tolerance_) && within(f.b, t, tolerance_)) return true;
              }
            }
          }
        }
      }
    }
  }
  return false;
}

bool EdgeMatcher::any_like(const EdgeEnds& e) const {
  if (!indexed_) return any_coincides_linear(ends_, e, tolerance_);
  // A non-finite end is at a NaN or infinite distance from every edge end.
  if (!finite(e.a) || !finite(e.b)) return false;
  const std::optional<CellBox> near_a = cells_around(e.a);
  const std::optional<CellBox> near_b = cells_around(e.b);
  if (!near_a || !near_b) return any_coincides_linear(ends_, e, tolerance_);
  // Edges are filed by their own start, but coincide accepts either direction. So the query is
  // tried with a as the start, then with b as the start.
  return any_between(*near_a, *near_b, e.a, e.b) || any_between(*near_b, *near_a, e.b, e.a);
}

}  // namespace quorvelid::GraphUtil
