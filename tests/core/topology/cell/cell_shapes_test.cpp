/*
 * Tests the box, prism and cylinder makers: how many rows each adds to the store, where corners
 * land, that normals point outwards, that the outer shell is closed, the volume and area, and that
 * a failed prism leaves the store unchanged.
 */
#include "topology/cell/cell_shapes.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "support/solids.h"
#include "topology/cell/cell_measure.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/wire/wire_shapes.h"

namespace quorvelid::testing {
namespace {

using CellShapes = SolidFixture;

TEST_F(CellShapes, BoxCornersFacesAndCreationOrder) {
  const auto before = store.stats();
  const CellHandle c = Cell::box_cell(store, {1, 2, -0.0}, 2, 3, 4);
  const auto after = store.stats();
  // The expected growth of each stats entry; 8 and 12 match a box's corners and edges.
  const std::array<std::size_t, 8> grown{8, 12, 6, 6, 1, 1, 0, 0};
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(after[k] - before[k], grown[k]);
  const std::vector<VertexHandle> v = Cell::vertices(store, c);
  // c0 keeps the origin's -0.0; the others add +0.0 to it.
  EXPECT_TRUE(same_bits(at(handle_at<TopologyKind::Vertex>(store, 0)).z, -0.0));
  EXPECT_TRUE(same_bits(at(handle_at<TopologyKind::Vertex>(store, 1)).z, 0.0));
  // The minimum z of -0.0 compares equal to 0; the box runs from (1, 2, 0) to (1 + 2, 2 + 3, 0 +
  // 4).
  EXPECT_EQ(Cell::bounding_box(store, c), (std::array<double, 6>{1, 2, 0, 3, 5, 4}));
  const Point3 centre{2, 3.5, 2};
  for (const FaceHandle& f : Cell::faces(store, c)) {
    EXPECT_GT(dot(*Face::normal(store, f), Face::center_of_mass(store, f) - centre), 0.0);
  }
  EXPECT_TRUE(Shell::is_closed(store, Cell::outer_shell(store, c)));
  EXPECT_EQ(Cell::volume(store, c), 24.0);
}

TEST_F(CellShapes, PrismOfAHoledFaceExtrudesEachWire) {
  // Both windings of the hole must give the same solid.
  for (const bool hole_clockwise : {false, true}) {
    const FaceHandle base = holed_square(hole_clockwise);
    const CellHandle c = Cell::prism(store, base, 2.0);
    const std::vector<FaceHandle> faces = Cell::faces(store, c);
    // Top and bottom, four outer sides and four hole sides, which are faces 6 to 9.
    ASSERT_EQ(faces.size(), 10u);
    EXPECT_EQ(Face::internal_boundaries(store, faces[1]).size(), 1u);
    EXPECT_TRUE(Shell::is_closed(store, Cell::outer_shell(store, c)));
    EXPECT_EQ(Cell::volume(store, c), 24.0);
    // Caps of 16 - 4 = 12 each, sides of perimeters 16 and 8 times height 2.
    EXPECT_EQ(Cell::area(store, c), 2 * 12 + 2 * (16 + 8));
    // The hole's sides face into the hole.
    for (std::size_t i = 6; i < 10; ++i) {
      const Point3 q = Face::center_of_mass(store, faces[i]);
      EXPECT_LT(dot(*Face::normal(store, faces[i]), q - Point3{2, 2, q.z}), 0.0);
    }
    // The base face itself is not part of the cell.
    EXPECT_TRUE(Face::cells(store, base).empty());
  }
}

TEST_F(CellShapes, PrismOfAWireTooShortCreatesNothing) {
  const FaceHandle f = face(wire({{0, 0, 0}, {1, 0, 0}}, true));  // one edge, one walk vertex
  const auto before = store.stats();
  try {
    (void)Cell::prism(store, f, 1.0);
    FAIL();
  } catch (const DomainError& e) {
    EXPECT_STREQ(e.what(), kWireTooShort);
  }
  // The error is raised before any row is added.
  EXPECT_EQ(store.stats(), before);
}

TEST_F(CellShapes, PrismWithoutNormalGoesUp) {
  // Collinear points give no normal; the extrusion then goes along +Z.
  const FaceHandle f = face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  const CellHandle c = Cell::prism(store, f, 3.0);
  EXPECT_EQ(Cell::bounding_box(store, c)[5], 3.0);
}

TEST_F(CellShapes, CylinderHasAtLeastThreeSides) {
  // Segment counts of 0 and 2 both give three sides plus two caps.
  EXPECT_EQ(Cell::faces(store, Cell::cylinder(store, {0, 0, 0}, 1, 1, 0)).size(), 5u);
  EXPECT_EQ(Cell::faces(store, Cell::cylinder(store, {0, 0, 0}, 1, 1, 2)).size(), 5u);
  const auto before = store.stats();
  EXPECT_EQ(Cell::faces(store, Cell::cylinder(store, {0, 0, 0}, 1, 1, 4)).size(), 6u);
  const auto after = store.stats();
  const std::array<std::size_t, 8> grown{8, 12, 7, 7, 1, 1, 0, 0};
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(after[k] - before[k], grown[k]);
  const CellHandle c = Cell::cylinder(store, {0, 0, 2}, 1, 3, 32);
  EXPECT_EQ(Cell::faces(store, c).size(), 34u);
  const auto box = Cell::bounding_box(store, c);
  EXPECT_EQ(box[2], 2.0);
  // Base at z = 2 plus height 3 puts the top at 5.
  EXPECT_EQ(box[5], 5.0);
}

}  // namespace
}  // namespace quorvelid::testing
