// Boolean operations: the two-box table against exact volumes, general-route
// results against the operands' volumes and closedness, voids as inner
// shells, and a partition tree as deep as a 65,536-face operand.
#include "boolean/boolean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/cancel.h"
#include "base/tolerances.h"
#include "base/worker_pool.h"
#include "boolean/bsp_tree.h"
#include "boolean/clip.h"
#include "boolean/operand.h"
#include "boolean/operand_support.h"
#include "boolean/weld.h"
#include "support/solids.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell/cell_round_shapes.h"
#include "topology/cell/cell_shapes.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/store/bulk.h"
#include "topology/wire/wire.h"

namespace quorvelid::testing {
namespace {

using Boolean::BooleanOperation;
constexpr BooleanOperation kUnion = BooleanOperation::Union;
constexpr BooleanOperation kIntersection = BooleanOperation::Intersection;
constexpr BooleanOperation kDifference = BooleanOperation::Difference;

// The area of the regular n-gon of radius r (the cylinder's cross-section).
double ngon_area(double r, int n) { return 0.5 * n * r * r * std::sin(2.0 * M_PI / n); }

// Clipped pieces as one coordinate list, ring sizes between rings.
std::vector<double> coordinates(const std::vector<std::vector<std::vector<Point3>>>& pieces) {
  std::vector<double> out;
  for (const auto& polygon : pieces) {
    out.push_back(-1.0);
    for (const auto& ring : polygon) {
      out.push_back(static_cast<double>(ring.size()));
      for (const Point3& p : ring) out.insert(out.end(), {p.x, p.y, p.z});
    }
  }
  return out;
}

class BooleanFixture : public SolidFixture {
 protected:
  CellHandle box(Point3 o, Point3 size) { return Cell::box_cell(store, o, size.x, size.y, size.z); }

  CellHandle sphere(Point3 c, double r, int rings, int segments) {
    return uv_sphere(store, c, r, rings, segments);
  }

  // The result cell, checked closed in every shell.
  CellHandle closed_result(CellHandle a, CellHandle b, BooleanOperation op) {
    const Boolean::BooleanResult r = Boolean::perform_operation(store, a, b, op);
    EXPECT_TRUE(r.success) << r.message;
    EXPECT_TRUE(r.topology.has_value());
    const CellHandle c = r.topology->as<TopologyKind::Cell>();
    for (const ShellHandle& s : Cell::shells(store, c)) EXPECT_TRUE(Shell::is_closed(store, s));
    return c;
  }
};

// ---- two boxes ----

struct BoxCase {
  const char* name;
  Point3 a0, a1, b0, b1;
  BooleanOperation op;
  double volume;        // of the result, when it succeeds
  const char* failure;  // the message, when it fails
};

class BoxArithmetic : public BooleanFixture, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxArithmetic, ExactVolumeOrMessage) {
  const BoxCase& k = GetParam();
  const CellHandle a = box(k.a0, k.a1 - k.a0);
  const CellHandle b = box(k.b0, k.b1 - k.b0);
  const Boolean::BooleanResult r = Boolean::perform_operation(store, a, b, k.op);
  if (k.failure != nullptr) {
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, k.failure);
    return;
  }
  ASSERT_TRUE(r.success) << r.message;
  const CellHandle c = r.topology->as<TopologyKind::Cell>();
  EXPECT_TRUE(Shell::is_closed(store, Cell::outer_shell(store, c)));
  EXPECT_NEAR(Cell::volume(store, c), k.volume, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxArithmetic,
    ::testing::Values(
        BoxCase{"OverlapUnion", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}, kUnion, 15.0, nullptr},
        BoxCase{"OverlapIntersection",
                {0, 0, 0},
                {2, 2, 2},
                {1, 1, 1},
                {3, 3, 3},
                kIntersection,
                1.0,
                nullptr},
        BoxCase{"OverlapDifference",
                {0, 0, 0},
                {2, 2, 2},
                {1, 1, 1},
                {3, 3, 3},
                kDifference,
                7.0,
                nullptr},
        BoxCase{"TouchUnion", {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 1, 1}, kUnion, 2.0, nullptr},
        BoxCase{"TouchIntersection",
                {0, 0, 0},
                {1, 1, 1},
                {1, 0, 0},
                {2, 1, 1},
                kIntersection,
                0,
                Boolean::kNoIntersection},
        BoxCase{"TouchDifference",
                {0, 0, 0},
                {1, 1, 1},
                {1, 0, 0},
                {2, 1, 1},
                kDifference,
                1.0,
                nullptr},
        BoxCase{"TouchSmallerUnion",
                {0, 0, 0},
                {1, 1, 1},
                {1, 0, 0},
                {2, 0.5, 0.5},
                kUnion,
                1.25,
                nullptr},
        BoxCase{
            "ContainedUnion", {0, 0, 0}, {3, 3, 3}, {1, 1, 1}, {2, 2, 2}, kUnion, 27.0, nullptr},
        BoxCase{"InnerMinusOuter",
                {1, 1, 1},
                {2, 2, 2},
                {0, 0, 0},
                {3, 3, 3},
                kDifference,
                0,
                Boolean::kEmptyGeometry},
        BoxCase{
            "CutOneEnd", {0, 0, 0}, {2, 2, 2}, {1, -1, -1}, {3, 3, 3}, kDifference, 4.0, nullptr},
        BoxCase{"SlabThroughMiddle",
                {0, 0, 0},
                {3, 1, 1},
                {1, -1, -1},
                {2, 2, 2},
                kDifference,
                2.0,
                nullptr},
        BoxCase{"Notch", {0, 0, 0}, {2, 2, 2}, {1, 1, -1}, {3, 3, 3}, kDifference, 6.0, nullptr},
        BoxCase{"LUnion", {0, 0, 0}, {2, 1, 1}, {0, 0, 0}, {1, 2, 1}, kUnion, 3.0, nullptr},
        BoxCase{"SameFaceUnion", {0, 0, 0}, {2, 2, 1}, {1, 1, 0}, {3, 3, 1}, kUnion, 7.0, nullptr}),
    [](const ::testing::TestParamInfo<BoxCase>& p) { return std::string(p.param.name); });

