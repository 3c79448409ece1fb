#include "base/cancel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "base/rw_lock.h"
#include "base/worker_pool.h"

namespace quorvelid {
namespace {

std::atomic<int> g_asked{0};
std::atomic<int> g_asked_elsewhere{0};
std::thread::id g_caller;

void count_ask() noexcept {
  g_asked.fetch_add(1);
  if (std::this_thread::get_id() != g_caller) g_asked_elsewhere.fetch_add(1);
}
bool stop_on_third() noexcept {
  count_ask();
  return g_asked.load() >= 3;
}
bool always_stop() noexcept {
  count_ask();
  return true;
}
bool never_stop() noexcept {
  count_ask();
  return false;
}

class CancelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_asked = 0;
    g_asked_elsewhere = 0;
    g_caller = std::this_thread::get_id();
  }
  void TearDown() override { set_cancel_hook(nullptr); }
};

TEST_F(CancelTest, WithoutAHookNothingStops) {
  const CancelScope operation;
  EXPECT_NO_THROW(check_cancel());
  EXPECT_FALSE(cancel_requested());
}

TEST_F(CancelTest, TheHookIsAskedEveryNthTickAndItsAnswerStopsTheWork) {
  CancelScope operation;
  set_cancel_hook(&stop_on_third);
  CancelPoll poll(10);
  for (int i = 0; i < 29; ++i) poll.tick();
  EXPECT_EQ(g_asked, 2);
  EXPECT_FALSE(cancel_requested());
  EXPECT_THROW(poll.tick(), Cancelled);
  EXPECT_EQ(g_asked, 3);
  EXPECT_TRUE(cancel_requested());
  EXPECT_TRUE(operation.token().requested());
}

TEST_F(CancelTest, BulkTicksCountTheirSteps) {
  set_cancel_hook(&stop_on_third);
  CancelPoll poll(100);
  poll.tick(250);  // one check per crossing, however many steps it covers
  EXPECT_EQ(g_asked, 1);
}

// Once raised, the token answers: the hook is not asked again.
TEST_F(CancelTest, PollCancelAnswersWithoutThrowing) {
  const CancelScope operation;
  set_cancel_hook(&stop_on_third);
  EXPECT_FALSE(poll_cancel());
  EXPECT_FALSE(poll_cancel());
  EXPECT_TRUE(poll_cancel());
  EXPECT_TRUE(poll_cancel());
  EXPECT_TRUE(cancel_requested());
  EXPECT_EQ(g_asked, 3);
}

// Outside any operation a stop still throws; nothing stays raised.
TEST_F(CancelTest, WithoutAnOperationAStopThrowsAndIsForgotten) {
  set_cancel_hook(&always_stop);
  EXPECT_THROW(check_cancel(), Cancelled);
  EXPECT_FALSE(cancel_requested());
}

// A handler's operation during another has its own token, and the outer one
// is this thread's again once it ends.
TEST_F(CancelTest, ScopesNestEachWithItsOwnToken) {
  CancelScope outer;
  outer.token().request();
  {
    CancelScope inner;
    EXPECT_EQ(current_cancel_token(), &inner.token());
    EXPECT_FALSE(cancel_requested());
  }
  EXPECT_EQ(current_cancel_token(), &outer.token());
  EXPECT_TRUE(cancel_requested());
}

// While this thread holds a store lock (either way) or a pause, a poll reads
// the token only: the hook may run a handler that takes the same lock.
TEST_F(CancelTest, TheHookWaitsWhileALockOrAPauseIsHeld) {
  set_cancel_hook(&never_stop);
  RwLock table;
  {
    const std::unique_lock hold(table);
    check_cancel();
  }
  {
    const std::shared_lock hold(table);
    ASSERT_TRUE(table.try_lock_shared());
    table.unlock_shared();
    check_cancel();
  }
  {
    const HookPause pause;
    check_cancel();
  }
  EXPECT_EQ(g_asked, 0);
  EXPECT_TRUE(hook_gate_open());
  check_cancel();
  EXPECT_EQ(g_asked, 1);
}

