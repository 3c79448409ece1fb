// The store frame: every method that reads or creates entities converts its
// arguments first, then holds the outer store lock for its store work, and
// builds Python objects only after releasing it.
//
// The outer lock is a count of active frames (atomic: a frame opened under the
// interpreter lock may be closed by a kernel that has released it). Only
// clear_store() needs the store exclusively: holding the interpreter lock, it
// refuses to run while any frame is active instead of waiting for itself.
#pragma once

#include <vector>

#include "support/entity.h"
#include "topology/store/store.h"

namespace quorvelid::py {

// The process-wide store, created by the first call that needs it.
TopologyStore& global_store();

// Number of store frames currently active (call with the interpreter lock held).
int active_frames() noexcept;

class StoreFrame {
 public:
  StoreFrame();
  ~StoreFrame();
  StoreFrame(const StoreFrame&) = delete;
  StoreFrame& operator=(const StoreFrame&) = delete;

  [[nodiscard]] TopologyStore& store() const noexcept { return store_; }

  // A handle kept across clear_store() may point past its table or at a row that
  // now holds another entity: refuse it before any work is done.
  template <TopologyKind K>
  void check(Handle<K> h) const {
    store_.check(h);
  }
  template <TopologyKind K>
  void check(const std::vector<Handle<K>>& handles) const {
    store_.check(handles);
  }
  void check(TopologyHandle h) const { store_.check(h); }

 private:
  TopologyStore& store_;
};

// Runs f(store, self's handle) inside a store frame, after the stale check.
template <TopologyKind K, class F>
decltype(auto) with_self(PyObject* self, F&& f) {
  const Handle<K> h = self_handle<K>(self);
  StoreFrame frame;
  frame.check(h);
  return f(frame.store(), h);
}

// Runs f(store, a, b) inside a store frame, after checking both handles.
template <TopologyKind K, class F>
decltype(auto) with_pair(Handle<K> a, Handle<K> b, F&& f) {
  StoreFrame frame;
  frame.check(a);
  frame.check(b);
  return f(frame.store(), a, b);
}

}  // namespace quorvelid::py