// ---- the general route ----

TEST_F(BooleanFixture, CylinderMinusSlabKeepsTopAndBottom) {
  const CellHandle cyl = Cell::cylinder(store, {0, 0, 0}, 1.0, 2.0, 32);
  const CellHandle slab = box({-2, -2, 0.5}, {4, 4, 1});
  const CellHandle c = closed_result(cyl, slab, kDifference);
  EXPECT_NEAR(Cell::volume(store, c), ngon_area(1.0, 32) * 1.0, 1e-9);
  const CellHandle i = closed_result(cyl, slab, kIntersection);
  EXPECT_NEAR(Cell::volume(store, i), ngon_area(1.0, 32) * 1.0, 1e-9);
}

TEST_F(BooleanFixture, BoxUnionCylinderStandingOnIt) {
  const CellHandle base = box({0, 0, 0}, {2, 2, 2});
  const CellHandle top = Cell::cylinder(store, {1, 1, 2}, 0.5, 1.0, 32);
  const CellHandle c = closed_result(base, top, kUnion);
  EXPECT_NEAR(Cell::volume(store, c), 8.0 + ngon_area(0.5, 32), 1e-9);
}

TEST_F(BooleanFixture, BoxMinusSphereInsideIsACellWithAVoid) {
  const CellHandle outer = box({0, 0, 0}, {2, 2, 2});
  const CellHandle ball = sphere({1, 1, 1}, 0.5, 7, 12);
  const double ball_volume = Cell::volume(store, ball);
  const CellHandle c = closed_result(outer, ball, kDifference);
  EXPECT_EQ(Cell::shells(store, c).size(), 2u);
  EXPECT_NEAR(Cell::volume(store, c), 8.0 - ball_volume, 1e-9);
  EXPECT_FALSE(Cell::contains_point(store, c, {1, 1, 1}));
  EXPECT_TRUE(Cell::contains_point(store, c, {0.2, 0.2, 0.2}));
}

TEST_F(BooleanFixture, BoxMinusSphereThroughAFace) {
  const CellHandle outer = box({0, 0, 0}, {2, 2, 2});
  const CellHandle ball = sphere({1, 1, 2}, 0.5, 7, 12);
  const double ball_volume = Cell::volume(store, ball);
  const CellHandle d = closed_result(outer, ball, kDifference);
  const CellHandle i = closed_result(outer, ball, kIntersection);
  const CellHandle u = closed_result(outer, ball, kUnion);
  // The sphere is symmetric about the box's top plane.
  EXPECT_NEAR(Cell::volume(store, i), ball_volume / 2, 1e-9);
  EXPECT_NEAR(Cell::volume(store, d), 8.0 - ball_volume / 2, 1e-9);
  EXPECT_NEAR(Cell::volume(store, u), 8.0 + ball_volume / 2, 1e-9);
}

TEST_F(BooleanFixture, OffsetSpheresGiveClosedResults) {
  // Two unit spheres of about 4k faces, one offset by (0.5, 0.3, 0.2): near
  // each pole the fan of thin faces cuts the other sphere's faces into pieces a
  // few weld steps apart, which the weld must join for a closed union and
  // difference.
  const CellHandle a = sphere({0, 0, 0}, 1.0, 49, 80);
  const CellHandle b = sphere({0.5, 0.3, 0.2}, 1.0, 49, 80);
  const double va = Cell::volume(store, a);
  const double vb = Cell::volume(store, b);
  const double i = Cell::volume(store, closed_result(a, b, kIntersection));
  const double u = Cell::volume(store, closed_result(a, b, kUnion));
  const double d = Cell::volume(store, closed_result(a, b, kDifference));
  // The lens of two unit balls at distance c, within the faceting's error.
  const double c = std::sqrt(0.38);
  const double lens = M_PI * (4.0 + c) * (2.0 - c) * (2.0 - c) / 12.0;
  EXPECT_NEAR(i, lens, 0.01 * lens);
  EXPECT_NEAR(u, va + vb - i, 1e-5);
  EXPECT_NEAR(d, va - i, 1e-5);
}

std::atomic<int> g_hook_calls{0};
std::atomic<int> g_hook_calls_elsewhere{0};
std::thread::id g_hook_thread;

bool stop_and_count() noexcept {
  g_hook_calls.fetch_add(1);
  if (std::this_thread::get_id() != g_hook_thread) g_hook_calls_elsewhere.fetch_add(1);
  return true;
}

// Two operands of about 4k faces are read on workers: the work still stops,
// only this thread ever asks the hook, and nothing is created.
TEST_F(BooleanFixture, CancelAsksTheHookOnTheCallingThreadOnly) {
  const CellHandle a = sphere({0, 0, 0}, 1.0, 49, 80);
  const CellHandle b = sphere({0.5, 0.3, 0.2}, 1.0, 49, 80);
  const std::size_t cells = store.cells.size();
  g_hook_thread = std::this_thread::get_id();
  set_cancel_hook(&stop_and_count);
  EXPECT_THROW((void)Boolean::perform_operation(store, a, b, kUnion), Cancelled);
  set_cancel_hook(nullptr);
  EXPECT_GT(g_hook_calls.load(), 0);
  EXPECT_EQ(g_hook_calls_elsewhere.load(), 0);
  EXPECT_EQ(store.cells.size(), cells);
}