// A caller waiting for the pool polls the hook; the workers see the token and
// the caller throws once they are done. A body that had not started by then is
// skipped, so the token is seen by every body that ran.
TEST_F(CancelTest, APoolLoopStopsWhenItsCallerIsCancelled) {
  if (WorkerPool::serial_only()) GTEST_SKIP() << "no pool threads after fork";
  set_cancel_hook(&always_stop);
  std::atomic<bool> entered{false};
  std::atomic<bool> saw_token{false};
  const auto spin = [&](std::size_t, std::size_t) {
    entered = true;
    while (!cancel_requested()) std::this_thread::yield();
    saw_token = true;
  };
  // Outside any operation the hand-over makes its own token.
  EXPECT_THROW(WorkerPool::parallel_for(1, 1, spin), Cancelled);
  EXPECT_EQ(saw_token.load(), entered.load());
  {
    CancelScope operation;
    entered = false;
    saw_token = false;
    EXPECT_THROW(WorkerPool::parallel_for(1, 1, spin), Cancelled);
    EXPECT_EQ(saw_token.load(), entered.load());
    EXPECT_TRUE(operation.token().requested());
  }
  EXPECT_EQ(g_asked_elsewhere, 0);
}

// After a cancelled operation the next one runs to the end: every piece, no
// stop carried over.
TEST_F(CancelTest, AStopDiesWithItsOperation) {
  for (int round = 0; round < 3; ++round) {
    {
      const CancelScope cancelled;
      set_cancel_hook(&always_stop);
      EXPECT_THROW(
          WorkerPool::parallel_pieces(1000, 10, [](std::size_t, std::size_t) { check_cancel(); }),
          Cancelled);
      set_cancel_hook(nullptr);
    }
    const CancelScope next;
    std::atomic<std::size_t> covered{0};
    WorkerPool::parallel_pieces(1000, 10, [&](std::size_t begin, std::size_t end) {
      check_cancel();
      covered += end - begin;
    });
    EXPECT_EQ(covered.load(), 1000u);
  }
}

// Polls inside pieces and waits: the hook is asked on the calling thread only.
TEST_F(CancelTest, PiecesNeverAskTheHookOnAWorker) {
  const CancelScope operation;
  set_cancel_hook(&never_stop);
  WorkerPool::parallel_pieces(64, 1, [](std::size_t, std::size_t) {
    CancelPoll poll(1);
    for (int i = 0; i < 100; ++i) poll.tick();
    // A nested loop polls from its worker too.
    WorkerPool::parallel_pieces(4, 1, [](std::size_t, std::size_t) { check_cancel(); });
  });
  EXPECT_GT(g_asked, 0);
  EXPECT_EQ(g_asked_elsewhere, 0);
}

