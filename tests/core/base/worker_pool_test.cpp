#include "base/worker_pool.h"

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvelid {
namespace {

struct SizeCase {
  const char* num_threads;
  const char* rs_num_cpus;
  std::size_t expected;
};

class PoolSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PoolSize, FollowsTheEnvironmentRules) {
  const SizeCase c = GetParam();
  EXPECT_EQ(WorkerPool::size_from(c.num_threads, c.rs_num_cpus, 6), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, PoolSize,
                         ::testing::Values(SizeCase{nullptr, nullptr, 6}, SizeCase{"3", nullptr, 3},
                                           SizeCase{"0", "2", 6},  // 0 means the number of CPUs
                                           SizeCase{"3", "2", 3},  // the first variable wins
                                           SizeCase{"x", "2", 2},  // not a number: the second one
                                           SizeCase{"-1", "2", 2}, SizeCase{"", "4", 4},
                                           SizeCase{nullptr, "0", 6},  // 0 is not positive here
                                           SizeCase{nullptr, "abc", 6}, SizeCase{" 5", nullptr, 6},
                                           SizeCase{"12", nullptr, 12}, SizeCase{"+3", nullptr, 3},
                                           SizeCase{"+", "2", 2}, SizeCase{"3x", nullptr, 6},
                                           SizeCase{"99999999999999999999999", "2", 2}));

TEST(WorkerPool, HasAtLeastOneThreadAndCoversEveryIndexOnce) {
  EXPECT_GE(WorkerPool::size(), 1u);
  std::vector<std::atomic<int>> hits(10007);
  WorkerPool::parallel_for(hits.size(), 64, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) hits[i].fetch_add(1);
  });
  for (const auto& h : hits) EXPECT_EQ(h.load(), 1);
}

// Work runs on pool threads, never on the waiting caller; errors come back to it,
// and a loop started from a pool thread runs there instead of waiting on itself.
TEST(WorkerPool, RunsOnWorkersAndRethrows) {
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> on_caller{false};
  WorkerPool::parallel_for(100000, 16, [&](std::size_t, std::size_t) {
    if (std::this_thread::get_id() == caller) on_caller = true;
  });
  EXPECT_FALSE(on_caller.load());
  EXPECT_THROW(WorkerPool::run([] { throw std::runtime_error("job failed"); }), std::runtime_error);
  double nested = 0.0;
  WorkerPool::run(
      [&] { nested = WorkerPool::deterministic_sum(10000, 100, [](std::size_t) { return 0.5; }); });
  EXPECT_EQ(nested, 5000.0);
}

// The bits of the sum depend only on n and the grain, never on the thread count.
TEST(WorkerPool, DeterministicSumMatchesTheHalvingOrder) {
  std::vector<double> terms(100003);
  for (std::size_t i = 0; i < terms.size(); ++i)
    terms[i] = 1.0 / static_cast<double>(i + 1) * ((i % 3) ? 1.0 : -1e-3);
  const std::size_t grain = 257;
  // Reference: the same recursive halving on one thread.
  struct Ref {
    const std::vector<double>& t;
    std::size_t grain;
    double sum(std::size_t b, std::size_t e) const {
      if (e - b <= grain) {
        double s = -0.0;
        for (std::size_t i = b; i < e; ++i) s += t[i];
        return s;
      }
      const std::size_t mid = b + (e - b) / 2;
      return sum(b, mid) + sum(mid, e);
    }
  } ref{terms, grain};
  const double expected = ref.sum(0, terms.size());
  for (int round = 0; round < 5; ++round) {
    const double got =
        WorkerPool::deterministic_sum(terms.size(), grain, [&](std::size_t i) { return terms[i]; });
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
  }
  const double empty = WorkerPool::deterministic_sum(0, grain, [](std::size_t) { return 1.0; });
  EXPECT_TRUE(std::signbit(empty) && empty == 0.0);
}

}  // namespace
}  // namespace quorvelid

namespace quorvelid {
namespace {

// When another user of the scheduler in the process allows no worker threads,
// a loop must still finish (on the caller) rather than wait forever.
TEST(WorkerPool, FinishesWhenTheSchedulerAllowsNoWorkers) {
  (void)WorkerPool::size();
  double sum = 0.0;
  {
    tbb::global_control no_workers(tbb::global_control::max_allowed_parallelism, 1);
    sum = WorkerPool::deterministic_sum(1000, 16,
                                        [](std::size_t i) { return static_cast<double>(i); });
  }
  EXPECT_EQ(sum, 499500.0);
  EXPECT_EQ(WorkerPool::deterministic_sum(1000, 16, [](std::size_t) { return 1.0; }), 1000.0);
}

}  // namespace
}  // namespace quorvelid
