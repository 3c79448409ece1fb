#include "topology/cell/cell_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/solids.h"
#include "topology/shell/shell.h"
#include "topology/shell/shell_measure.h"

namespace quorvelid::testing {
namespace {

using CellMeasure = SolidFixture;

TEST_F(CellMeasure, UnitBox) {
  const CellHandle c = unit_box();
  EXPECT_EQ(Cell::volume(store, c), 1.0);
  EXPECT_EQ(Cell::area(store, c), 6.0);
  EXPECT_EQ(Cell::compactness(store, c), 113.09733552923255 / 216.0);
  EXPECT_TRUE(same(Cell::center_of_mass(store, c), {0.5, 0.5, 0.5}));
  EXPECT_EQ(Cell::bounding_box(store, c), (std::array<double, 6>{0, 0, 0, 1, 1, 1}));
}

TEST_F(CellMeasure, VolumeIsCachedOnce) {
  const CellHandle c = unit_box();
  EXPECT_EQ(Cell::volume(store, c), 1.0);
  // A changed cache is what the next call returns: it is never recomputed.
  store.cells.write_cache(c, [](const CellRecord& r) { r.cached_volume = 5.0; });
  EXPECT_EQ(Cell::volume(store, c), 5.0);
}

TEST_F(CellMeasure, EmptyCell) {
  const CellHandle c = Cell::by_faces(store, {});
  EXPECT_EQ(Cell::volume(store, c), 0.0);
  EXPECT_TRUE(same_bits(Cell::area(store, c), -0.0));
  EXPECT_EQ(Cell::compactness(store, c), 0.0);
  EXPECT_EQ(Cell::bounding_box(store, c), (std::array<double, 6>{}));
  EXPECT_FALSE(Cell::contains_point(store, c, {0, 0, 0}));
}

TEST_F(CellMeasure, BoundingBoxIgnoresNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FaceHandle f = face({{nan, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  const auto box = Cell::bounding_box(store, Cell::by_faces(store, {f}));
  EXPECT_EQ(box, (std::array<double, 6>{1, 0, 0, 1, 1, 0}));
}

// Rays through a shared edge or vertex are cast again along a skewed direction.
class CylinderCentre : public SolidFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CylinderCentre, IsInside) {
  const CellHandle c = Cell::cylinder(store, {0, 0, 0}, 1.0, 1.0, GetParam());
  EXPECT_TRUE(Cell::contains_point(store, c, {0, 0, 0.5}));
  EXPECT_TRUE(Cell::contains_point(store, c, {0.1, 0, 0.5}));
  EXPECT_FALSE(Cell::contains_point(store, c, {-2, 0, 0.5}));
  EXPECT_FALSE(Cell::contains_point(store, c, {0, 0, 1.5}));
}

INSTANTIATE_TEST_SUITE_P(Segments, CylinderCentre, ::testing::Values(3, 4, 5, 6, 64));

// A cell's nesting is counted over all its shells: an island in the void is
// material whichever shell holds it. Box 0..4 (64) less the void 1..3 (8)
// plus the island 1.5..2.5 (1).
TEST_F(CellMeasure, IslandInAVoidIsMaterialInEitherShell) {
  const std::vector<FaceHandle> box = box_faces({0, 0, 0}, 4, 4, 4);
  const std::vector<FaceHandle> hole = box_faces({1, 1, 1}, 2, 2, 2);
  const std::vector<FaceHandle> island = box_faces({1.5, 1.5, 1.5}, 1, 1, 1);
  const auto joined = [](std::vector<FaceHandle> a, const std::vector<FaceHandle>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const ShellHandle box_and_island = Shell::by_faces(store, joined(box, island));
  const CellHandle in_outer = store.add_cell(box_and_island, {Shell::by_faces(store, hole)});
  const CellHandle in_inner =
      store.add_cell(Shell::by_faces(store, box), {Shell::by_faces(store, joined(hole, island))});
  for (const CellHandle c : {in_outer, in_inner}) {
    EXPECT_EQ(Cell::volume(store, c), 57.0);
    EXPECT_TRUE(Cell::contains_point(store, c, {2, 2, 2}));
    EXPECT_FALSE(Cell::contains_point(store, c, {1.2, 2, 2}));
    EXPECT_TRUE(Cell::contains_point(store, c, {0.5, 2, 2}));
  }
  // Alone, the outer shell's island is a void of the box.
  EXPECT_EQ(Shell::volume(store, box_and_island), 63.0);
  // A plain void is taken from the outer shell.
  EXPECT_EQ(Cell::volume(store, holed_box()), 56.0);
}

// The centre of mass is the outer boundary's, whatever the voids and islands.
TEST_F(CellMeasure, CentreOfMassIsTheOuterShells) {
  const std::vector<FaceHandle> box = box_faces({0, 0, 0}, 4, 4, 4);
  const CellHandle corner_void = store.add_cell(
      Shell::by_faces(store, box), {Shell::by_faces(store, box_faces({0.5, 0.5, 0.5}, 1, 1, 1))});
  EXPECT_TRUE(same(Cell::center_of_mass(store, corner_void), {2, 2, 2}));
  EXPECT_TRUE(same(Cell::center_of_mass(store, holed_box()), {2, 2, 2}));
}

// Away from edges the first (+X) ray is clean, and the answer is the plain
// count of faces whose containment test accepts the hit.
TEST_F(CellMeasure, CleanRaysCountLikeThePlainRule) {
  const CellHandle c = u_prism();
  const std::vector<FaceHandle> faces = Cell::faces(store, c);
  for (int i = 0; i < 40; ++i) {
    const Point3 p{-0.5 + 0.1037 * i, 0.13 + 0.0711 * i, 0.37};
    int count = 0;
    for (const FaceHandle& f : faces) {
      const Point3 n = *Face::normal(store, f);
      const Point3 q = Face::center_of_mass(store, f);
      const double d = (n.x + n.y * 0.0) + n.z * 0.0;
      if (!(std::fabs(d) > 1e-10)) continue;
      const double t = ((n.x * (q.x - p.x) + n.y * (q.y - p.y)) + n.z * (q.z - p.z)) / d;
      if (!(t > 0)) continue;
      if (Face::contains_point(store, f, {p.x + t, p.y + t * 0.0, p.z + t * 0.0})) ++count;
    }
    EXPECT_EQ(Cell::contains_point(store, c, p), count % 2 == 1) << i;
  }
}

}  // namespace
}  // namespace quorvelid::testing