bool count_and_go_on() noexcept {
  g_hook_calls.fetch_add(1);
  if (std::this_thread::get_id() != g_hook_thread) g_hook_calls_elsewhere.fetch_add(1);
  return false;
}

// Reading an operand, building its tree and clipping by it on a worker: the
// hook is asked on the calling thread only, and the flag it raises stops them.
TEST_F(BooleanFixture, WorkerStepsReadTheFlagNotTheHook) {
  // About 500 faces: enough steps for several polls of each.
  const CellHandle a = sphere({0, 0, 0}, 1.0, 19, 24);
  g_hook_thread = std::this_thread::get_id();
  g_hook_calls_elsewhere = 0;
  set_cancel_hook(&count_and_go_on);
  Boolean::Operand operand;
  std::optional<Boolean::BspTree> chain;
  std::optional<Boolean::BspTree> general;
  Boolean::Pieces pieces;
  WorkerPool::run([&] {
    operand = Boolean::read_operand(Bulk::read_cell_rings(store, a));
    chain = Boolean::build_tree(operand.polygons, std::nullopt, operand.convex);
    general = Boolean::build_tree(operand.polygons, std::nullopt, false);
    pieces = Boolean::clip_pieces(operand.polygons, *chain, {}, false, std::nullopt);
  });
  EXPECT_EQ(g_hook_calls_elsewhere.load(), 0);
  ASSERT_TRUE(chain.has_value());
  EXPECT_TRUE(general.has_value());
  EXPECT_FALSE(pieces.rings.empty());
  // The calling thread's hook says stop once: from then on the steps of the
  // operation stop, reading its token.
  const CancelScope operation;
  g_hook_calls = 0;
  set_cancel_hook(&stop_and_count);
  EXPECT_TRUE(poll_cancel());
  EXPECT_THROW((void)Boolean::read_operand(Bulk::read_cell_rings(store, a)), Cancelled);
  EXPECT_THROW((void)Boolean::build_tree(operand.polygons, std::nullopt, false), Cancelled);
  EXPECT_THROW((void)Boolean::clip_pieces(operand.polygons, *chain, {}, false, std::nullopt),
               Cancelled);
  set_cancel_hook(nullptr);
  EXPECT_EQ(g_hook_calls.load(), 1);
}

TEST_F(BooleanFixture, LShapedResultsAndTouchingBoxes) {
  // An L-shaped prism minus a box, and boxes that only share part of a face.
  const CellHandle l =
      closed_result(box({0, 0, 0}, {2, 2, 1}), box({1, 1, -1}, {2, 2, 3}), kDifference);
  EXPECT_NEAR(Cell::volume(store, l), 3.0, 1e-9);
  const CellHandle cut = closed_result(l, box({-1, -1, 0.5}, {4, 4, 1}), kDifference);
  EXPECT_NEAR(Cell::volume(store, cut), 1.5, 1e-9);
  // A box filling the notch of an L touches two of its faces from outside:
  // the L is left as it was, its faces kept once and the box's dropped.
  const CellHandle prism = Cell::prism(
      store, face({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}), 1.0);
  const CellHandle notched = closed_result(prism, box({1, 1, 0}, {1, 1, 1}), kDifference);
  EXPECT_EQ(Cell::faces(store, notched).size(), 8u);
  EXPECT_NEAR(Cell::volume(store, notched), 3.0, 1e-9);
  const CellHandle touch =
      closed_result(box({0, 0, 0}, {1, 1, 1}), box({1, 0.25, 0.25}, {1, 0.5, 0.5}), kUnion);
  EXPECT_NEAR(Cell::volume(store, touch), 1.25, 1e-9);
  const Boolean::BooleanResult none = Boolean::perform_operation(
      store, box({0, 0, 0}, {1, 1, 1}), box({1, 0.25, 0.25}, {1, 0.5, 0.5}), kIntersection);
  EXPECT_FALSE(none.success);
}

TEST_F(BooleanFixture, InvertedOperandIsTurnedOutward) {
  // A box whose faces all face inward reads as the same solid.
  const CellHandle a = box({0, 0, 0}, {2, 2, 2});
  const CellHandle inverted = box({2, 2, 2}, {-2, -2, -2});
  const CellHandle cyl = Cell::cylinder(store, {1, 1, 0.5}, 0.5, 1.0, 16);
  EXPECT_NEAR(Cell::volume(store, closed_result(inverted, cyl, kDifference)),
              Cell::volume(store, closed_result(a, cyl, kDifference)), 1e-9);
}

