#include "base/background.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

namespace quorvelid {

namespace {

struct Background {
  std::mutex mutex;
  std::condition_variable queued;
  std::condition_variable idle;  // a thread finished a job
  std::deque<std::function<void()>> jobs;
  int threads = 0;  // started
  int busy = 0;
};

constexpr int kThreads = 2;

// Never freed: the detached threads may still wait on it while the process
// exits, and a forked child replaces it rather than touching the parent's copy.
std::atomic<Background*> g_background{nullptr};

void run_jobs(Background* b) {
  std::unique_lock lock(b->mutex);
  for (;;) {
    b->queued.wait(lock, [&] { return !b->jobs.empty(); });
    std::function<void()> job = std::move(b->jobs.front());
    b->jobs.pop_front();
    ++b->busy;
    lock.unlock();
    try {
      job();
    } catch (...) {
      // Jobs do not throw; one that did has made nothing ready, which its
      // requester already handles.
    }
    job = nullptr;  // what the job holds is released outside the lock
    lock.lock();
    --b->busy;
    b->idle.notify_all();
  }
}

// fork() keeps only the calling thread. The parent waits until no job is
// running and holds the queue's lock across the fork, so the child's copy of
// every job's state is consistent (a job that was queued simply never runs
// there); the child then starts over with a queue of its own.
void before_fork() noexcept {
  Background* b = g_background.load();
  if (b == nullptr) return;
  std::unique_lock lock(b->mutex);
  b->idle.wait(lock, [&] { return b->busy == 0; });
  lock.release();
}
void after_fork_in_parent() noexcept {
  if (Background* b = g_background.load()) b->mutex.unlock();
}
void after_fork_in_child() noexcept {
  // On failure nothing is queued in the child any more (run_in_background
  // returns false); the parent's copy stays locked and unused.
  g_background.store(new (std::nothrow) Background);
}

Background* background() noexcept {
  static Background* const first = [] {
    auto* b = new (std::nothrow) Background;
    if (b != nullptr) {
      g_background.store(b);
      (void)pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
    }
    return b;
  }();
  (void)first;
  return g_background.load();
}

}  // namespace

bool run_in_background(std::function<void()>&& job) noexcept {
  Background* b = background();
  if (b == nullptr) return false;
  try {
    std::unique_lock lock(b->mutex);
    while (b->threads < kThreads) {
      std::thread(run_jobs, b).detach();
      ++b->threads;
    }
    b->jobs.push_back(std::move(job));
  } catch (...) {
    return false;
  }
  b->queued.notify_one();
  return true;
}

}  // namespace quorvelid
