// The walks of the rings' edges: a full index of the undirected edges with
// their walks each way, and the tracker that keeps the open edges up to date
// across the T-junction passes by counting again only what changed.
#pragma once

#include <tsl/robin_map.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "boolean/weld_detail.h"

namespace quorvelid::Boolean::weld_detail {

// The undirected edges of a set of rings, numbered, with their walks: per
// lower end, the higher ends sorted. Read by row rather than through a hash,
// so building it and looking an edge up touch a few adjacent entries; a hub
// vertex costs a sort of its own edges and a binary search per look-up.
class EdgeIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // Built on the worker pool: the half-edges counted and filled in per lower
  // end with atomic adds, each run then sorted, which leaves no trace of the
  // order they came in (equal entries are alike).
  EdgeIndex(const std::vector<std::vector<std::uint32_t>>& faces, std::size_t vertex_count,
            CancelPoll& poll);

  [[nodiscard]] std::size_t size() const noexcept { return high_.size(); }

  // The number of the edge between a and b, or kNone when no ring walks it.
  [[nodiscard]] std::uint32_t find(std::uint32_t a, std::uint32_t b) const noexcept {
    const std::uint32_t lo = std::min(a, b);
    const std::uint32_t hi = std::max(a, b);
    if (lo + 1 >= start_.size()) return kNone;
    const auto begin = high_.begin() + start_[lo];
    const auto end = high_.begin() + start_[lo + 1];
    const auto it = std::lower_bound(begin, end, hi);
    if (it == end || *it != hi) return kNone;
    return static_cast<std::uint32_t>(it - high_.begin());
  }

  // The walks of an edge some ring walks.
  [[nodiscard]] const Uses& at(std::uint32_t a, std::uint32_t b) const { return uses_[find(a, b)]; }
  [[nodiscard]] Uses& at(std::uint32_t a, std::uint32_t b) { return uses_[find(a, b)]; }

 private:
  // Runs are a vertex's edges, a handful but for hubs: insertion sort below
  // a few dozen entries.
  static void sort_run(std::uint64_t* begin, std::uint64_t* end);

  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> high_;
  std::vector<Uses> uses_;
};

// A half-edge not walked exactly once each way: its ends, its face and its
// position in that face.
struct OpenHalfEdge {
  std::uint32_t a;
  std::uint32_t b;
  std::uint32_t face;
  std::uint32_t at;
};

// The walks of the rings across the T-junction passes. A full count (an
// EdgeIndex, the base) is taken once; afterwards only the edges whose walks
// may differ from the base are counted again: the edges that were open at a
// count (their status is reported again) and every edge a ring gained or lost
// since the base (touched by whoever changed the ring). Every other edge has
// the walks it had at the base, where it was matched, so it still is. The
// changed edges are counted by one scan of the rings that reads a small set;
// once that set is no longer small against the rings, the full count is taken
// again.
class WalkTracker {
 public:
  // Faces per task of a scan on the worker pool.
  static constexpr std::size_t kFaceGrain = 2048;

  // The open half-edges, in face order.
  std::vector<OpenHalfEdge> open(const std::vector<std::vector<std::uint32_t>>& faces,
                                 std::size_t vertex_count, CancelPoll& poll);

  // Marks the edge between a and b as changed since the base.
  void touch(std::uint32_t a, std::uint32_t b) {
    if (!base_) return;
    dirty_.try_emplace(pair_key(a, b), static_cast<std::uint32_t>(dirty_.size()));
    filter_stale_ = true;
  }

  void touch_ring(const std::vector<std::uint32_t>& ring) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      touch(ring[i], ring[i + 1 == ring.size() ? 0 : i + 1]);
    }
  }

  // A number per undirected edge the rings walk, for rings changed since the
  // last open() only as touched: base numbers for unchanged edges, numbers past
  // them for changed ones. Empty when an edge is missing (rings changed
  // without being touched), or when no count was taken.
  [[nodiscard]] std::vector<std::uint32_t> edge_numbers(
      const std::vector<std::vector<std::uint32_t>>& faces, std::uint32_t& edge_count,
      CancelPoll& poll);

 private:
  static constexpr std::uint32_t kClean = UINT32_MAX;

  // Per piece of faces, on the worker pool, the entries `pick` appends for
  // each half-edge; the pieces in face order.
  template <class Entry, class Pick>
  static std::vector<std::vector<Entry>> scan(const std::vector<std::vector<std::uint32_t>>& faces,
                                              Pick&& pick) {
    std::vector<std::vector<Entry>> pieces((faces.size() + kFaceGrain - 1) / kFaceGrain);
    parallel_pieces(faces.size(), kFaceGrain, [&](std::size_t begin, std::size_t end) {
      auto& piece = pieces[begin / kFaceGrain];
      for (auto f = static_cast<std::uint32_t>(begin); f != end; ++f) {
        const auto& face = faces[f];
        for (std::uint32_t i = 0; i < face.size(); ++i) {
          pick(piece, OpenHalfEdge{face[i], face[i + 1 == face.size() ? 0 : i + 1], f, i});
        }
      }
    });
    return pieces;
  }

  // One bit per hash of a changed edge, about 16 bits an edge: most
  // half-edges are unchanged, and the bit says so without reading the map.
  void build_filter();

  [[nodiscard]] std::uint32_t dirty_slot(std::uint32_t a, std::uint32_t b) const {
    const std::uint64_t key = pair_key(a, b);
    const std::size_t h = Mix64Hash{}(key);
    const std::size_t bit = h & (bits_ - 1);
    if ((filter_[bit / 64] >> (bit % 64) & 1) == 0) return kClean;
    const auto it = dirty_.find(key, h);
    return it == dirty_.end() ? kClean : it->second;
  }

  std::optional<EdgeIndex> base_;
  tsl::robin_map<std::uint64_t, std::uint32_t, Mix64Hash> dirty_;  // edge -> slot
  std::vector<std::uint64_t> filter_;
  std::size_t bits_ = 64;
  bool filter_stale_ = true;
  std::size_t half_edges_ = 0;  // at the last count
};

}  // namespace quorvelid::Boolean::weld_detail