TEST(BooleanWeld, MergesCopiesCloserThanOneStepAcrossGridCells) {
  // A tetrahedron whose apex appears in two faces as a copy moved by under
  // 1e-6 (across a key boundary and the merge grid's cell boundaries, which
  // lie at multiples of 3e-6), in each direction: one apex, a closed shell.
  const Point3 base[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (const Point3 shift : {Point3{5e-7, 4e-7, 3e-7}, Point3{-5e-7, -4e-7, -3e-7},
                             Point3{5e-7, -5e-7, 5e-7}, Point3{-9e-7, 0, 0}}) {
    const Point3 apex{0.3 - 1e-7, 0.3 + 1e-7, 0.6 - 2e-7};
    const Point3 copy = apex + shift;
    const std::vector<std::vector<Point3>> rings{{base[0], base[2], base[1]},
                                                 {base[0], base[1], apex},
                                                 {base[1], base[2], copy},
                                                 {base[2], base[0], copy}};
    const Boolean::WeldedBoundary w = Boolean::weld(rings, {});
    EXPECT_EQ(w.positions.size(), 4u);
    ASSERT_EQ(w.shells.size(), 1u);
    EXPECT_EQ(w.shells[0].size(), 4u);
  }
}

TEST(BooleanWeld, SplitsEdgesAtTJunctionsAlongEachAxis) {
  // A unit box whose top is two halves, cut across x, y or z in turn: the
  // cut's ends lie on the two side edges the halves meet, which the weld
  // splits, so every edge ends walked once each way (a closed shell).
  for (int axis = 0; axis < 3; ++axis) {
    // Box corner k has x = bit 0, y = bit 1, z = bit 2, on the axes turned by
    // `axis` so that the cut face lies across each axis in turn.
    auto corner = [&](double x, double y, double z) {
      const double c[3] = {x, y, z};
      return Point3{c[(3 - axis) % 3], c[(4 - axis) % 3], c[(5 - axis) % 3]};
    };
    std::vector<std::vector<Point3>> rings{
        {corner(0, 0, 0), corner(0, 1, 0), corner(1, 1, 0), corner(1, 0, 0)},
        {corner(0, 0, 0), corner(1, 0, 0), corner(1, 0, 1), corner(0, 0, 1)},
        {corner(1, 0, 0), corner(1, 1, 0), corner(1, 1, 1), corner(1, 0, 1)},
        {corner(1, 1, 0), corner(0, 1, 0), corner(0, 1, 1), corner(1, 1, 1)},
        {corner(0, 1, 0), corner(0, 0, 0), corner(0, 0, 1), corner(0, 1, 1)},
        {corner(0, 0, 1), corner(0.5, 0, 1), corner(0.5, 1, 1), corner(0, 1, 1)},
        {corner(0.5, 0, 1), corner(1, 0, 1), corner(1, 1, 1), corner(0.5, 1, 1)}};
    const Boolean::WeldedBoundary w = Boolean::weld(rings, {});
    EXPECT_EQ(w.positions.size(), 10u);
    ASSERT_EQ(w.faces.size(), 7u);
    EXPECT_EQ(w.faces[1].size(), 5u);  // the side y = 0 takes (0.5, 0, 1)
    EXPECT_EQ(w.faces[3].size(), 5u);  // the side y = 1 takes (0.5, 1, 1)
    ASSERT_EQ(w.shells.size(), 1u);
  }
}

TEST_F(BooleanFixture, EmptyGeneralResultCreatesNothing) {
  const CellHandle cyl = Cell::cylinder(store, {0, 0, 0}, 1.0, 1.0, 8);
  const CellHandle far_corner = box({0.9, 0.9, 0}, {1, 1, 1});
  const auto before = store.stats();
  const Boolean::BooleanResult r =
      Boolean::perform_operation(store, cyl, far_corner, kIntersection);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, Boolean::kEmptyGeometry);
  EXPECT_EQ(store.stats(), before);
}

TEST_F(BooleanFixture, ConvexOperandsAreFoundByTheirEdges) {
  EXPECT_TRUE(operand_of(store, box({0, 0, 0}, {2, 1, 1})).convex);
  EXPECT_TRUE(operand_of(store, Cell::cylinder(store, {0, 0, 0}, 1, 2, 16)).convex);
  EXPECT_TRUE(operand_of(store, sphere({0, 0, 0}, 1, 7, 12)).convex);
  EXPECT_TRUE(operand_of(store, Cell::cone(store, {0, 0, 0}, 9, 1, 2)).convex);
  // An inverted box is turned outward first.
  EXPECT_TRUE(operand_of(store, box({2, 2, 2}, {-2, -2, -2})).convex);
  const CellHandle l =
      closed_result(box({0, 0, 0}, {2, 2, 1}), box({1, 1, -1}, {2, 2, 3}), kDifference);
  EXPECT_FALSE(operand_of(store, l).convex);
  EXPECT_FALSE(operand_of(store, Cell::torus(store, {0, 0, 0}, 2, 0.5, 8, 6, {})).convex);
  const CellHandle hollow =
      closed_result(box({0, 0, 0}, {2, 2, 2}), sphere({1, 1, 1}, 0.5, 5, 8), kDifference);
  EXPECT_FALSE(operand_of(store, hollow).convex);
  // Every other face stored turned: the orientation turns them back first.
  const auto alternate = [&](CellHandle cell) {
    std::vector<FaceHandle> faces = Cell::faces(store, cell);
    for (std::size_t i = 0; i < faces.size(); i += 2) faces[i] = Face::flip(store, faces[i]);
    return store.add_cell(store.add_shell(faces, false), {});
  };
  EXPECT_TRUE(operand_of(store, alternate(sphere({0, 0, 0}, 1, 7, 12))).convex);
  EXPECT_TRUE(operand_of(store, alternate(box({2, 2, 2}, {-2, -2, -2}))).convex);
  EXPECT_FALSE(operand_of(store, alternate(l)).convex);
  // Two convex solids in one shell, apart or touching at a corner: every face
  // and edge passes, but the faces are two components.
  const auto joined = [&](CellHandle a, CellHandle b) {
    std::vector<FaceHandle> faces = Cell::faces(store, a);
    for (FaceHandle f : Cell::faces(store, b)) faces.push_back(f);
    return store.add_cell(store.add_shell(faces, false), {});
  };
  EXPECT_FALSE(
      operand_of(store, joined(box({0, 0, 0}, {1, 1, 1}), box({3, 0, 0}, {1, 1, 1}))).convex);
  EXPECT_FALSE(
      operand_of(store, joined(box({0, 0, 0}, {1, 1, 1}), box({1, 1, 1}, {1, 1, 1}))).convex);
}

