// A stop anywhere in a Boolean, late ones included (the weld's repair, the
// result append), ends that operation with Cancelled and leaves the store and
// the next operation as they would have been.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "base/cancel.h"
#include "boolean/boolean.h"
#include "support/solids.h"
#include "topology/cell/cell_measure.h"

namespace quorvelid::testing {
namespace {

constexpr auto kUnion = Boolean::BooleanOperation::Union;

std::thread::id g_caller;
int g_calls = 0;
int g_stop_at = 0;  // the call that answers stop; 0: never

// Counts the calls on the calling thread (a worker never asks) and answers
// stop at the g_stop_at-th. Serves as the hook (asked with no table held) and
// as the interrupt probe (asked under the tables: the result append).
bool stop_at_call() noexcept {
  if (std::this_thread::get_id() != g_caller) return false;
  return ++g_calls == g_stop_at;
}
bool never() noexcept { return false; }
void nothing() noexcept {}

enum class AskedBy { Hook, Probe };

struct Outcome {
  std::size_t faces;
  double volume;
  bool operator==(const Outcome&) const = default;
};

class LateCancelTest : public SolidFixture, public ::testing::WithParamInterface<AskedBy> {
 protected:
  void SetUp() override {
    g_caller = std::this_thread::get_id();
    g_calls = 0;
    g_stop_at = 0;
    if (GetParam() == AskedBy::Hook) {
      set_cancel_hook(&stop_at_call);
    } else {
      set_cancel_hook(&never);
      set_interrupt_probe({&stop_at_call, &nothing});
    }
  }
  void TearDown() override {
    set_cancel_hook(nullptr);
    set_interrupt_probe({});
  }

  // The union's faces and volume, and the calls asked during it; the union is
  // then taken back, so every run meets the store alike.
  Outcome run(CellHandle a, CellHandle b, int& calls) {
    const StoreRollback rollback(store);
    const CancelScope operation;
    g_calls = 0;
    const Boolean::BooleanResult r = Boolean::perform_operation(store, a, b, kUnion);
    calls = g_calls;
    EXPECT_TRUE(r.success) << r.message;
    const CellHandle c = r.topology->as<TopologyKind::Cell>();
    return {Cell::faces(store, c).size(), Cell::volume(store, c)};
  }
};

// Stops spread over the whole operation, by call count (the waits for workers
// add calls now and then, so the stops stay below the fewest a whole run made,
// after a first run has grown the edge map): each throws, the rollback (as the
// binding's frame does it) leaves every table as it was, and the union after
// it is the same as before.
TEST_P(LateCancelTest, StopsFromFirstToLastPollLeaveTheStoreAndTheNextUnion) {
  const CellHandle a = uv_sphere(store, {0, 0, 0}, 1.0, 60, 120);
  const CellHandle b = uv_sphere(store, {0.3, 0.2, 0.1}, 1.0, 60, 120);
  int calls = 0;
  const Outcome plain = run(a, b, calls);
  int fewest = calls;
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(run(a, b, calls), plain);
    fewest = std::min(fewest, calls);
  }
  ASSERT_GE(fewest, 8) << "too few polls to spread the stops over";
  for (const int eighths : {1, 2, 3, 4, 5, 6, 7}) {
    const auto before = store.published_sizes();
    {
      const StoreRollback rollback(store);
      const CancelScope cancelled;
      g_calls = 0;
      g_stop_at = std::max(1, fewest * eighths / 8);
      EXPECT_THROW((void)Boolean::perform_operation(store, a, b, kUnion), Cancelled)
          << "stop at call " << g_stop_at;
    }
    g_stop_at = 0;
    EXPECT_EQ(store.published_sizes(), before) << "stop at " << eighths << "/8 of the polls";
    EXPECT_EQ(run(a, b, calls), plain);
  }
}

INSTANTIATE_TEST_SUITE_P(Polls, LateCancelTest, ::testing::Values(AskedBy::Hook, AskedBy::Probe),
                         [](const ::testing::TestParamInfo<AskedBy>& param) {
                           return param.param == AskedBy::Hook ? "ByTheHook" : "ByTheProbe";
                         });

}  // namespace
}  // namespace quorvelid::testing
