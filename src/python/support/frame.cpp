#include "support/frame.h"

#include <atomic>
#include <cassert>
#include <exception>

namespace quorvelid::py {

namespace {
TopologyStore* g_store = nullptr;
// Atomic: a kernel that releases the interpreter lock may end its frame on
// another thread while clear_store() reads the count.
std::atomic<int> g_active_frames{0};
// Frames opened so far, by every thread and by this one: a frame whose
// difference of the two is unchanged at its end saw no other thread's frame.
std::atomic<std::uint64_t> g_opened{0};
thread_local std::uint64_t t_opened = 0;
// This thread's frames now active (what remains after fork in the child).
thread_local int t_active = 0;

TopologyStore& opened_store() {
  TopologyStore& store = global_store();
  g_opened.fetch_add(1, std::memory_order_acq_rel);
  ++t_opened;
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
  return g_active_frames.load(std::memory_order_acquire);
}

void reset_frames_after_fork() noexcept {
  g_active_frames.store(t_active, std::memory_order_release);
}

StoreFrame::StoreFrame()
    : store_(opened_store()),
      rollback_(store_),
      uncaught_(std::uncaught_exceptions()),
      opened_anywhere_(g_opened.load(std::memory_order_acquire)),
      opened_here_(t_opened) {
  ++t_active;
  g_active_frames.fetch_add(1, std::memory_order_acq_rel);
}

StoreFrame::~StoreFrame() {
  const bool failed = std::uncaught_exceptions() > uncaught_;
  const bool alone =
      g_opened.load(std::memory_order_acquire) - opened_anywhere_ == t_opened - opened_here_;
  // rollback_ (destroyed after this body) truncates unless committed here.
  if (!failed || !alone) rollback_.commit();
  --t_active;
  g_active_frames.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace quorvelid::py
