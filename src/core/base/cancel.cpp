#include "base/cancel.h"

#include <exception>

#include "base/worker_pool.h"

namespace quorvelid {

namespace hook_gate_detail {
[[gnu::tls_model("initial-exec")]] thread_local constinit int t_closed = 0;
}  // namespace hook_gate_detail

namespace {
std::atomic<CancelHook> g_hook{nullptr};
std::atomic<bool (*)() noexcept> g_take{nullptr};
std::atomic<void (*)() noexcept> g_give_back{nullptr};
[[gnu::tls_model("initial-exec")]] thread_local constinit CancelToken* t_token = nullptr;
// An interrupt the probe took on this thread and not yet handed back.
[[gnu::tls_model("initial-exec")]] thread_local constinit bool t_taken = false;

bool ask_hook() noexcept {
  const CancelHook hook = g_hook.load(std::memory_order_acquire);
  return hook != nullptr && hook();
}

// Makes the taken interrupt pending again; with `run_hook` the hook handles it
// now (its answer changes nothing: the token is raised already).
void hand_back(bool run_hook) noexcept {
  t_taken = false;
  const auto give_back = g_give_back.load(std::memory_order_acquire);
  if (give_back != nullptr) give_back();
  if (run_hook) static_cast<void>(ask_hook());
}

// What the calling thread learns beyond the token: with the gate open the
// hook's answer, with it closed the probe's (which takes at most one interrupt
// per operation: the token stays raised). Workers learn nothing here.
bool calling_thread_says_stop() noexcept {
  if (WorkerPool::on_worker()) return false;
  if (hook_gate_open()) return ask_hook();
  if (t_token == nullptr || t_taken) return false;
  const auto take = g_take.load(std::memory_order_acquire);
  if (take == nullptr || !take()) return false;
  t_taken = true;
  return true;
}
}  // namespace

void set_cancel_hook(CancelHook hook) noexcept { g_hook.store(hook, std::memory_order_release); }

void set_interrupt_probe(InterruptProbe probe) noexcept {
  g_give_back.store(probe.give_back, std::memory_order_release);
  g_take.store(probe.take, std::memory_order_release);
}

CancelToken* current_cancel_token() noexcept { return t_token; }

UseCancelToken::UseCancelToken(CancelToken* token) noexcept : previous_(t_token) {
  t_token = token;
}

UseCancelToken::~UseCancelToken() { t_token = previous_; }

CancelScope::CancelScope() noexcept
    : use_(&token_),
      outermost_(use_.previous() == nullptr),
      uncaught_(std::uncaught_exceptions()) {}

CancelScope::~CancelScope() {
  if (!t_taken) return;
  // Under a closed gate an enclosing operation's polls or scope hand it back;
  // with none left, it is only made pending again.
  if (hook_gate_open()) {
    hand_back(std::uncaught_exceptions() > uncaught_);
  } else if (outermost_) {
    hand_back(false);
  }
}

bool cancel_requested() noexcept { return t_token != nullptr && t_token->requested(); }

bool poll_cancel() noexcept {
  if (t_taken && hook_gate_open()) hand_back(true);
  if (cancel_requested()) return true;
  if (!calling_thread_says_stop()) return false;
  if (t_token != nullptr) t_token->request();
  return true;
}

void check_cancel() {
  if (poll_cancel()) throw Cancelled{};
}

}  // namespace quorvelid
