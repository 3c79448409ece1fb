// The edge index built on the worker pool, and the tracker that counts again
// only the edges changed since its last full count.
#include "boolean/weld_edges.h"

#include <algorithm>
#include <atomic>

namespace quorvelid::Boolean::weld_detail {

// Counting sort of the half-edges keyed by lower end, then a sort and merge per run. start_ first
// holds half-edge offsets and ends up holding edge offsets into high_ and uses_. Both are 32-bit,
// so the half-edge total must fit in 32 bits.
EdgeIndex::EdgeIndex(const std::vector<std::vector<std::uint32_t>>& faces, std::size_t vertex_count,
                     CancelPoll& poll)
    : start_(vertex_count + 1, 0) {
  constexpr std::size_t kFaceGrain = 2048;
  constexpr std::size_t kVertexGrain = 4096;
  auto for_each_half_edge = [&](auto&& visit) {
    parallel_pieces(faces.size(), kFaceGrain, [&](std::size_t begin, std::size_t end) {
      for (std::size_t f = begin; f != end; ++f) {
        const auto& face = faces[f];
        for (std::size_t i = 0; i < face.size(); ++i) {
          visit(face[i], face[i + 1 == face.size() ? 0 : i + 1]);
        }
      }
    });
  };
  for_each_half_edge([&](std::uint32_t a, std::uint32_t b) {
    // Counted at min + 1 so that the prefix sum below turns start_[v] into the first slot of v's
    // run.
    std::atomic_ref<std::uint32_t>(start_[std::min(a, b) + 1])
        .fetch_add(1, std::memory_order_relaxed);
  });
  poll.tick(vertex_count);
  for (std::size_t v = 0; v < vertex_count; ++v) start_[v + 1] += start_[v];
  // Per half-edge its higher end and, in the low bit, whether it is walked
  // from the higher end.
  std::vector<std::uint64_t> walks;
  grow_polled(walks, start_[vertex_count], poll);
  {
    // One write cursor per lower end, starting at its run's first slot; the atomic add hands each
    // half-edge a slot of its own.
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for_each_half_edge([&](std::uint32_t a, std::uint32_t b) {
      const std::uint32_t at = std::atomic_ref<std::uint32_t>(fill[std::min(a, b)])
                                   .fetch_add(1, std::memory_order_relaxed);
      // Example: 3→7 is stored as 14 and 7→3 as 15, both in the run of 3; shifted right, both give
      // 7, one edge.
      walks[at] = (static_cast<std::uint64_t>(std::max(a, b)) << 1) | (a > b ? 1 : 0);
    });
  }
  // Each run sorted and its edges counted, then one entry per edge with its
  // walks.
  std::vector<std::uint32_t> edge_start(vertex_count + 1, 0);
  parallel_pieces(vertex_count, kVertexGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t v = begin; v != end; ++v) {
      std::uint64_t* run = walks.data() + start_[v];
      const std::uint32_t length = start_[v + 1] - start_[v];
      sort_run(run, run + length);
      std::uint32_t edges = 0;
      for (std::uint32_t k = 0; k < length; ++k) {
        // A new edge starts wherever the higher end differs from the entry before, with the
        // direction bit ignored.
        edges += k == 0 || run[k] >> 1 != run[k - 1] >> 1 ? 1 : 0;
      }
      edge_start[v + 1] = edges;
    }
  });
  poll.tick(vertex_count);
  for (std::size_t v = 0; v < vertex_count; ++v) edge_start[v + 1] += edge_start[v];
  grow_polled(high_, edge_start[vertex_count], poll);
  grow_polled(uses_, edge_start[vertex_count], poll);
  parallel_pieces(vertex_count, kVertexGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t v = begin; v != end; ++v) {
      std::uint32_t write = edge_start[v];
      const std::uint32_t stop = start_[v + 1];
      for (std::uint32_t k = start_[v]; k < stop;) {
        const std::uint64_t hi = walks[k] >> 1;
        Uses u;
        for (; k < stop && walks[k] >> 1 == hi; ++k) {
          ++u.count;
          // With the example above this gives count 2 and balance 0, which makes a matched edge.
          u.balance += (walks[k] & 1) != 0 ? -1 : 1;
        }
        high_[write] = static_cast<std::uint32_t>(hi);
        uses_[write] = u;
        ++write;
      }
    }
  });
  // From here start_ indexes edges, as find() reads it.
  start_ = std::move(edge_start);
}

void EdgeIndex::sort_run(std::uint64_t* begin, std::uint64_t* end) {
  if (end - begin > 32) {
    std::sort(begin, end);
    return;
  }
  // The start is clamped so that an empty run skips the loop instead of beginning past its end.
  for (std::uint64_t* i = begin + (begin != end ? 1 : 0); i < end; ++i) {
    const std::uint64_t x = *i;
    std::uint64_t* j = i;
    for (; j != begin && *(j - 1) > x; --j) *j = *(j - 1);
    *j = x;
  }
}

