#include "support/frame.h"

#include <atomic>
#include <cassert>
#include <exception>

namespace quorvelid::py {

namespace {
TopologyStore* g_store = nullptr;
// Frames opened so far by every thread, and closed so far: the active count is
// their difference. Frames open only under the interpreter lock, which orders
// the openings, so g_opened is read and written without a read-modify-write; a
// frame may close on a thread that released the interpreter lock, so closing
// counts atomically.
std::atomic<std::uint64_t> g_opened{0};
std::atomic<std::uint64_t> g_closed{0};

// This thread's frames opened so far (a frame whose difference of g_opened and
// this count is unchanged at its end saw no other thread's frame) and now
// active (what remains after fork in the child). Initial-exec: a plain offset
// from the thread pointer instead of a __tls_get_addr call on every frame.
struct ThreadFrames {
  std::uint64_t opened = 0;
  std::uint64_t active = 0;
};
[[gnu::tls_model("initial-exec")]] thread_local ThreadFrames t_frames;

TopologyStore& opened_store() {
  TopologyStore& store = global_store();
  g_opened.store(g_opened.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  ++t_frames.opened;
  return store;
}

}  // namespace

TopologyStore& global_store() {
  // Created under the interpreter lock, so two racing first uses see one store.
  // Never freed: entity objects may outlive every other module state.
  assert(PyGILState_Check());
  if (g_store == nullptr) g_store = new TopologyStore();
  return *g_store;
}

int active_frames() noexcept {
  // clear_store() reads the count and then clears under the interpreter lock.
  assert(PyGILState_Check());
  const std::uint64_t closed = g_closed.load(std::memory_order_acquire);
  return static_cast<int>(g_opened.load(std::memory_order_acquire) - closed);
}

void reset_frames_after_fork() noexcept {
  const std::uint64_t opened = g_opened.load(std::memory_order_relaxed);
  g_closed.store(opened - t_frames.active, std::memory_order_release);
}

StoreFrame::StoreFrame()
    : store_(opened_store()),
      rollback_(store_),
      uncaught_(std::uncaught_exceptions()),
      opened_anywhere_(g_opened.load(std::memory_order_relaxed)),
      opened_here_(t_frames.opened) {
  ++t_frames.active;
}

StoreFrame::~StoreFrame() {
  const bool failed = std::uncaught_exceptions() > uncaught_;
  if (failed) {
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

CountedFrame::CountedFrame() : store_(opened_store()) { ++t_frames.active; }

CountedFrame::~CountedFrame() {
  --t_frames.active;
  g_closed.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace quorvelid::py
