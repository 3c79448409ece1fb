#include "support/frame.h"

namespace quorvelid::py {

namespace {
TopologyStore* g_store = nullptr;
int g_active_frames = 0;
}  // namespace

TopologyStore& global_store() {
  // Created under the interpreter lock, so two racing first uses see one store.
  // Never freed: entity objects may outlive every other module state.
  if (g_store == nullptr) g_store = new TopologyStore();
  return *g_store;
}

int active_frames() noexcept { return g_active_frames; }

StoreFrame::StoreFrame() : store_(global_store()) { ++g_active_frames; }

StoreFrame::~StoreFrame() { --g_active_frames; }

}  // namespace quorvelid::py
