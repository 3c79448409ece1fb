#include "base/rw_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace quorvelid {
namespace {

TEST(RwLock, SharedHoldsCoexistAndExcludeWriters) {
  RwLock lock;
  lock.lock_shared();
  EXPECT_TRUE(lock.try_lock_shared());
  EXPECT_FALSE(lock.try_lock());
  lock.unlock_shared();
  lock.unlock_shared();
  EXPECT_TRUE(lock.try_lock());
  EXPECT_FALSE(lock.try_lock_shared());
  EXPECT_FALSE(lock.try_lock());
  lock.unlock();
  EXPECT_TRUE(lock.try_lock_shared());
  lock.unlock_shared();
}

// Writers keep two counters equal under the exclusive hold; readers must never
// see them apart, and no increment may be lost.
TEST(RwLock, ReadersNeverSeeAHalfWrittenPairAndNoWriteIsLost) {
  RwLock lock;
  long first = 0;
  long second = 0;
  constexpr int kWriters = 4;
  constexpr int kReaders = 4;
  constexpr int kRounds = 20000;
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kWriters; ++t) {
    threads.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        std::unique_lock hold(lock);
        ++first;
        ++second;
      }
    });
  }
  for (int t = 0; t < kReaders; ++t) {
    threads.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        std::shared_lock hold(lock);
        if (first != second) torn.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(first, long{kWriters} * kRounds);
  EXPECT_EQ(second, first);
}

// A writer waiting behind a stream of overlapping readers still gets in: new
// readers queue behind it.
TEST(RwLock, AWaitingWriterIsNotStarvedByReaders) {
  RwLock lock;
  std::atomic<bool> written{false};
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        std::shared_lock hold(lock);
        std::this_thread::yield();
      }
    });
  }
  std::thread writer([&] {
    std::unique_lock hold(lock);
    written.store(true);
  });
  // A starved writer must fail here, not hang: the sanitizer lane runs this
  // binary without ctest's timeout. The readers stop either way, which lets a
  // starved writer in, so every thread joins.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!written.load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool in_time = written.load();
  stop.store(true);
  writer.join();
  for (auto& th : readers) th.join();
  EXPECT_TRUE(in_time) << "the writer still waited behind the readers after 20 s";
}

}  // namespace
}  // namespace quorvelid
