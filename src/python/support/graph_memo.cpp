#include "support/graph_memo.h"

#include <bit>

#include "support/frame.h"

namespace quorvelid::py {

namespace {

// The memo holds the view kept for the graph with this tolerance at the
// present revision.
bool remembers_view(const GraphMemo& memo, double tolerance) noexcept {
  return known_live(memo) && memo.view_at == memo.live_at &&
         memo.view_tolerance == std::bit_cast<std::uint64_t>(tolerance);
}

}  // namespace

// That view, shared (nullptr when the memo holds none, or the cache dropped it).
std::shared_ptr<const GraphUtil::GraphView> remembered_view(const GraphMemo& memo,
                                                            double tolerance) noexcept {
  if (!remembers_view(memo, tolerance)) return nullptr;
  return memo.view.lock();
}

namespace {
// Borrows this thread holds now (with_borrowed_view).
thread_local int t_view_borrows = 0;
}  // namespace

bool view_borrowed() noexcept { return t_view_borrows != 0; }

namespace graph_memo_detail {

// The same view borrowed, without a count (with_borrowed_view says for how long).
const GraphUtil::GraphView* borrowed_view(const GraphMemo& memo, double tolerance) noexcept {
  if (!remembers_view(memo, tolerance) || memo.view.expired()) return nullptr;
  return memo.view_address;
}

ViewBorrow::ViewBorrow() noexcept { ++t_view_borrows; }
ViewBorrow::~ViewBorrow() { --t_view_borrows; }

}  // namespace graph_memo_detail

// Remembers the view read at `revision`, when the clusters are known to exist
// then; else lets go of the one remembered before (what the weak count keeps of
// a dropped view goes back with it).
void remember_view(GraphMemo& memo, std::uint64_t revision,
                   const std::shared_ptr<const GraphUtil::GraphView>& view, double tolerance) {
  if (memo.live_at != revision) {
    memo.view.reset();
    memo.view_address = nullptr;
    return;
  }
  memo.view = view;
  memo.view_address = view.get();
  memo.view_at = revision;
  memo.view_tolerance = std::bit_cast<std::uint64_t>(tolerance);
}

}  // namespace quorvelid::py
