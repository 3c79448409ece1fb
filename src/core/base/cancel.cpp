#include "base/cancel.h"

namespace quorvelid {

namespace {
std::atomic<CancelHook> g_hook{nullptr};
std::atomic<bool> g_requested{false};
}  // namespace

void set_cancel_hook(CancelHook hook) noexcept { g_hook.store(hook, std::memory_order_release); }

bool poll_cancel() noexcept {
  const CancelHook hook = g_hook.load(std::memory_order_acquire);
  if (hook == nullptr || !hook()) return false;
  g_requested.store(true, std::memory_order_release);
  return true;
}

void check_cancel() {
  if (poll_cancel()) throw Cancelled{};
}

bool cancel_requested() noexcept { return g_requested.load(std::memory_order_acquire); }

void clear_cancel_request() noexcept { g_requested.store(false, std::memory_order_release); }

}  // namespace quorvelid
