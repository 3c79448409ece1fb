// Closed results of the general route: offset faceted spheres whose seams put
// an edge of one operand within a few weld steps of an edge of the other.
#include <gtest/gtest.h>

#include <vector>

#include "boolean/boolean.h"
#include "support/solids.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_round_shapes.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"

namespace quorvelid::testing {
namespace {

using Boolean::BooleanOperation;

// The operation succeeds and every shell of its cell is closed.
void expect_closed_result(TopologyStore& store, CellHandle a, CellHandle b, BooleanOperation op) {
  const Boolean::BooleanResult r = Boolean::perform_operation(store, a, b, op);
  ASSERT_TRUE(r.success) << r.message;
  const CellHandle c = r.topology->as<TopologyKind::Cell>();
  for (const ShellHandle& s : Cell::shells(store, c)) EXPECT_TRUE(Shell::is_closed(store, s));
}

struct SphereCase {
  std::uint64_t u;
  std::uint64_t v;
  Point3 offset;
  BooleanOperation op;
};

class OffsetSpheres : public ::testing::TestWithParam<SphereCase> {};

// Seams where an edge of one sphere passes within a few weld steps of an edge
// of the other.
TEST_P(OffsetSpheres, ResultIsClosed) {
  const SphereCase& k = GetParam();
  TopologyStore store;
  const CellHandle a = Cell::sphere(store, {0, 0, 0}, 1.0, k.u, k.v);
  const CellHandle b = Cell::sphere(store, k.offset, 1.0, k.u, k.v);
  expect_closed_result(store, a, b, k.op);
}

INSTANTIATE_TEST_SUITE_P(
    Seams, OffsetSpheres,
    ::testing::Values(SphereCase{51,
                                 19,
                                 {0.41901059597445112, -0.87430455091258208, 0.52338556597561137},
                                 BooleanOperation::Union},
                      SphereCase{45,
                                 17,
                                 {-0.78845138068386778, -0.27473685723629693, 0.26792360449402974},
                                 BooleanOperation::Union},
                      SphereCase{45,
                                 17,
                                 {-0.78845138068386778, -0.27473685723629693, 0.26792360449402974},
                                 BooleanOperation::Difference},
                      SphereCase{38,
                                 32,
                                 {0.72990098560129135, 0.18899795891587512, -0.43961434605780531},
                                 BooleanOperation::Union},
                      SphereCase{45,
                                 33,
                                 {0.48166548344640747, -0.28940927614838374, -0.39666226766930035},
                                 BooleanOperation::Union},
                      SphereCase{58,
                                 10,
                                 {0.83818177591247511, -0.32154887868106508, 0.38930813824279908},
                                 BooleanOperation::Union}));

struct RingSphereCase {
  int rings;
  int segments;
  Point3 offset;
  BooleanOperation op;
};

class OffsetRingSpheres : public ::testing::TestWithParam<RingSphereCase> {};

// Spheres of many thin faces: a seam running along the pole fan of one sphere
// leaves the tips of its thin faces within a weld step of one another.
TEST_P(OffsetRingSpheres, ResultIsClosed) {
  const RingSphereCase& k = GetParam();
  TopologyStore store;
  const CellHandle a = uv_sphere(store, {0, 0, 0}, 1.0, k.rings, k.segments);
  const CellHandle b = uv_sphere(store, k.offset, 1.0, k.rings, k.segments);
  expect_closed_result(store, a, b, k.op);
}

INSTANTIATE_TEST_SUITE_P(
    Seams, OffsetRingSpheres,
    ::testing::Values(
        RingSphereCase{114,
                       224,
                       {-0.5465874075923112, -0.11092857553397018, -0.17034908767140577},
                       BooleanOperation::Union},
        RingSphereCase{114,
                       224,
                       {-0.5465874075923112, -0.11092857553397018, -0.17034908767140577},
                       BooleanOperation::Difference}));

}  // namespace
}  // namespace quorvelid::testing
