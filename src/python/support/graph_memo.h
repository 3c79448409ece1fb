// What a Graph object remembers between calls: that its clusters exist at a
// store revision, and the view kept for it. The rules of when a memory may be
// recorded and trusted live here; the class file only asks them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "graph/view.h"
#include "support/frame.h"

namespace quorvelid::py {

// What a graph object remembers of its clusters between calls. The clusters
// never change, so their member counts hold for as long as they exist; that
// they still exist, and the view kept of them, hold while the store's revision
// stays the one recorded (remember_live decides when a revision may be
// recorded: only where nothing could take the clusters back afterwards). The
// view is held weakly: its memory stays the kept-view cache's to drop.
struct GraphMemo {
  static constexpr std::uint64_t kNever = UINT64_MAX;
  std::uint64_t live_at = kNever;  // a revision at which the clusters were seen to exist
  bool counted = false;            // the member counts below were read
  std::size_t vertex_members = 0;
  std::size_t edge_members = 0;
  std::uint64_t view_at = kNever;    // the revision the view was kept at
  std::uint64_t view_tolerance = 0;  // the bits of the view's tolerance
  std::weak_ptr<const GraphUtil::GraphView> view;
  const GraphUtil::GraphView* view_address = nullptr;  // the view's, while `view` has not expired
};

// The clusters were seen to exist at the store's present revision: they exist
// now (inline: Order() and Size() ask on every call). Only clear() and a failed frame's rollback
// take rows away; clear() moves the revision, and a revision is recorded only where no rollback can
// reach the clusters (remember_live).
inline bool known_live(const GraphMemo& memo) noexcept {
  return memo.live_at == global_store().revision();
}

// Records that the clusters exist at `revision`, read in the frame that found
// them. A rollback takes back rows appended since its frame opened, and only
// when no other thread's frame opened meanwhile: with this frame the only one
// active, a frame open now (of this thread: a call made from a signal handler
// inside an operation) or opened later cannot take the clusters back.
inline void remember_live(GraphMemo& memo, std::uint64_t revision) noexcept {
  if (active_frames() == 1) memo.live_at = revision;
}

// The view remembered for this tolerance at the present revision, shared;
// nullptr when there is none or the cache dropped it.
std::shared_ptr<const GraphUtil::GraphView> remembered_view(const GraphMemo& memo,
                                                            double tolerance) noexcept;

// Remembers the view read at `revision` when the clusters are known to exist
// then; else lets go of the one remembered before.
void remember_view(GraphMemo& memo, std::uint64_t revision,
                   const std::shared_ptr<const GraphUtil::GraphView>& view, double tolerance);

namespace graph_memo_detail {
const GraphUtil::GraphView* borrowed_view(const GraphMemo& memo, double tolerance) noexcept;

// Marks this thread as holding a borrowed view for the scope's life.
class ViewBorrow {
 public:
  ViewBorrow() noexcept;
  ~ViewBorrow();
  ViewBorrow(const ViewBorrow&) = delete;
  ViewBorrow& operator=(const ViewBorrow&) = delete;
};
}  // namespace graph_memo_detail

// Whether this thread holds a borrowed view now. Where Python code may run
// (the cancellation hook) a debug build asserts it does not: Python code may
// evict the view, and the borrow would read freed memory.
bool view_borrowed() noexcept;

// Runs f(view) on the view remembered for this tolerance at the present
// revision, borrowed without a count; a value-initialised result (nullopt,
// false) when there is none. The borrow is valid only until Python code runs:
// a kept view is dropped only by calls of this module (the cache evicting it,
// clear_store()), each holding the interpreter lock, which this thread keeps
// until Python code runs. So f must never poll, call the interpreter or make a
// Python object; its result is wrapped after the borrow ends.
template <class F>
auto with_borrowed_view(const GraphMemo& memo, double tolerance, F&& f) {
  using R = std::invoke_result_t<F&, const GraphUtil::GraphView&>;
  const GraphUtil::GraphView* view = graph_memo_detail::borrowed_view(memo, tolerance);
  if (view == nullptr) return R{};
  const graph_memo_detail::ViewBorrow borrow;
  return f(*view);
}

}  // namespace quorvelid::py
