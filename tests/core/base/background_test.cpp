// Background destruction: what a stopping operation hands over is destroyed
// on another thread, and only when the scope is left by an exception.
#include "base/background.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvelid {
namespace {

// Reports the thread its destructor runs on (a moved-from one reports nothing).
struct ReportsItsEnd {
  std::unique_ptr<std::promise<std::thread::id>> done;
  ReportsItsEnd() : done(std::make_unique<std::promise<std::thread::id>>()) {}
  ReportsItsEnd(ReportsItsEnd&&) noexcept = default;
  ~ReportsItsEnd() {
    if (done) done->set_value(std::this_thread::get_id());
  }
};

TEST(Background, HandedOverValuesAreDestroyedOnAnotherThread) {
  ReportsItsEnd value;
  std::future<std::thread::id> ended = value.done->get_future();
  std::vector<std::vector<int>> rings(1000, std::vector<int>(4, 1));
  destroy_in_background(std::move(value), std::move(rings));
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(ended.get(), std::this_thread::get_id());
}

// How many rings the scope's own destructors still found (the guard runs
// before them), left by an exception or not.
std::size_t rings_left_at_scope_end(bool throws) {
  std::size_t left = 0;
  try {
    std::vector<std::vector<int>> rings(1000, std::vector<int>(4, 1));
    struct Count {
      const std::vector<std::vector<int>>& rings;
      std::size_t& left;
      ~Count() { left = rings.size(); }
    } count{rings, left};
    const ReleaseOnUnwind release(rings);
    if (throws) throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  return left;
}

TEST(Background, ReleaseOnUnwindTakesTheValuesOnlyWhenAnExceptionLeaves) {
  EXPECT_EQ(rings_left_at_scope_end(false), 1000u);
  EXPECT_EQ(rings_left_at_scope_end(true), 0u);
}

}  // namespace
}  // namespace quorvelid