// Operands past what the cut and weld take are refused before the cut (the
// exact routes still answer), and an operand of no volume is the empty solid.
TEST_F(BooleanFixture, GeneralRouteRefusesOperandsPastItsSizes) {
  const auto text = [&](CellHandle a, CellHandle b, BooleanOperation op) {
    const Boolean::BooleanResult r = Boolean::perform_operation(store, a, b, op);
    return r.success ? std::to_string(Cell::volume(store, r.topology->as<TopologyKind::Cell>()))
                     : r.message;
  };
  const double s = 1e13;
  const CellHandle far_a = box({s, s, s}, {1, 1, 1});
  const CellHandle far_b = box({s + 0.5, s + 0.5, s + 0.5}, {1, 1, 1});
  EXPECT_EQ(text(far_a, far_b, kUnion),
            "Topology.Union - Error: cell1 is too small for its distance from the origin.");
  EXPECT_EQ(text(far_a, far_b, kIntersection), "0.125000");
  const CellHandle wide_a = box({s, s, s}, {10, 10, 10});
  const CellHandle wide_b = box({s + 5, s + 5, s + 5}, {10, 10, 10});
  EXPECT_EQ(text(wide_b, wide_a, kDifference),
            "Topology.Difference - Error: cell1 reaches too far from the origin.");
  const CellHandle unit = box({0.5, 0.5, 0.5}, {1, 1, 1});
  EXPECT_EQ(text(unit, box({0, 0, 0}, {1e300, 1e300, 1e300}), kIntersection),
            "Topology.Intersection - Error: cell2 has a non-finite measure.");
  EXPECT_EQ(text(sphere({0, 0, 0}, 1e-4, 7, 12), sphere({5e-5, 0, 0}, 1e-4, 7, 12), kUnion),
            "Topology.Union - Error: cell1 is too small for its distance from the origin.");
  // 1e9 out, a unit box is cut; a sphere there is too far out for the cuts.
  const double d = 1e9;
  EXPECT_EQ(text(box({d, 0, 0}, {1, 1, 1}), box({d + 0.5, 0.5, 0.5}, {1, 1, 1}), kUnion),
            "1.875000");
  EXPECT_EQ(text(box({d, 0, 0}, {1, 1, 1}), sphere({d + 1, 0.5, 0.5}, 1.0, 7, 12), kUnion),
            "Topology.Union - Error: cell2 reaches too far from the origin.");
  // A prism over a bowtie: its halves cancel.
  std::vector<VertexHandle> corners;
  for (const Point3 p : {Point3{0, 0, 0}, Point3{1, 1, 0}, Point3{1, 0, 0}, Point3{0, 1, 0}}) {
    corners.push_back(store.add_vertex(p.x, p.y, p.z));
  }
  const CellHandle bowtie =
      Cell::prism(store, store.add_face(Wire::by_vertices(store, corners, true), {}), 1.0);
  const CellHandle other = box({0.2, 0.2, 0.2}, {1, 1, 1});
  EXPECT_EQ(text(bowtie, other, kUnion), "1.000000");
  EXPECT_EQ(text(other, bowtie, kDifference), "1.000000");
  EXPECT_EQ(text(other, bowtie, kIntersection), Boolean::kEmptyGeometry);
  EXPECT_EQ(text(bowtie, other, kDifference), Boolean::kEmptyGeometry);
}

// A square prism with 50 corners along each side of its base has 202 faces
// but 6 planes: its chain holds each plane once (a repeat would send every
// ring the same way again, and a ring along the sides would be read at each).
TEST_F(BooleanFixture, ChainHoldsEachPlaneOnce) {
  std::vector<VertexHandle> corners;
  const int k = 50;
  for (int side = 0; side < 4; ++side) {
    for (int i = 0; i < k; ++i) {
      const double t = static_cast<double>(i) / k;
      const Point3 p = side == 0   ? Point3{t, 0, 0}
                       : side == 1 ? Point3{1, t, 0}
                       : side == 2 ? Point3{1 - t, 1, 0}
                                   : Point3{0, 1 - t, 0};
      corners.push_back(store.add_vertex(p.x, p.y, p.z));
    }
  }
  const auto make_prism = [&] {
    return Cell::prism(store, store.add_face(Wire::by_vertices(store, corners, true), {}), 1.0);
  };
  const CellHandle prism = make_prism();
  const Boolean::Operand op = operand_of(store, prism);
  ASSERT_TRUE(op.convex);
  ASSERT_EQ(op.polygons.size(), 4u * k + 2);
  EXPECT_EQ(Boolean::build_chain(op.polygons, std::nullopt)->nodes.size(), 6u);
  // Its union with a copy of itself is itself.
  EXPECT_DOUBLE_EQ(Cell::volume(store, closed_result(prism, make_prism(), kUnion)), 1.0);
}

