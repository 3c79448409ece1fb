#include "base/cancel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/worker_pool.h"

namespace quorvelid {
namespace {

int g_asked = 0;
bool stop_on_third() noexcept { return ++g_asked >= 3; }

class CancelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_asked = 0;
    clear_cancel_request();
  }
  void TearDown() override {
    set_cancel_hook(nullptr);
    clear_cancel_request();
  }
};

TEST_F(CancelTest, WithoutAHookNothingStops) {
  set_cancel_hook(nullptr);
  EXPECT_NO_THROW(check_cancel());
  EXPECT_FALSE(cancel_requested());
}

TEST_F(CancelTest, TheHookIsAskedEveryNthTickAndItsAnswerStopsTheWork) {
  set_cancel_hook(&stop_on_third);
  CancelPoll poll(10);
  for (int i = 0; i < 29; ++i) poll.tick();
  EXPECT_EQ(g_asked, 2);
  EXPECT_FALSE(cancel_requested());
  EXPECT_THROW(poll.tick(), Cancelled);
  EXPECT_EQ(g_asked, 3);
  EXPECT_TRUE(cancel_requested());
}

TEST_F(CancelTest, BulkTicksCountTheirSteps) {
  set_cancel_hook(&stop_on_third);
  CancelPoll poll(100);
  poll.tick(250);  // one check per crossing, however many steps it covers
  EXPECT_EQ(g_asked, 1);
}

TEST_F(CancelTest, PollCancelAnswersWithoutThrowing) {
  set_cancel_hook(&stop_on_third);
  EXPECT_FALSE(poll_cancel());
  EXPECT_FALSE(poll_cancel());
  EXPECT_TRUE(poll_cancel());
  EXPECT_TRUE(cancel_requested());
}

bool always_stop() noexcept { return true; }

// A caller waiting for the pool polls the hook; the workers see the flag and the
// caller throws once they are done. A body that had not started by then is
// skipped, so the flag is seen by every body that ran.
TEST_F(CancelTest, APoolLoopStopsWhenItsCallerIsCancelled) {
  if (WorkerPool::serial_only()) GTEST_SKIP() << "no pool threads after fork";
  set_cancel_hook(&always_stop);
  std::atomic<bool> entered{false};
  std::atomic<bool> saw_flag{false};
  EXPECT_THROW(WorkerPool::parallel_for(1, 1,
                                        [&](std::size_t, std::size_t) {
                                          entered = true;
                                          while (!cancel_requested()) std::this_thread::yield();
                                          saw_flag = true;
                                        }),
               Cancelled);
  EXPECT_EQ(saw_flag.load(), entered.load());
}

}  // namespace
}  // namespace quorvelid
