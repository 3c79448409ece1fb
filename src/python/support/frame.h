// The store frame: every method that reads or creates entities converts its
// arguments first, then holds the outer store lock for its store work, and
// builds Python objects only after releasing it.
//
// The outer lock is a count of active frames: frames opened minus frames closed
// (the closing count is atomic: a frame opened under the interpreter lock may
// be closed by a kernel that has released it). Only
// clear_store() needs the store exclusively: holding the interpreter lock, it
// refuses to run while any frame is active instead of waiting for itself.
//
// A frame is also the unit of all-or-nothing creation: a frame left by an
// exception (MemoryError, KeyboardInterrupt from the cancellation hook, any
// error) takes back every row appended since it opened (StoreRollback), so
// store_stats() reads as before the call. It does so only when no frame of
// another thread opened meanwhile: a value hook that runs Python code may let
// another thread create entities, and those are kept (orphans of the failed
// call may then remain).
//
// A frame is also the operation cancellation speaks of (base/cancel.h): it
// owns the operation's token, which the worker pool hands to the threads that
// work for it. The token goes with the frame, so a stop asked of one call
// never reaches the next, and a frame opened by a signal handler during an
// operation has its own.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "support/entity.h"
#include "topology/store/store.h"

namespace quorvelid::py {

// The process-wide store, created by the first call that needs it.
TopologyStore& global_store();

// Number of store frames currently active (call with the interpreter lock held).
int active_frames() noexcept;

// In a child after fork only the forking thread exists: the active count
// becomes that thread's own (for a pthread_atfork child handler).
void reset_frames_after_fork() noexcept;

class StoreFrame {
 public:
  StoreFrame();
  // Takes back what the frame created when it is left by an exception.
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
  StoreRollback rollback_;
  int uncaught_;
  std::uint64_t opened_anywhere_;
  std::uint64_t opened_here_;
  CancelScope operation_;
};

// A frame that counts as active (clear_store() refuses to run under it) but
// keeps no rollback snapshot.
class CountedFrame {
 public:
  CountedFrame();
  ~CountedFrame();
  CountedFrame(const CountedFrame&) = delete;
  CountedFrame& operator=(const CountedFrame&) = delete;

 protected:
  TopologyStore& store_;

 private:
  CancelScope operation_;
};

// A frame for a read that creates nothing.
class StoreReadFrame : CountedFrame {
 public:
  [[nodiscard]] const TopologyStore& store() const noexcept { return store_; }
};

// A frame whose store work is one append that is all-or-nothing by itself
// (add_vertex): when it fails nothing was appended, so there is nothing to
// take back.
class StoreAppendFrame : CountedFrame {
 public:
  [[nodiscard]] TopologyStore& store() const noexcept { return store_; }
};

// Runs f(store, self's handle) inside a store frame, after the stale check.
template <TopologyKind K, class F>
decltype(auto) with_self(PyObject* self, F&& f) {
  const Handle<K> h = self_handle<K>(self);
  StoreFrame frame;
  frame.check(h);
  return f(frame.store(), h);
}

// Runs a query f(store, self's handle) inside a read frame, after the stale
// check: a query creates nothing, so it keeps no rollback snapshot.
template <TopologyKind K, class F>
decltype(auto) query_self(PyObject* self, F&& f) {
  const Handle<K> h = self_handle<K>(self);
  StoreReadFrame frame;
  frame.store().check(h);
  return f(frame.store(), h);
}

// Runs f(self's record) inside a read frame: the stale check and the read take
// one shared hold of the table (f must copy out what it needs).
template <TopologyKind K, class F>
decltype(auto) read_self(PyObject* self, F&& f) {
  const Handle<K> h = self_handle<K>(self);
  StoreReadFrame frame;
  return frame.store().template table<K>().read_live(h, std::forward<F>(f));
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
