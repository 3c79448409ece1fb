// A reader-writer lock for locks that are almost never contended (the store's
// tables: the interpreter lock serialises Python callers, and worker threads
// take shared holds only, to read). A bulk append's workers also write rows and
// parent lists, but under the exclusive holds their calling thread took: they
// take no lock themselves. Uncontended, a shared acquire and a shared release
// are one atomic read-modify-write each, and an exclusive acquire or release
// one more.
//
// State word: bit 0 a writer holds the lock, bit 1 a writer waits, bit 2 a
// reader waits, the rest the count of readers inside (or on their way in).
//
// The slow path is fair both ways. A waiting writer turns new readers away (the
// waiting bit) and gets in once the readers inside have left. Every exclusive
// release starts a new generation, and a reader that waited through one admits
// itself while no writer holds the lock, even with writers waiting: readers and
// writers alternate instead of either starving the other.
//
// Not re-entrant, neither way; it meets Lockable and SharedLockable, so
// std::unique_lock, std::shared_lock and std::condition_variable_any take it.
// A hold closes its thread's hook gate (base/hook_gate.h): it is released on
// the thread that took it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/hook_gate.h"

namespace quorvelid {

class RwLock {
 public:
  RwLock() = default;
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  void lock_shared() noexcept {
    const std::uint64_t s = state_.fetch_add(kReader, std::memory_order_acquire);
    if ((s & (kWriter | kWriterWaiting)) != 0) [[unlikely]]
      lock_shared_slow();
    hook_gate_close();
  }
  [[nodiscard]] bool try_lock_shared() noexcept {
    std::uint64_t s = state_.load(std::memory_order_relaxed);
    while ((s & (kWriter | kWriterWaiting)) == 0) {
      if (state_.compare_exchange_weak(s, s + kReader, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        hook_gate_close();
        return true;
      }
    }
    return false;
  }
  void unlock_shared() noexcept {
    hook_gate_reopen();
    release_shared();
  }

  void lock() noexcept {
    std::uint64_t expected = 0;
    if (!state_.compare_exchange_strong(expected, kWriter, std::memory_order_acquire,
                                        std::memory_order_relaxed)) [[unlikely]]
      lock_slow();
    hook_gate_close();
  }
  [[nodiscard]] bool try_lock() noexcept {
    std::uint64_t expected = 0;
    const bool taken = state_.compare_exchange_strong(expected, kWriter, std::memory_order_acquire,
                                                      std::memory_order_relaxed);
    if (taken) hook_gate_close();
    return taken;
  }
  void unlock() noexcept {
    hook_gate_reopen();
    const std::uint64_t s = state_.fetch_and(~kWriter, std::memory_order_release);
    if ((s & (kWriterWaiting | kReaderWaiting)) != 0) [[unlikely]]
      unlock_slow();
  }

 private:
  void release_shared() noexcept {
    const std::uint64_t s = state_.fetch_sub(kReader, std::memory_order_release);
    // The last reader out wakes a waiting writer.
    if ((s & kWriterWaiting) != 0 && (s >> kReaderShift) == 1) [[unlikely]]
      wake();
  }

  static constexpr std::uint64_t kWriter = 1;
  static constexpr std::uint64_t kWriterWaiting = 2;
  static constexpr std::uint64_t kReaderWaiting = 4;
  static constexpr int kReaderShift = 3;
  static constexpr std::uint64_t kReader = std::uint64_t{1} << kReaderShift;

  void lock_shared_slow() noexcept;
  void lock_slow() noexcept;
  void unlock_slow() noexcept;
  // Wakes every waiter after a change of state they may be waiting for.
  void wake() noexcept;

  std::atomic<std::uint64_t> state_{0};
  // The slow path: waiters check the state holding mutex_ and sleep on cv_;
  // whoever changes what they wait for takes mutex_ before notifying.
  std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t generation_ = 0;  // exclusive releases seen by waiters (under mutex_)
  int writers_waiting_ = 0;       // under mutex_
};

}  // namespace quorvelid
