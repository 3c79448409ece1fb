// Cancellation of Booleans on the worker pool: the hook is asked on the
// calling thread only and never while it holds a table (a Python handler may
// read the store), and a stop ends its own operation only.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/cancel.h"
#include "boolean/boolean.h"
#include "support/solids.h"
#include "topology/cell/cell_measure.h"

namespace quorvelid::testing {
namespace {

constexpr auto kUnion = Boolean::BooleanOperation::Union;

std::thread::id g_caller;
const TopologyStore* g_store = nullptr;
std::atomic<int> g_calls{0};
std::atomic<int> g_elsewhere{0};
std::atomic<int> g_tables_held{0};
int g_stop_at = 0;  // the call that answers stop; 0: never

// Counts the calls by thread, and whether a handler could read every table
// (a shared hold fails only while this thread holds one exclusively: no other
// thread writes here).
bool counting_hook() noexcept {
  const int call = g_calls.fetch_add(1) + 1;
  if (std::this_thread::get_id() != g_caller) g_elsewhere.fetch_add(1);
  const TopologyStore& s = *g_store;
  for (const bool written :
       {s.cells.written_now(), s.shells.written_now(), s.faces.written_now(), s.wires.written_now(),
        s.edges.written_now(), s.vertices.written_now()}) {
    if (written) g_tables_held.fetch_add(1);
  }
  return g_stop_at != 0 && call >= g_stop_at;
}

struct Outcome {
  std::size_t faces;
  double volume;
  bool operator==(const Outcome&) const = default;
};

class CancelThreadTest : public SolidFixture {
 protected:
  void SetUp() override {
    g_caller = std::this_thread::get_id();
    g_store = &store;
    g_calls = 0;
    g_elsewhere = 0;
    g_tables_held = 0;
    g_stop_at = 0;
  }
  void TearDown() override { set_cancel_hook(nullptr); }

  // A 20 x 20 plate of height 1 with 20 x 20 square holes (about 10k ring
  // points: the operands are read on workers, the holes bridged there).
  CellHandle holed_plate() {
    std::vector<WireHandle> holes;
    for (int i = 0; i < 20; ++i) {
      for (int j = 0; j < 20; ++j) {
        const double x = i + 0.25;
        const double y = j + 0.25;
        holes.push_back(wire({{x, y, 0}, {x + 0.5, y, 0}, {x + 0.5, y + 0.5, 0}, {x, y + 0.5, 0}}));
      }
    }
    return Cell::prism(store, face(wire({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}}), holes),
                       1.0);
  }

  Outcome run(CellHandle a, CellHandle b) {
    const Boolean::BooleanResult r = Boolean::perform_operation(store, a, b, kUnion);
    EXPECT_TRUE(r.success) << r.message;
    const CellHandle c = r.topology->as<TopologyKind::Cell>();
    return {Cell::faces(store, c).size(), Cell::volume(store, c)};
  }
};

TEST_F(CancelThreadTest, HoledOperandsAskTheHookOnTheCallingThreadOnly) {
  const CellHandle plate = holed_plate();
  const CellHandle slab = Cell::box_cell(store, {4.1, 4.1, 0.5}, 10.3, 10.3, 1.0);
  const Outcome plain = run(plate, slab);
  set_cancel_hook(&counting_hook);
  const CancelScope operation;
  EXPECT_EQ(run(plate, slab), plain);
  EXPECT_GT(g_calls.load(), 0);
  EXPECT_EQ(g_elsewhere.load(), 0);
  EXPECT_EQ(g_tables_held.load(), 0);
}

// Each stop, wherever it comes, ends that operation; the next one is whole.
TEST_F(CancelThreadTest, CancelledBooleansInARowLeaveTheNextWhole) {
  const CellHandle a = uv_sphere(store, {0, 0, 0}, 1.0, 40, 80);
  const CellHandle b = uv_sphere(store, {0.3, 0.2, 0.1}, 1.0, 40, 80);
  const Outcome plain = run(a, b);
  set_cancel_hook(&counting_hook);
  for (const int stop_at : {1, 2, 5, 1, 3}) {
    {
      const CancelScope cancelled;
      g_calls = 0;
      g_stop_at = stop_at;
      EXPECT_THROW((void)Boolean::perform_operation(store, a, b, kUnion), Cancelled);
    }
    g_stop_at = 0;
    const CancelScope next;
    EXPECT_EQ(run(a, b), plain);
  }
  EXPECT_EQ(g_elsewhere.load(), 0);
  EXPECT_EQ(g_tables_held.load(), 0);
}

}  // namespace
}  // namespace quorvelid::testing
