/*
 * Holds the process-wide store and the counts that make up the outer lock: a StoreFrame opens
 * through opened_store, which bumps the global and per-thread opened counts, and on close either
 * commits its rollback or lets it truncate, then counts itself closed with an atomic add. The
 * active count is opened minus both closed counts.
 */
#include "support/frame.h"

#include <atomic>
#include <cassert>
#include <exception>

namespace quorvelid::py {

namespace frame_detail {

TopologyStore* g_store = nullptr;
std::atomic<std::uint64_t> g_opened{0};
std::atomic<std::uint64_t> g_closed{0};
std::atomic<std::uint64_t> g_closed_held{0};
[[gnu::tls_model("initial-exec")]] thread_local constinit ThreadFrames t_frames;

TopologyStore& make_store() {
  // Never freed: entity objects may outlive every other module state.
  assert(PyGILState_Check());
  if (g_store == nullptr) g_store = new TopologyStore();
  return *g_store;
}

}  // namespace frame_detail

using frame_detail::g_closed;
using frame_detail::g_closed_held;
using frame_detail::g_opened;
using frame_detail::t_frames;

int active_frames() noexcept {
  // clear_store() reads the count and then clears under the interpreter lock.
  assert(PyGILState_Check());
  const std::uint64_t closed =
      g_closed.load(std::memory_order_acquire) + g_closed_held.load(std::memory_order_acquire);
  return static_cast<int>(g_opened.load(std::memory_order_acquire) - closed);
}

void reset_frames_after_fork() noexcept {
  const std::uint64_t opened = g_opened.load(std::memory_order_relaxed);
  g_closed_held.store(0, std::memory_order_relaxed);
  // Makes opened minus closed equal the frames this thread still has open: opened 10 with 2 active
  // stores 8.
  g_closed.store(opened - t_frames.active, std::memory_order_release);
}

StoreFrame::StoreFrame()
    : store_(frame_detail::opened_store()),
      rollback_(store_),
      uncaught_(std::uncaught_exceptions()),
      opened_anywhere_(g_opened.load(std::memory_order_relaxed)),
      opened_here_(t_frames.opened) {}

StoreFrame::~StoreFrame() {
  const bool failed = std::uncaught_exceptions() > uncaught_;
  if (failed) {
    // Equal growth means every frame opened since this one was this thread's own; otherwise the
    // rows are kept.
    const bool alone = g_opened.load(std::memory_order_acquire) - opened_anywhere_ ==
                       t_frames.opened - opened_here_;
    // rollback_ (destroyed after this body) truncates unless committed here.
    if (!alone) rollback_.commit();
  } else {
    rollback_.commit();
  }
  --t_frames.active;
  g_closed.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace quorvelid::py