// A shell of two solids apart read as one convex solid would put the second
// operand's faces outside both: a difference would keep none of them.
TEST_F(BooleanFixture, ShellOfTwoSolidsApartIsNotClippedAsConvex) {
  std::vector<FaceHandle> faces = Cell::faces(store, box({0, 0, 0}, {1, 1, 1}));
  for (FaceHandle f : Cell::faces(store, box({2, 0, 0}, {1, 1, 1}))) faces.push_back(f);
  const CellHandle apart = store.add_cell(store.add_shell(faces, true), {});
  // A bar through the middle of both.
  const CellHandle bar = box({0.5, 0.25, 0.25}, {2, 0.5, 0.5});
  EXPECT_NEAR(Cell::volume(store, closed_result(apart, bar, kDifference)), 1.75, 1e-12);
  EXPECT_NEAR(Cell::volume(store, closed_result(apart, bar, kIntersection)), 0.25, 1e-12);
  EXPECT_NEAR(Cell::volume(store, closed_result(apart, bar, kUnion)), 2.25, 1e-12);
  EXPECT_NEAR(Cell::volume(store, closed_result(bar, apart, kDifference)), 0.25, 1e-12);
}

TEST_F(BooleanFixture, ConvexChainClipsLikeTheGeneralTree) {
  // The other operand's polygons clipped by both trees, restricted to a box
  // and not, give the same pieces in the same order.
  const CellHandle convex_cells[] = {Cell::cylinder(store, {0, 0, 0}, 1, 2, 16),
                                     sphere({0, 0, 0}, 1, 7, 12), box({-1, -1, -1}, {2, 2, 2})};
  const Boolean::Operand probe = operand_of(store, sphere({0.5, 0.3, 0.7}, 0.9, 6, 10));
  const Boolean::Box region{-0.5, -0.7, -0.3, 1.1, 1.1, 1.1};
  for (const CellHandle c : convex_cells) {
    const Boolean::Operand op = operand_of(store, c);
    ASSERT_TRUE(op.convex);
    for (const std::optional<Boolean::Box>& box_or_none :
         {std::optional<Boolean::Box>(region), std::optional<Boolean::Box>()}) {
      const auto general = Boolean::build_tree(op.polygons, box_or_none, false);
      const auto chain = Boolean::build_tree(op.polygons, box_or_none, true);
      ASSERT_TRUE(general && chain);
      for (const bool inside : {true, false}) {
        EXPECT_EQ(coordinates(clipped_by_polygon(probe.polygons, *general, {true, false}, inside,
                                                 box_or_none)),
                  coordinates(clipped_by_polygon(probe.polygons, *chain, {true, false}, inside,
                                                 box_or_none)));
      }
    }
  }
}

TEST_F(BooleanFixture, PrunedChainClipsLikeTheFullChainWalk) {
  // The pruned chain route against clip_polygon's walk of every plane: the
  // same inside pieces; outside, the same pieces, or the polygon whole when it
  // has no inside piece. Probes inside, across and far outside each operand.
  const CellHandle convex_cells[] = {Cell::cylinder(store, {0, 0, 0}, 1, 2, 64),
                                     sphere({0, 0, 0}, 1, 24, 40), box({-1, -1, -1}, {2, 2, 2})};
  const CellHandle probes[] = {sphere({0.5, 0.3, 0.7}, 0.9, 12, 20), sphere({0, 0, 0}, 0.5, 6, 10),
                               sphere({4, 0, 0}, 1, 6, 10)};
  for (const CellHandle c : convex_cells) {
    const Boolean::Operand op = operand_of(store, c);
    ASSERT_TRUE(op.convex);
    const auto tree = Boolean::build_tree(op.polygons, std::nullopt, true);
    ASSERT_TRUE(tree);
    const std::optional<Boolean::ChainIndex> index = Boolean::chain_index(*tree);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->planes.size(), op.polygons.size());
    std::size_t whole = 0;
    for (const CellHandle probe_cell : probes) {
      for (const Boolean::Polygon& p : operand_of(store, probe_cell).polygons) {
        for (const bool inside : {true, false}) {
          std::vector<std::vector<std::vector<Point3>>> full(1);
          std::vector<std::vector<std::vector<Point3>>> pruned(1);
          std::vector<std::uint32_t> scratch;
          Boolean::clip_polygon(p, *tree, {true, false}, inside, full[0]);
          Boolean::clip_chain_polygon(p, *index, {true, false}, inside, pruned[0], scratch);
          // The full walk rejoins the pieces of a polygon kept whole, so
          // an outside polygon with no inside piece is whole in both.
          if (!inside && coordinates({{p.points}}) == coordinates(pruned)) ++whole;
          if (coordinates(full) == coordinates(pruned)) continue;
          // Only an outside polygon with no inside piece may differ.
          ASSERT_FALSE(inside);
          std::vector<std::vector<Point3>> in;
          Boolean::clip_polygon(p, *tree, {true, false}, true, in);
          EXPECT_TRUE(in.empty());
          ASSERT_EQ(pruned[0].size(), 1u);
          EXPECT_EQ(coordinates({{p.points}}), coordinates(pruned));
        }
      }
    }
    EXPECT_GT(whole, 0u);
  }
  // Not a chain: a front child that is a node.
  Boolean::BspTree branching;
  branching.nodes = {Boolean::BspNode{Boolean::Plane{{0, 0, 1}, 0}, 1, Boolean::kInsideLeaf},
                     Boolean::BspNode{Boolean::Plane{{0, 0, 1}, 1}}};
  branching.root = 0;
  EXPECT_FALSE(Boolean::chain_index(branching));
}

