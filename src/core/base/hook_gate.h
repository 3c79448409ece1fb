// When this thread may consult the cancellation hook (cancel.h). The hook may
// run a Python signal handler, and the handler may call the module: it would
// wait forever for a table lock this thread holds, or for an edge this thread
// has claimed and not yet created. So every hold of a store lock (RwLock)
// closes the gate for its thread while it lasts, and so does HookPause, for
// the other stretches a handler must not enter. With the gate closed, polls
// read the operation's token only; the hook runs at the next poll after the
// gate opens again.
#pragma once

namespace quorvelid {

namespace hook_gate_detail {
// Store locks held and pauses open on this thread. Initial-exec: a plain
// offset from the thread pointer, as a lock's fast path needs.
[[gnu::tls_model("initial-exec")]] extern thread_local constinit int t_closed;
}  // namespace hook_gate_detail

// True while this thread may consult the hook (it holds no store lock and no
// pause is open).
[[nodiscard]] inline bool hook_gate_open() noexcept { return hook_gate_detail::t_closed == 0; }

// For the store's locks: one hold taken, one released.
inline void hook_gate_close() noexcept { ++hook_gate_detail::t_closed; }
inline void hook_gate_reopen() noexcept { --hook_gate_detail::t_closed; }

// Keeps the gate closed for its lifetime (edge claims pending, which a handler
// creating an edge over the same vertices would wait for).
class HookPause {
 public:
  HookPause() noexcept { hook_gate_close(); }
  ~HookPause() { hook_gate_reopen(); }
  HookPause(const HookPause&) = delete;
  HookPause& operator=(const HookPause&) = delete;
};

}  // namespace quorvelid
