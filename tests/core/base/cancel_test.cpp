#include "base/cancel.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorvelid
