// The cancellation hook. Long kernel work (anything that can pass ~10 ms on
// large input) polls it at regular points on the calling thread; the binding
// installs a hook that checks for pending signals, so Ctrl-C reaches the work.
// The kernel itself never sees Python: it only asks "stop now?".
//
// When the hook answers yes, check_cancel() throws Cancelled; the hook has
// already recorded why (for the module: the interpreter's pending exception),
// and the binding passes that on. Worker threads never call the hook: the
// calling thread raises the shared flag, and workers read cancel_requested().
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

namespace quorvelid {

// Thrown by check_cancel() when the hook asks the work to stop.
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
// started the operation only; must not throw.
using CancelHook = bool (*)() noexcept;

// Installs the hook (nullptr: never cancel). Set once at start-up.
void set_cancel_hook(CancelHook hook) noexcept;

// Consults the hook now; throws Cancelled (after raising the worker flag) when
// it asks to stop. Call it with no table lock held: the hook may run Python
// code (a signal handler) that calls back into the kernel.
void check_cancel();

// The same without throwing, for a caller that must first wait for its
// workers: true (the worker flag raised) when the hook asks to stop.
[[nodiscard]] bool poll_cancel() noexcept;

// True while the worker flag is raised: workers poll this and stop early; the
// caller then throws. The flag is one for the whole process, not per thread or
// operation: check_cancel() or poll_cancel() raises it when the hook asks to
// stop, and it stays raised until clear_cancel_request() lowers it.
[[nodiscard]] bool cancel_requested() noexcept;

// Lowers the worker flag; the worker pool does this before it hands a
// caller's loop to its threads (and a forked child before anything runs).
void clear_cancel_request() noexcept;

// An amortised poll for tight loops: consults the hook once every `every`
// ticks, so a loop of cheap steps pays one counter increment per step.
// On a worker thread (on_worker) it reads the worker flag instead of the hook,
// throwing Cancelled once the flag is raised.
class CancelPoll {
 public:
  explicit CancelPoll(std::uint32_t every = 4096, bool on_worker = false) noexcept
      : every_(every == 0 ? 1 : every), on_worker_(on_worker) {}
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
    if (!on_worker_) {
      check_cancel();
    } else if (cancel_requested()) {
      throw Cancelled{};
    }
  }

  std::uint64_t every_;
  std::uint64_t count_ = 0;
  bool on_worker_;
};

}  // namespace quorvelid
