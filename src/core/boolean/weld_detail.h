// What the phases of the weld share: the hash of an edge's key, the two
// distances every phase measures by, the walks of an edge, the union-find of
// vertices and the worker-pool loop the phases run their pieces through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/tolerances.h"
#include "base/worker_pool.h"

namespace quorvelid::Boolean::weld_detail {

// Distance within which a welded vertex counts as lying on an edge: one key
// step. Cuts by nearly parallel planes (the fan of many faces meeting at a
// pole) put genuine vertices a few key steps apart along an edge; a wider
// tolerance would thread them into edges they do not lie on.
constexpr double kOnEdge = tol::kMergeStep;

// Distance below which two welded vertices are one, also one key step: copies
// of one crossing computed along different cuts may fall on either side of a
// key boundary, and a vertex closer than this to an edge's end is that end
// (inserting it would walk a loop of vertices all within the tolerance of one
// another).
constexpr double kMerge = tol::kMergeStep;

struct Uses {
  std::uint32_t count = 0;
  std::int32_t balance = 0;  // +1 per walk from the lower row, -1 per walk from the higher
};

// Per ring the operand polygon it came from (see weld_rejoin.h), or kNoSource
// for a ring the weld made; every phase that adds, drops, merges or splits
// rings keeps it parallel to them.
using Sources = std::vector<std::uint32_t>;
constexpr std::uint32_t kNoSource = UINT32_MAX;

// Drops the empty rings with their sources, keeping the others in order.
inline void drop_empty_rings(std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                             CancelPoll& poll) {
  std::size_t write = 0;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    poll.tick();
    if (faces[f].empty()) continue;
    if (write != f) {
      faces[write] = std::move(faces[f]);
      source[write] = source[f];
    }
    ++write;
  }
  faces.resize(write);
  source.resize(write);
}

// The phases run their pieces through the pool's one piece loop.
using WorkerPool::parallel_pieces;

// Grows v to n entries, the new ones `value`, a step at a time with a poll
// between steps: the first touch of fresh memory costs a page fault a page,
// tens of milliseconds for the hundreds of megabytes of a large weld.
template <class T>
void grow_polled(std::vector<T>& v, std::size_t n, CancelPoll& poll, const T& value = T{}) {
  constexpr std::size_t kStep = (std::size_t{1} << 20) / sizeof(T) + 1;  // about a megabyte
  v.reserve(n);
  while (v.size() < n) {
    const std::size_t step = std::min(kStep, n - v.size());
    v.resize(v.size() + step, value);
    poll.tick(step);
  }
}

}  // namespace quorvelid::Boolean::weld_detail