std::vector<OpenHalfEdge> WalkTracker::open(const std::vector<std::vector<std::uint32_t>>& faces,
                                            std::size_t vertex_count, CancelPoll& poll) {
  std::vector<OpenHalfEdge> out;
  // A full count is taken when there is no base, or when the changed edges exceed a quarter of the
  // half-edges at the last count: with 1000 half-edges, 251 changed edges take this path.
  if (!base_ || 4 * dirty_.size() > half_edges_) {
    base_.emplace(faces, vertex_count, poll);
    dirty_.clear();
    const EdgeIndex& base = *base_;
    const auto pieces =
        scan<OpenHalfEdge>(faces, [&](std::vector<OpenHalfEdge>& piece, const OpenHalfEdge& h) {
          // Every half-edge is in the index just built, so the look-up always finds its edge.
          const Uses& u = base.at(h.a, h.b);
          if (u.count != 2 || u.balance != 0) piece.push_back(h);
        });
    half_edges_ = 0;
    for (const auto& face : faces) half_edges_ += face.size();
    for (const auto& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
    dirty_.reserve(out.size());
  } else {
    build_filter();
    // The half-edges of changed edges with their slots, per piece of faces
    // on the worker pool; then per changed edge its walks now.
    using Changed = std::pair<OpenHalfEdge, std::uint32_t>;
    const auto changed =
        scan<Changed>(faces, [&](std::vector<Changed>& piece, const OpenHalfEdge& h) {
          const std::uint32_t slot = dirty_slot(h.a, h.b);
          if (slot != kClean) piece.emplace_back(h, slot);
        });
    half_edges_ = 0;
    for (const auto& face : faces) half_edges_ += face.size();
    std::vector<Uses> uses(dirty_.size());
    for (const auto& piece : changed) {
      poll.tick(piece.size());
      for (const auto& [h, slot] : piece) {
        ++uses[slot].count;
        // Same sign as the index: a walk from the lower to the higher end adds 1.
        uses[slot].balance += h.a < h.b ? 1 : -1;
      }
    }
    // Read again in face order, so out stays in face order.
    for (const auto& piece : changed) {
      for (const auto& [h, slot] : piece) {
        const Uses& u = uses[slot];
        if (u.count != 2 || u.balance != 0) out.push_back(h);
      }
    }
  }
  // Every open edge joins the changed set, so the next incremental count looks at it again; after
  // a full count this refills the set just cleared.
  for (const OpenHalfEdge& h : out) touch(h.a, h.b);
  return out;
}

std::vector<std::uint32_t> WalkTracker::edge_numbers(
    const std::vector<std::vector<std::uint32_t>>& faces, std::uint32_t& edge_count,
    CancelPoll& poll) {
  std::vector<std::uint32_t> numbers;
  if (!base_) return numbers;
  build_filter();
  // Offsets of each ring's first half-edge, so numbers lists rings in order and entries in order.
  std::vector<std::size_t> face_start(faces.size() + 1, 0);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    face_start[f + 1] = face_start[f] + faces[f].size();
  }
  numbers.resize(face_start[faces.size()]);
  const auto base_count = static_cast<std::uint32_t>(base_->size());
  std::vector<std::uint8_t> missing((faces.size() + kFaceGrain - 1) / kFaceGrain, 0);
  parallel_pieces(faces.size(), kFaceGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t f = begin; f != end; ++f) {
      const auto& face = faces[f];
      std::uint32_t* number = numbers.data() + face_start[f];
      for (std::size_t i = 0; i < face.size(); ++i) {
        const std::uint32_t a = face[i];
        const std::uint32_t b = face[i + 1 == face.size() ? 0 : i + 1];
        // A changed edge takes a number past the base even when the base has it. The check comes
        // first for both walks, so each undirected edge gets one number.
        const std::uint32_t slot = dirty_slot(a, b);
        number[i] = slot != kClean ? base_count + slot : base_->find(a, b);
        // Each task writes only the byte of its own piece, so the flags need no atomics.
        if (number[i] == EdgeIndex::kNone) missing[begin / kFaceGrain] = 1;
      }
    }
  });
  poll.tick(missing.size());
  for (std::uint8_t m : missing) {
    // edge_count is left as it was when an edge is missing.
    if (m != 0) return {};
  }
  edge_count = base_count + static_cast<std::uint32_t>(dirty_.size());
  return numbers;
}

void WalkTracker::build_filter() {
  if (!filter_stale_) return;
  filter_stale_ = false;
  // The smallest power of two, at least 64, that gives at least 16 bits per changed edge: 100
  // edges give 2048 bits in 32 words. A power of two lets dirty_slot mask the hash.
  bits_ = 64;
  while (bits_ < 16 * dirty_.size()) bits_ *= 2;
  filter_.assign(bits_ / 64, 0);
  for (const auto& entry : dirty_) {
    // Each changed key sets its bit, so a clear bit proves an edge unchanged. A set bit may belong
    // to another key, hence the map look-up that follows it.
    const std::size_t bit = Mix64Hash{}(entry.first) & (bits_ - 1);
    filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

}  // namespace quorvelid::Boolean::weld_detail
