// The entries of a graph list near a point, for the removals of an edit chain
// (g = g.RemoveVertex(v) in a loop): a grid of the entries' points, keyed by
// the entries' member-list slots, kept beside the chain as the list's
// companion and changed in place by each edit, so a removal reads the few
// entries near its target instead of every member.
//
// Notation: h = 2 * tolerance is the cell size and a point's cell is floor(p /
// h) per axis, as in VertexMatcher (graph.h), whose argument carries over:
// along each axis only the cells floor(u - 0.5 - 2^-10) to floor(u + 0.5 +
// 2^-10), u = q / h, can hold a point whose computed distance to q is below
// the tolerance. An entry has one point (a vertex) or two (an edge's ends);
// each point is filed under its cell. An entry with a point the cells cannot
// hold exactly (not finite, or beyond 2^40 cells) is loose: every query
// reports it, and the caller's exact test decides, so the NaN rules of the
// scan it replaces hold unchanged. The grid only proposes candidates; the
// caller tests each with the scan's own rule.
#pragma once

#include <tsl/robin_set.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/chain_companion.h"
#include "base/vec3.h"
#include "geometry/point_grid.h"

namespace quorvelid::GraphUtil {

class SlotGrid : public ChainCompanion {
 public:
  // A grid for entries of `ends` points (1 or 2) matched with the tolerance
  // (answers() holds for some point), valid while the store's revision is
  // `revision`.
  SlotGrid(unsigned ends, double tolerance, std::uint64_t revision);
  ~SlotGrid() override;
  SlotGrid(const SlotGrid&) = delete;
  SlotGrid& operator=(const SlotGrid&) = delete;

  // The grids of all chains hold at most this much: a grid lives as long as
  // the lists of its chain (until clear_store()), so a run of short chains
  // that would pass it removes by the scan instead, as the kept views are
  // bounded (from_topology.h).
  static constexpr std::size_t kHeldBytes = std::size_t{256} << 20;
  // Whether a grid of `points` points fits beside the grids held now.
  [[nodiscard]] static bool room_for(std::size_t points) noexcept;

  // Whether a grid can answer a query at q with the tolerance: a positive
  // finite tolerance in the range where squares of differences stay normal
  // (VertexMatcher's), q within the exact range of the cells.
  [[nodiscard]] static bool answers(Point3 q, double tolerance) noexcept;
  // Whether this grid answers for entries of `ends` points with the tolerance
  // at the store revision (the second form: with any tolerance, for filing).
  [[nodiscard]] bool serves(unsigned ends, double tolerance,
                            std::uint64_t revision) const noexcept {
    return ends == ends_ && tolerance == tolerance_ && revision == revision_;
  }
  [[nodiscard]] bool serves(unsigned ends, std::uint64_t revision) const noexcept {
    return ends == ends_ && revision == revision_;
  }

  // Room for the slots below `slots` and `points` linked points at once (a
  // grid made of a whole list grows its buckets once).
  void reserve(std::uint32_t slots, std::size_t points);
  // Files the entry of the slot with its points (ends() of them). Throws
  // std::bad_alloc when the heap refuses (the grid is then the caller's to drop).
  void add(std::uint32_t slot, std::span<const Point3> points);
  // Takes out the entry of the slot.
  void remove(std::uint32_t slot);
  // An upper bound of the points near() reads around q (SIZE_MAX when q is
  // beyond the cells), for a caller that may ask around either of two points.
  [[nodiscard]] std::size_t load(Point3 q) const;
  // The slots of the entries with a point in the cells around q, and the
  // loose ones, ascending, each once; nullopt when q is beyond the cells
  // (not finite, or too far out): then only a scan answers.
  [[nodiscard]] std::optional<std::vector<std::uint32_t>> near(Point3 q) const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The hash of the cell of p; nullopt when the cells cannot hold p.
  [[nodiscard]] std::optional<std::uint32_t> cell_hash(Point3 p) const noexcept;
  [[nodiscard]] static std::uint32_t cell_hash(const PointGrid::CellKey& key) noexcept {
    return static_cast<std::uint32_t>(PointGrid::CellKeyHash{}(key));
  }
  void link(std::uint32_t point, std::uint32_t hash);
  void unlink(std::uint32_t point);
  // Twice the buckets, every linked point filed again.
  void grow();
  // Counts this grid's bytes (its arrays' capacities) in the bytes held.
  void account() noexcept;

  unsigned ends_;
  double tolerance_;
  double cell_;
  std::uint64_t revision_;
  // Points are numbered slot * ends_ + end. The points whose cell hashes to
  // bucket b (hash & (buckets - 1)) form a list: its first in buckets_[b], the
  // others through next_ / prev_; hash_ holds 32 bits of each point's cell
  // hash, so a query skips the points of other cells sharing a bucket, and
  // the buckets can grow without the coordinates. Cells that share a hash
  // share a list: a query then reports more candidates, never fewer.
  std::vector<std::uint32_t> buckets_;
  std::vector<std::uint32_t> counts_;  // points per bucket
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> prev_;
  std::vector<std::uint32_t> hash_;
  std::size_t linked_ = 0;
  tsl::robin_set<std::uint32_t> loose_;
  std::size_t accounted_ = 0;  // bytes of this grid counted in the bytes held
};

}  // namespace quorvelid::GraphUtil