// Whether segments pq and rs (in the plane z = 0) cross at a point inside both.
bool segments_cross(Point3 p, Point3 q, Point3 r, Point3 s) {
  auto turn = [](Point3 a, Point3 b, Point3 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  const double d1 = turn(p, q, r);
  const double d2 = turn(p, q, s);
  const double d3 = turn(r, s, p);
  const double d4 = turn(r, s, q);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

TEST(BridgeHoles, BridgeDoesNotCrossTheOutline) {
  // A square with a slit up from its bottom edge (x in [5.2, 5.3], y up to 8);
  // the outline vertex nearest to the hole, (5.3, 5), lies behind the slit's
  // left wall.
  const std::vector<Point3> outer{{0, 0, 0},   {5.2, 0, 0}, {5.2, 8, 0}, {5.3, 8, 0}, {5.3, 5, 0},
                                  {5.3, 0, 0}, {10, 0, 0},  {10, 10, 0}, {0, 10, 0}};
  const std::vector<std::vector<Point3>> holes{{{4, 4, 0}, {5, 4, 0}, {5, 6, 0}, {4, 6, 0}}};
  const std::vector<Point3> ring = Boolean::bridge_holes(outer, holes);
  ASSERT_EQ(ring.size(), outer.size() + holes[0].size() + 2);
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      EXPECT_FALSE(segments_cross(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n]))
          << "segments " << i << " and " << j;
    }
  }
  // The ring keeps the outer ring's direction: its area is the square's less
  // the slit and the hole.
  double twice_area = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    twice_area += ring[i].x * ring[(i + 1) % n].y - ring[(i + 1) % n].x * ring[i].y;
  }
  EXPECT_NEAR(twice_area / 2, 100.0 - 0.8 - 2.0, 1e-9);
}

TEST(BspTree, BuildsAChainWithoutRecursion) {
  // The sides of a 4096-sided prism (a convex solid's faces, no two parallel
  // but opposite ones): each keeps the rest behind it, so the general tree is
  // one chain of back children, as deep as the list is long.
  constexpr int kCount = 4096;
  std::vector<Boolean::Polygon> polygons;
  const double step = 2.0 * M_PI / kCount;
  for (int k = 0; k < kCount; ++k) {
    const double a = step * k;
    const double b = step * (k + 1);
    const double mid = step * (k + 0.5);
    const Point3 p{std::cos(a), 0, std::sin(a)};
    const Point3 q{std::cos(b), 0, std::sin(b)};
    polygons.push_back(
        Boolean::Polygon{{p, q, q + Point3{0, 1, 0}, p + Point3{0, 1, 0}},
                         Boolean::Plane{{std::cos(mid), 0, std::sin(mid)}, std::cos(step / 2)}});
  }
  const std::optional<Boolean::BspTree> tree = Boolean::build_tree(polygons, std::nullopt);
  ASSERT_TRUE(tree.has_value());
  ASSERT_EQ(tree->nodes.size(), static_cast<std::size_t>(kCount));
  for (int k = 0; k + 1 < kCount; ++k) EXPECT_EQ(tree->nodes[k].back, k + 1);
}

// The leaf a point reaches, read as inside; a point on a node's plane goes
// behind it.
bool reads_inside(const Boolean::BspTree& tree, Point3 p) {
  std::int32_t at = tree.root;
  while (at >= 0) {
    const Boolean::BspNode& node = tree.nodes[static_cast<std::size_t>(at)];
    at = Boolean::signed_distance(node.plane, p) > 0.0 ? node.front : node.back;
  }
  return at == Boolean::kInsideLeaf;
}

// The depth of the tree's deepest leaf.
std::size_t depth(const Boolean::BspTree& tree) {
  std::size_t deepest = 0;
  std::vector<std::pair<std::int32_t, std::size_t>> stack{{tree.root, 0}};
  while (!stack.empty()) {
    const auto [at, d] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, d);
    if (at < 0) continue;
    const Boolean::BspNode& node = tree.nodes[static_cast<std::size_t>(at)];
    stack.push_back({node.front, d + 1});
    stack.push_back({node.back, d + 1});
  }
  return deepest;
}

struct ParallelCase {
  const char* name;
  int count;
  bool descending;   // the list from the far plane down, else from the near one up
  bool scattered;    // the list in a scattered order
  bool same_facing;  // every square faces -z, else they alternate (a comb's tooth sides)
};

