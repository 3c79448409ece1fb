#include "base/rw_lock.h"

namespace quorvelid {

void RwLock::lock_shared_slow() noexcept {
  // Step back out first: a writer waiting for the count to reach zero must not
  // wait for a reader that is itself waiting.
  release_shared();
  std::unique_lock guard(mutex_);
  const std::uint64_t generation = generation_;
  for (;;) {
    std::uint64_t s = state_.load(std::memory_order_relaxed);
    // After one exclusive release a waiting reader no longer yields to waiting
    // writers, only to a writer inside.
    const std::uint64_t blocking = generation_ != generation ? kWriter : (kWriter | kWriterWaiting);
    if ((s & blocking) == 0) {
      if (state_.compare_exchange_weak(s, s + kReader, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        return;
      }
      continue;
    }
    // Announce the wait, then look again: a release that came before the
    // announcement did not see it and will not wake this reader.
    s = state_.fetch_or(kReaderWaiting, std::memory_order_relaxed);
    if ((s & blocking) != 0) cv_.wait(guard);
  }
}

void RwLock::lock_slow() noexcept {
  std::unique_lock guard(mutex_);
  ++writers_waiting_;
  for (;;) {
    // The waiting bit stays set while any writer waits; it turns new readers away.
    std::uint64_t s = state_.fetch_or(kWriterWaiting, std::memory_order_relaxed) | kWriterWaiting;
    if ((s & kWriter) == 0 && (s >> kReaderShift) == 0) {
      if (state_.compare_exchange_weak(s, s | kWriter, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        break;
      }
      continue;
    }
    cv_.wait(guard);
  }
  if (--writers_waiting_ == 0) state_.fetch_and(~kWriterWaiting, std::memory_order_relaxed);
}

void RwLock::unlock_slow() noexcept {
  {
    std::lock_guard guard(mutex_);
    ++generation_;
    // Readers still blocked after waking set it again.
    state_.fetch_and(~kReaderWaiting, std::memory_order_relaxed);
  }
  cv_.notify_all();
}

void RwLock::wake() noexcept {
  { std::lock_guard guard(mutex_); }
  cv_.notify_all();
}

}  // namespace quorvelid
