// What the phases of the weld share: the hash of an edge's key, the two
// distances every phase measures by, the walks of an edge, the union-find of
// vertices and the worker-pool loop the phases run their pieces through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/worker_pool.h"

namespace quorvelid::Boolean::weld_detail {

// Distance within which a welded vertex counts as lying on an edge: one key
// step. Cuts by nearly parallel planes (the fan of many faces meeting at a
// pole) put genuine vertices a few key steps apart along an edge; a wider
// tolerance would thread them into edges they do not lie on.
constexpr double kOnEdge = 1e-6;

// Distance below which two welded vertices are one, also one key step: copies
// of one crossing computed along different cuts may fall on either side of a
// key boundary, and a vertex closer than this to an edge's end is that end
// (inserting it would walk a loop of vertices all within the tolerance of one
// another).
constexpr double kMerge = 1e-6;

struct Uses {
  std::uint32_t count = 0;
  std::int32_t balance = 0;  // +1 per walk from the lower row, -1 per walk from the higher
};
// Runs body(begin, end) over [0, n) in pieces of `grain` on the worker pool.
// The calling thread polls the cancellation hook between batches of pieces;
// workers only read the flag it raises and stop early. The pieces depend on n
// and grain alone. A single piece runs on the calling thread: handing it to
// the pool would only add the wait for a worker.
template <class Body>
void parallel_pieces(std::size_t n, std::size_t grain, Body&& body) {
  constexpr std::size_t kBatchPieces = 64;
  const std::size_t pieces = (n + grain - 1) / grain;
  if (pieces == 1) {
    check_cancel();
    body(0, n);
    check_cancel();
    return;
  }
  for (std::size_t start = 0; start < pieces; start += kBatchPieces) {
    check_cancel();
    const std::size_t count = std::min(kBatchPieces, pieces - start);
    WorkerPool::parallel_for(count, 1, [&](std::size_t b, std::size_t e) {
      for (std::size_t piece = start + b; piece != start + e; ++piece) {
        if (cancel_requested()) return;
        body(piece * grain, std::min(n, (piece + 1) * grain));
      }
    });
  }
  check_cancel();
}

}  // namespace quorvelid::Boolean::weld_detail