class ParallelPlanes : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(ParallelPlanes, MakeATreeOfLogDepthThatReadsAsTheChainDid) {
  // Squares on the planes z = k. Taken first to last, each would split off
  // one plane (a chain as deep as the list): the median of the parallel
  // planes splits instead. The tree must still tell inside from outside
  // exactly as the chain of the first-polygon rule did where the squares
  // bound a solid (alternately facing: the slabs 2j <= z <= 2j + 1, a comb's
  // teeth seen across): the plain chain is built by hand from the same list
  // (each node's plane, front child the rest in front, back child the rest
  // behind) and both are read at random points and just off each plane.
  const ParallelCase& c = GetParam();
  std::vector<Boolean::Polygon> polygons;
  for (int i = 0; i < c.count; ++i) {
    int k = c.descending ? c.count - 1 - i : i;
    if (c.scattered) k = static_cast<int>((static_cast<long>(i) * 97) % c.count);
    const double z = k;
    const bool down = c.same_facing || k % 2 == 0;
    std::vector<Point3> ring{{0, 0, z}, {0, 1, z}, {1, 1, z}, {1, 0, z}};
    if (!down) std::reverse(ring.begin(), ring.end());
    polygons.push_back(Boolean::Polygon{
        std::move(ring), down ? Boolean::Plane{{0, 0, -1}, -z} : Boolean::Plane{{0, 0, 1}, z}});
  }
  const std::optional<Boolean::BspTree> tree = Boolean::build_tree(polygons, std::nullopt);
  ASSERT_TRUE(tree.has_value());
  EXPECT_LE(depth(*tree), 4 * static_cast<std::size_t>(std::log2(c.count)) + 8);
  if (c.same_facing) return;  // no solid: the answers depend on the order
  // The plain build: every list split by its first polygon. The squares never
  // span one another's planes, so each list is the polygons of one side.
  Boolean::BspTree plain;
  struct Work {
    std::vector<std::size_t> list;
    std::int32_t parent;
    bool front;
  };
  std::vector<std::size_t> all(polygons.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<Work> stack{{all, -1, false}};
  while (!stack.empty()) {
    Work w = std::move(stack.back());
    stack.pop_back();
    const auto index = static_cast<std::int32_t>(plain.nodes.size());
    const Boolean::Plane plane = polygons[w.list[0]].plane;
    plain.nodes.push_back(Boolean::BspNode{plane});
    if (w.parent < 0) {
      plain.root = index;
    } else if (w.front) {
      plain.nodes[static_cast<std::size_t>(w.parent)].front = index;
    } else {
      plain.nodes[static_cast<std::size_t>(w.parent)].back = index;
    }
    Work front{{}, index, true};
    Work back{{}, index, false};
    for (std::size_t j = 1; j < w.list.size(); ++j) {
      const double d = Boolean::signed_distance(plane, polygons[w.list[j]].points[0]);
      if (std::fabs(d) <= tol::kPlaneEpsilon) continue;
      (d > 0.0 ? front : back).list.push_back(w.list[j]);
    }
    if (!back.list.empty()) stack.push_back(std::move(back));
    if (!front.list.empty()) stack.push_back(std::move(front));
  }
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> u(-2.0, c.count + 1.0);
  std::vector<Point3> points;
  for (int i = 0; i < 2000; ++i) points.push_back({0.5, 0.5, u(rng)});
  for (int k = 0; k < c.count; ++k) {
    for (const double off : {-1e-6, 1e-6}) points.push_back({0.5, 0.5, k + off});
  }
  for (const Point3& p : points) {
    ASSERT_EQ(reads_inside(*tree, p), reads_inside(plain, p)) << p.z;
  }
}

INSTANTIATE_TEST_SUITE_P(
    BspTree, ParallelPlanes,
    ::testing::Values(ParallelCase{"Ascending", 4096, false, false, true},
                      ParallelCase{"Descending", 4096, true, false, true},
                      ParallelCase{"Scattered", 4096, false, true, true},
                      ParallelCase{"CombSides", 4096, false, false, false},
                      ParallelCase{"FewerThanTheRuleTakes", 7, false, false, true},
                      ParallelCase{"ScatteredCombSides", 1000, true, true, false}),
    [](const ::testing::TestParamInfo<ParallelCase>& p) { return std::string(p.param.name); });

TEST(BspTree, ANeedleMakesNoNode) {
  // A unit cube's faces, then a needle inside it 1e-12 wide (what a cut
  // leaves of a face that runs out to a corner lying that close to the cutting
  // plane and back along it). Its area is above rounding, but its plane would
  // split the cube's inside and call the side it faces outside.
  const auto quad = [](Point3 o, Point3 u, Point3 v, Point3 n, double offset) {
    return Boolean::Polygon{{o, o + u, o + u + v, o + v}, Boolean::Plane{n, offset}};
  };
  const std::vector<Boolean::Polygon> cube{quad({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 0.0),
                                           quad({0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0),
                                           quad({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, 0.0),
                                           quad({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1.0),
                                           quad({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, 0.0),
                                           quad({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 1.0)};
  for (const double width : {1e-12, 1e-9}) {
    std::vector<Boolean::Polygon> polygons = cube;
    polygons.push_back(Boolean::Polygon{{{0.2, 0.5, 0.5}, {0.8, 0.5, 0.5}, {0.5, 0.5, 0.5 + width}},
                                        Boolean::Plane{{0, -1, 0}, -0.5}});
    const std::optional<Boolean::BspTree> tree =
        Boolean::build_tree(polygons, Boolean::Box{-0.5, -0.5, -0.5, 1.5, 1.5, 1.5});
    ASSERT_TRUE(tree.has_value());
    EXPECT_TRUE(reads_inside(*tree, {0.5, 0.3, 0.5})) << width;
    EXPECT_TRUE(reads_inside(*tree, {0.5, 0.7, 0.5})) << width;
    EXPECT_FALSE(reads_inside(*tree, {0.5, 1.2, 0.5})) << width;
  }
}

TEST(BspTree, ClipsThroughA65536NodeChainWithoutRecursion) {
  // The tree of a convex cell with 65,536 faces is such a chain; a polygon
  // crossing every plane walks all of it, one split per level.
  constexpr int kCount = 65536;
  Boolean::BspTree tree;
  for (int k = 0; k < kCount; ++k) {
    Boolean::BspNode node;
    node.plane = Boolean::Plane{{0, 0, -1}, -static_cast<double>(k)};
    node.back = k + 1 < kCount ? k + 1 : Boolean::kInsideLeaf;
    tree.nodes.push_back(node);
  }
  tree.root = 0;
  // A slanted quad from z = -1 to z = kCount: every plane splits it.
  const Boolean::Polygon probe{
      {{0, 0, -1}, {1, 0, -1}, {1, 1, double(kCount)}, {0, 1, double(kCount)}},
      Boolean::Plane{{0, -1, 0}, 0}};
  std::vector<std::vector<Point3>> inside;
  Boolean::clip_polygon(probe, tree, {}, true, inside);
  std::vector<std::vector<Point3>> outside;
  Boolean::clip_polygon(probe, tree, {}, false, outside);
  // One piece in front of each plane (outside), the last one behind them all.
  EXPECT_EQ(inside.size(), 1u);
  EXPECT_EQ(outside.size(), static_cast<std::size_t>(kCount));
}

}  // namespace
}  // namespace quorvelid::testing
