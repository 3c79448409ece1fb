// Closed results of the general route: offset faceted spheres whose seams put
// an edge of one operand within a few weld steps of an edge of the other.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "boolean/boolean.h"
#include "support/solids.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_round_shapes.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/transform/transform.h"
#include "topology/transform/transform_matrices.h"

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

// Cell::sphere's faceting, or a UV sphere built face by face (many thin faces
// at the poles).
enum class Built { ByCell, ByFaces };

struct SphereCase {
  Built built;
  int u;  // Cell::sphere's u and v, or the UV sphere's rings and segments
  int v;
  Point3 offset;
  BooleanOperation op;
};

CellHandle sphere_of(TopologyStore& store, const SphereCase& k, Point3 centre) {
  if (k.built == Built::ByCell) {
    return Cell::sphere(store, centre, 1.0, static_cast<std::uint64_t>(k.u),
                        static_cast<std::uint64_t>(k.v));
  }
  return uv_sphere(store, centre, 1.0, k.u, k.v);
}

// A case's name: how the spheres are built, their faceting and the operation,
// e.g. CellSphere45x17Difference (the table has no two alike).
std::string case_name(const SphereCase& k) {
  static constexpr const char* ops[] = {"Union", "Intersection", "Difference"};
  return std::string(k.built == Built::ByCell ? "CellSphere" : "UvSphere") + std::to_string(k.u) +
         "x" + std::to_string(k.v) + ops[static_cast<int>(k.op)];
}

void PrintTo(const SphereCase& k, std::ostream* out) {
  *out << case_name(k) << " offset (" << k.offset.x << ", " << k.offset.y << ", " << k.offset.z
       << ")";
}

class OffsetSpheres : public ::testing::TestWithParam<SphereCase> {};

// Seams where an edge of one sphere passes within a few weld steps of an edge
// of the other; on spheres of many thin faces, a seam running along the pole
// fan of one sphere leaves the tips of its thin faces within a weld step of one
// another.
TEST_P(OffsetSpheres, ResultIsClosed) {
  const SphereCase& k = GetParam();
  TopologyStore store;
  const CellHandle a = sphere_of(store, k, {0, 0, 0});
  const CellHandle b = sphere_of(store, k, k.offset);
  expect_closed_result(store, a, b, k.op);
}

INSTANTIATE_TEST_SUITE_P(
    Seams, OffsetSpheres,
    ::testing::Values(SphereCase{Built::ByCell,
                                 51,
                                 19,
                                 {0.41901059597445112, -0.87430455091258208, 0.52338556597561137},
                                 BooleanOperation::Union},
                      SphereCase{Built::ByCell,
                                 45,
                                 17,
                                 {-0.78845138068386778, -0.27473685723629693, 0.26792360449402974},
                                 BooleanOperation::Union},
                      SphereCase{Built::ByCell,
                                 45,
                                 17,
                                 {-0.78845138068386778, -0.27473685723629693, 0.26792360449402974},
                                 BooleanOperation::Difference},
                      SphereCase{Built::ByCell,
                                 38,
                                 32,
                                 {0.72990098560129135, 0.18899795891587512, -0.43961434605780531},
                                 BooleanOperation::Union},
                      SphereCase{Built::ByCell,
                                 45,
                                 33,
                                 {0.48166548344640747, -0.28940927614838374, -0.39666226766930035},
                                 BooleanOperation::Union},
                      SphereCase{Built::ByCell,
                                 58,
                                 10,
                                 {0.83818177591247511, -0.32154887868106508, 0.38930813824279908},
                                 BooleanOperation::Union},
                      // Nearly coincident: the fillers where the two north poles
                      // cross have no normal and are fanned into triangles, two
                      // of them over one diagonal unless each fan takes fresh ones.
                      SphereCase{Built::ByCell, 32, 16, {1e-5, 0, 0}, BooleanOperation::Union},
                      SphereCase{Built::ByCell, 48, 24, {3e-5, 0, 0}, BooleanOperation::Union},
                      SphereCase{Built::ByCell, 64, 32, {1e-5, 0, 0}, BooleanOperation::Union},
                      SphereCase{Built::ByFaces,
                                 114,
                                 224,
                                 {-0.5465874075923112, -0.11092857553397018, -0.17034908767140577},
                                 BooleanOperation::Union},
                      SphereCase{Built::ByFaces,
                                 114,
                                 224,
                                 {-0.5465874075923112, -0.11092857553397018, -0.17034908767140577},
                                 BooleanOperation::Difference}),
    [](const ::testing::TestParamInfo<SphereCase>& param_info) {
      return case_name(param_info.param);
    });

// A fine sphere united with its copy turned by a ten-thousandth or a
// thousandth of a degree: pieces of the two a weld step apart are welded into
// rings laid over their reverses, which walked an edge at a pole four times.
class TurnedSphere : public ::testing::TestWithParam<double> {};

TEST_P(TurnedSphere, UnionIsClosed) {
  TopologyStore store;
  const CellHandle a = Cell::sphere(store, {0, 0, 0}, 1.0, 126, 63);
  const CellHandle b = TopologyTransform::transform_cell(
      store, Cell::sphere(store, {0, 0, 0}, 1.0, 126, 63),
      TopologyTransform::rotation_about({0, 0, 0}, {0.3, 0.5, 0.8}, GetParam()));
  expect_closed_result(store, a, b, BooleanOperation::Union);
}

INSTANTIATE_TEST_SUITE_P(Degrees, TurnedSphere, ::testing::Values(1e-4, 1e-3));

}  // namespace
}  // namespace quorvelid::testing
