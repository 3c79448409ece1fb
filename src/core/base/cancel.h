// Cancellation. Long kernel work (anything that can pass ~10 ms on large
// input) polls at regular points; the binding installs a hook that checks for
// pending signals, so Ctrl-C reaches the work. The kernel itself never sees
// Python: it only asks "stop now?".
//
// Two things answer that question:
// - The hook, consulted only on the thread that started the operation and
//   only while that thread holds no table lock (hook_gate.h): the hook may run
//   a Python signal handler, which may call back into the store. On a worker
//   of the pool, or under a table lock, a poll reads the token alone.
// - The operation's token (CancelToken): raised by the calling thread when
//   the hook asks to stop, read by every thread working for the operation.
//   The binding's store frame owns one per operation (CancelScope); the worker
//   pool hands the caller's token to the threads that run its pieces. A token
//   dies with its operation, so a stop never carries over to the next call.
//
// Where the gate is closed a third thing may answer: the interrupt probe, a
// lock-safe check that runs no handler (for the module: was SIGINT delivered,
// with Python's default handler in place). When it says yes it has taken the
// interrupt: the token is raised, so the work stops and takes back what it
// made, and the interrupt is handed back (InterruptProbe::give_back) once the
// gate opens: at the next poll that may consult the hook, at the latest when
// the operation's scope ends. If the operation is ending by an exception, the
// hook then runs at once, so the handler decides what the call raises.
//
// When a poll answers yes, check_cancel() throws Cancelled; the hook has
// already recorded why (for the module: the interpreter's pending exception),
// and the binding passes that on.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "base/hook_gate.h"

namespace quorvelid {

// Thrown by check_cancel() when the operation must stop.
struct Cancelled {};

// The other way long work ends early: memory for what it was about to create
// could not be reserved. what() names it ("cannot allocate 100000000
// vertices"); the binding raises MemoryError with that text.
class OutOfMemory : public std::bad_alloc {
 public:
  explicit OutOfMemory(std::string text) : text_(std::move(text)) {}
  [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// Returns true when the running operation must stop. Called on the thread that
// started the operation only, with no table lock held; must not throw.
using CancelHook = bool (*)() noexcept;

// Installs the hook (nullptr: never cancel). Set once at start-up.
void set_cancel_hook(CancelHook hook) noexcept;

// The lock-safe check (see above). take() is asked on the thread that started
// the operation, possibly under table locks, and must run no code that could
// call back into the store; it answers true once per interrupt, taking it.
// give_back() makes a taken interrupt pending again for the hook.
struct InterruptProbe {
  bool (*take)() noexcept = nullptr;
  void (*give_back)() noexcept = nullptr;
};

// Installs the probe ({}: none). Set once at start-up, with the hook.
void set_interrupt_probe(InterruptProbe probe) noexcept;

// One operation's stop request: raised once, never lowered.
class CancelToken {
 public:
  CancelToken() = default;
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  void request() noexcept { requested_.store(true, std::memory_order_release); }
  [[nodiscard]] bool requested() const noexcept {
    return requested_.load(std::memory_order_acquire);
  }

 private:
  std::atomic<bool> requested_{false};
};

// The token of the operation this thread works for; nullptr outside any.
[[nodiscard]] CancelToken* current_cancel_token() noexcept;

// Makes `token` this thread's for the guard's lifetime, then restores the one
// before (a worker taking up a piece of the caller's operation).
class UseCancelToken {
 public:
  explicit UseCancelToken(CancelToken* token) noexcept;
  ~UseCancelToken();
  UseCancelToken(const UseCancelToken&) = delete;
  UseCancelToken& operator=(const UseCancelToken&) = delete;

  [[nodiscard]] CancelToken* previous() const noexcept { return previous_; }

 private:
  CancelToken* previous_;
};

// One operation: a fresh token, this thread's while the scope lives. Scopes
// nest (a signal handler that calls the module during an operation runs its
// own), each with its own token.
//
// A scope that ends while an interrupt the probe took is still held hands it
// back; when the scope is left by an exception and the gate is open, the hook
// runs then, before the exception reaches the binding.
class CancelScope {
 public:
  CancelScope() noexcept;
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

  [[nodiscard]] CancelToken& token() noexcept { return token_; }

 private:
  CancelToken token_;
  UseCancelToken use_;
  bool outermost_;
  int uncaught_;
};

// Polls now and throws Cancelled when the operation must stop: its token is
// raised, or (on the calling thread, no table lock held) the hook asks to
// stop, or (on the calling thread, table locks held) the probe takes an
// interrupt; either raises the token for the workers.
void check_cancel();

// The same without throwing, for a caller that must first wait for its
// workers.
[[nodiscard]] bool poll_cancel() noexcept;

// True once this thread's operation was asked to stop: workers read this
// between steps and stop early; whoever waits for them then throws. Never
// consults the hook.
[[nodiscard]] bool cancel_requested() noexcept;

// An amortised poll for tight loops: polls (check_cancel) once every `every`
// ticks, so a loop of cheap steps pays one counter increment per step. It
// serves the calling thread and workers alike: check_cancel itself knows
// which one it runs on.
class CancelPoll {
 public:
  explicit CancelPoll(std::uint32_t every = 4096) noexcept : every_(every == 0 ? 1 : every) {}
  void tick() {
    if (++count_ >= every_) poll();
  }
  // Counts n steps at once (a loop whose steps differ in cost).
  void tick(std::uint64_t n) {
    count_ += n;
    if (count_ >= every_) poll();
  }

 private:
  void poll() {
    count_ = 0;
    check_cancel();
  }

  std::uint64_t every_;
  std::uint64_t count_ = 0;
};

}  // namespace quorvelid
