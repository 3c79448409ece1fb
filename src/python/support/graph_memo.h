// What a Graph object remembers between calls (GraphUtil::GraphMemo): that its
// clusters exist at a store revision, and the view kept for it. The rules of
// when a memory may be recorded and trusted live here; the class file only
// asks them.
#pragma once

#include <cstdint>
#include <memory>

#include "graph/view.h"
#include "support/frame.h"

namespace quorvelid::py {

// The clusters were seen to exist at the store's present revision: they exist
// now (inline: Order() and Size() ask on every call). Only clear() and a failed frame's rollback
// take rows away; clear() moves the revision, and a revision is recorded only where no rollback can
// reach the clusters (remember_live).
inline bool known_live(const GraphUtil::GraphMemo& memo) noexcept {
  return memo.live_at == global_store().revision();
}

// Records that the clusters exist at `revision`, read in the frame that found
// them. A rollback takes back rows appended since its frame opened, and only
// when no other thread's frame opened meanwhile: with this frame the only one
// active, a frame open now (of this thread: a call made from a signal handler
// inside an operation) or opened later cannot take the clusters back.
inline void remember_live(GraphUtil::GraphMemo& memo, std::uint64_t revision) noexcept {
  if (active_frames() == 1) memo.live_at = revision;
}

// The view remembered for this tolerance at the present revision, shared;
// nullptr when there is none or the cache dropped it.
std::shared_ptr<const GraphUtil::GraphView> remembered_view(const GraphUtil::GraphMemo& memo,
                                                            double tolerance) noexcept;
// The same view borrowed without a count: valid only until Python code runs.
const GraphUtil::GraphView* borrowed_view(const GraphUtil::GraphMemo& memo,
                                          double tolerance) noexcept;
// Remembers the view read at `revision` when the clusters are known to exist
// then; else lets go of the one remembered before.
void remember_view(GraphUtil::GraphMemo& memo, std::uint64_t revision,
                   const std::shared_ptr<const GraphUtil::GraphView>& view, double tolerance);

}  // namespace quorvelid::py