// The pieces depend on n and grain alone; one piece stays on this thread.
class PieceLoopTest : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(PieceLoopTest, PiecesAreFixedByCountAndGrain) {
  const auto [n, grain] = GetParam();
  const std::size_t step = grain == 0 ? 1 : grain;
  std::vector<std::size_t> ends((n + step - 1) / step, 0);
  std::atomic<int> off_caller{0};
  const std::thread::id caller = std::this_thread::get_id();
  WorkerPool::parallel_pieces(n, grain, [&](std::size_t begin, std::size_t end) {
    ASSERT_EQ(begin % step, 0u);
    ends[begin / step] = end;
    if (std::this_thread::get_id() != caller) off_caller.fetch_add(1);
  });
  for (std::size_t k = 0; k < ends.size(); ++k) EXPECT_EQ(ends[k], std::min(n, (k + 1) * step));
  if (ends.size() <= 1) {
    EXPECT_EQ(off_caller.load(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PieceLoopTest,
                         ::testing::Values(std::tuple{0, 4}, std::tuple{1, 4}, std::tuple{4, 4},
                                           std::tuple{5, 4}, std::tuple{1000, 7}, std::tuple{3, 0},
                                           std::tuple{100000, 256}));

// A stand-in for SIGINT: `g_interrupts` delivered, taken by the probe, made
// pending again by give_back; the hook "runs the handler" of a pending one.
int g_interrupts = 0;
int g_given_back = 0;
int g_handled = 0;
// Probes asked from a thread other than the one that set the probe up.
std::atomic<int> g_probes_off_thread{0};
std::thread::id g_probe_owner;
bool take_one() noexcept {
  if (std::this_thread::get_id() != g_probe_owner) ++g_probes_off_thread;
  if (g_interrupts == 0) return false;
  --g_interrupts;
  return true;
}
void give_back_one() noexcept {
  ++g_given_back;
  ++g_interrupts;
}
bool handle_pending() noexcept {
  if (g_interrupts == 0) return false;
  g_interrupts = 0;
  ++g_handled;
  return true;
}

class InterruptProbeTest : public CancelTest {
 protected:
  void SetUp() override {
    CancelTest::SetUp();
    g_interrupts = g_given_back = g_handled = 0;
    g_probes_off_thread = 0;
    g_probe_owner = std::this_thread::get_id();
    set_cancel_hook(&handle_pending);
    set_interrupt_probe({&take_one, &give_back_one});
  }
  void TearDown() override {
    set_interrupt_probe({});
    CancelTest::TearDown();
  }
};

TEST_F(InterruptProbeTest, UnderALockTheProbeStopsAndTheHandlerRunsOnceWhenTheScopeUnwinds) {
  EXPECT_THROW(
      {
        const CancelScope operation;
        const HookPause locked;
        EXPECT_NO_THROW(check_cancel());
        g_interrupts = 1;
        try {
          check_cancel();
        } catch (const Cancelled&) {
          // Taken, the token raised, the handler not run under the lock.
          EXPECT_TRUE(cancel_requested());
          EXPECT_EQ(std::tuple(g_interrupts, g_given_back, g_handled), std::tuple(0, 0, 0));
          EXPECT_THROW(check_cancel(), Cancelled);
          EXPECT_EQ(g_given_back, 0);
          throw;
        }
      },
      Cancelled);
  EXPECT_EQ(std::tuple(g_interrupts, g_given_back, g_handled), std::tuple(0, 1, 1));
}

TEST_F(InterruptProbeTest, TheFirstPollWithTheGateOpenHandsItBack) {
  const CancelScope operation;
  {
    const HookPause locked;
    g_interrupts = 1;
    EXPECT_TRUE(poll_cancel());
  }
  EXPECT_EQ(g_handled, 0);
  EXPECT_TRUE(poll_cancel());
  EXPECT_EQ(std::tuple(g_interrupts, g_given_back, g_handled), std::tuple(0, 1, 1));
}

TEST_F(InterruptProbeTest, NeverAskedWithTheGateOpenOnWorkersOrOutsideAnOperation) {
  g_interrupts = 1;
  {
    const HookPause locked;
    EXPECT_FALSE(poll_cancel());  // no operation
  }
  const CancelScope operation;
  {
    // The caller may ask the probe while it waits for the worker (it holds the
    // gate closed): nothing is pending then, and the worker itself never asks.
    g_interrupts = 0;
    const HookPause locked;
    std::atomic<bool> worker_stopped{false};
    WorkerPool::run([&] { worker_stopped = poll_cancel(); });
    EXPECT_FALSE(worker_stopped.load());
    EXPECT_EQ(g_probes_off_thread.load(), 0);
  }
  g_interrupts = 1;
  EXPECT_TRUE(poll_cancel());  // gate open: the hook, not the probe
  EXPECT_EQ(std::tuple(g_interrupts, g_given_back, g_handled), std::tuple(0, 0, 1));
}

TEST_F(InterruptProbeTest, AScopeLeftNormallyOnlyMakesItPendingAgain) {
  {
    const CancelScope operation;
    const HookPause locked;
    g_interrupts = 1;
    EXPECT_TRUE(poll_cancel());
  }
  EXPECT_EQ(std::tuple(g_interrupts, g_given_back, g_handled), std::tuple(1, 1, 0));
}

}  // namespace
}  // namespace quorvelid
