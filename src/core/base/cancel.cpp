#include "base/cancel.h"

#include "base/worker_pool.h"

namespace quorvelid {

namespace hook_gate_detail {
[[gnu::tls_model("initial-exec")]] thread_local constinit int t_closed = 0;
}  // namespace hook_gate_detail

namespace {
std::atomic<CancelHook> g_hook{nullptr};
[[gnu::tls_model("initial-exec")]] thread_local constinit CancelToken* t_token = nullptr;

// The hook's answer where this thread may ask it: the thread that started the
// operation (not a worker of the pool), with the gate open.
bool hook_says_stop() noexcept {
  if (!hook_gate_open() || WorkerPool::on_worker()) return false;
  const CancelHook hook = g_hook.load(std::memory_order_acquire);
  return hook != nullptr && hook();
}
}  // namespace

void set_cancel_hook(CancelHook hook) noexcept { g_hook.store(hook, std::memory_order_release); }

CancelToken* current_cancel_token() noexcept { return t_token; }

UseCancelToken::UseCancelToken(CancelToken* token) noexcept : previous_(t_token) {
  t_token = token;
}

UseCancelToken::~UseCancelToken() { t_token = previous_; }

bool cancel_requested() noexcept { return t_token != nullptr && t_token->requested(); }

bool poll_cancel() noexcept {
  if (cancel_requested()) return true;
  if (!hook_says_stop()) return false;
  if (t_token != nullptr) t_token->request();
  return true;
}

void check_cancel() {
  if (poll_cancel()) throw Cancelled{};
}

}  // namespace quorvelid
