// The store frame: every method that reads or creates entities converts its
// arguments first, then holds the outer store lock for its store work, and
// builds Python objects only after releasing it.
//
// The outer lock is a count of active frames: frames opened minus frames closed
// (the closing count of StoreFrame is atomic: a frame opened under the
// interpreter lock may be closed by a kernel that has released it). Only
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
// operation has its own. Counted frames (reads and single appends of bounded
// cost, which never poll) are not operations: they own no token, and open and
// close without a read-modify-write, since a call that takes one costs a few
// tens of nanoseconds in all.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "support/entity.h"
#include "topology/store/store.h"

namespace quorvelid::py {

namespace frame_detail {
TopologyStore& make_store();
extern TopologyStore* g_store;
// Frames opened so far by every thread; frames that may close without the
// interpreter lock (StoreFrame), closed so far; counted frames, which open and
// close holding it, closed so far. The active count is the first minus the
// other two. Frames open only under the interpreter lock, which orders the
// openings and the counted closings, so those two counts are read and written
// without a read-modify-write.
extern std::atomic<std::uint64_t> g_opened;
extern std::atomic<std::uint64_t> g_closed;
extern std::atomic<std::uint64_t> g_closed_held;

// This thread's frames opened so far (a frame whose difference of g_opened and
// this count is unchanged at its end saw no other thread's frame) and now
// active (what remains after fork in the child). Initial-exec: a plain offset
// from the thread pointer instead of a __tls_get_addr call on every frame.
struct ThreadFrames {
  std::uint64_t opened = 0;
  std::uint64_t active = 0;
};
[[gnu::tls_model("initial-exec")]] extern thread_local constinit ThreadFrames t_frames;

inline TopologyStore& opened_store() {
  TopologyStore& store = g_store != nullptr ? *g_store : make_store();
  g_opened.store(g_opened.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  ++t_frames.opened;
  ++t_frames.active;
  return store;
}
}  // namespace frame_detail

// The process-wide store, created by the first call that needs it (under the
// interpreter lock, so two racing first uses see one store).
inline TopologyStore& global_store() {
  return frame_detail::g_store != nullptr ? *frame_detail::g_store : frame_detail::make_store();
}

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
// keeps no rollback snapshot and owns no operation token: its store work must
// be of bounded cost and never poll the cancellation hook (a poll would still
// see the hook, but workers would get no token). It opens and closes on one
// thread holding the interpreter lock.
class CountedFrame {
 public:
  CountedFrame() : store_(frame_detail::opened_store()) {}
  ~CountedFrame() {
    using frame_detail::g_closed_held;
    --frame_detail::t_frames.active;
    g_closed_held.store(g_closed_held.load(std::memory_order_relaxed) + 1,
                        std::memory_order_release);
  }
  CountedFrame(const CountedFrame&) = delete;
  CountedFrame& operator=(const CountedFrame&) = delete;

 protected:
  TopologyStore& store_;
};

// A frame for a read of bounded cost that creates nothing and never polls
// (one record, or the rings of a face).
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
