#include "support/frame.h"

#include <atomic>
#include <cassert>

namespace quorvelid::py {

namespace {
TopologyStore* g_store = nullptr;
// Atomic: a kernel that releases the interpreter lock may end its frame on
// another thread while clear_store() reads the count.
std::atomic<int> g_active_frames{0};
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

StoreFrame::StoreFrame() : store_(global_store()) {
  g_active_frames.fetch_add(1, std::memory_order_acq_rel);
}

StoreFrame::~StoreFrame() { g_active_frames.fetch_sub(1, std::memory_order_acq_rel); }

}  // namespace quorvelid::py
