// Measures of shapes placed far from the origin (survey coordinates). Every
// value below is exact at each offset: the shapes' corners and centres are
// representable there, so any lost digit is a measure that summed absolute
// coordinates instead of offsets within the shape.
#include <gtest/gtest.h>

#include <cmath>

#include "support/solids.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/face/face_measure.h"
#include "topology/navigation/centre.h"
#include "topology/shell/shell.h"
#include "topology/shell/shell_measure.h"
#include "topology/wire/wire_measure.h"

namespace quorvelid::testing {
namespace {

class FarFromOrigin : public SolidFixture, public ::testing::WithParamInterface<double> {
 protected:
  double o = GetParam();
  Point3 at_offset(Point3 p) const { return {p.x + o, p.y + o, p.z + o}; }
  FaceHandle face_at(std::initializer_list<Point3> ring) {
    std::vector<VertexHandle> hs;
    for (const Point3& p : ring) hs.push_back(v(p.x + o, p.y + o, p.z + o));
    return face(Wire::by_vertices(store, std::move(hs), true));
  }
  CellHandle box_at(Point3 corner, double side) {
    return Cell::box_cell(store, at_offset(corner), side, side, side);
  }
};

TEST_P(FarFromOrigin, FaceAndWireMeasures) {
  const FaceHandle square = face_at({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  EXPECT_EQ(Face::area(store, square), 1.0);
  EXPECT_TRUE(same(*Face::normal(store, square), {0, 0, 1}));
  EXPECT_TRUE(same(Face::center_of_mass(store, square), at_offset({0.5, 0.5, 0})));
  EXPECT_EQ(Wire::area(store, Face::external_boundary(store, square)), 1.0);

  // Tilted about Y: the area and the normal take all three coordinates.
  const FaceHandle tilted = face_at({{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}});
  EXPECT_DOUBLE_EQ(Face::area(store, tilted), std::sqrt(2.0));
  const Point3 n = *Face::normal(store, tilted);
  EXPECT_DOUBLE_EQ(n.x, -std::sqrt(0.5));
  EXPECT_EQ(n.y, 0.0);
  EXPECT_DOUBLE_EQ(n.z, std::sqrt(0.5));

  // A small triangle (sides of 1/1024) keeps its area and its normal.
  const double s = 1.0 / 1024.0;
  const FaceHandle small = face_at({{0, 0, 0}, {s, 0, 0}, {0, 0, s}});
  EXPECT_EQ(Face::area(store, small), 0.5 * s * s);
  EXPECT_TRUE(same(*Face::normal(store, small), {0, -1, 0}));

  // The hole's area is subtracted at full precision too.
  const WireHandle outer = Wire::by_vertices(
      store, {v(o, o, o), v(o + 4, o, o), v(o + 4, o + 4, o), v(o, o + 4, o)}, true);
  const WireHandle hole = Wire::by_vertices(
      store, {v(o + 1, o + 1, o), v(o + 3, o + 1, o), v(o + 3, o + 3, o), v(o + 1, o + 3, o)},
      true);
  const FaceHandle holed = face(outer, {hole});
  EXPECT_EQ(Face::area(store, holed), 12.0);
  EXPECT_TRUE(same(Face::center_of_mass(store, holed), at_offset({2, 2, 0})));
}

TEST_P(FarFromOrigin, CellAndShellMeasures) {
  const CellHandle box = box_at({0, 0, 0}, 1);
  EXPECT_EQ(Cell::volume(store, box), 1.0);
  EXPECT_EQ(Cell::area(store, box), 6.0);
  EXPECT_TRUE(same(Cell::center_of_mass(store, box), at_offset({0.5, 0.5, 0.5})));
  EXPECT_EQ(Shell::volume(store, Shell::by_faces(store, Cell::faces(store, box))), 1.0);

  // Two components, one a void inside the other.
  std::vector<FaceHandle> faces = Cell::faces(store, box_at({-1, -1, -1}, 3));
  const std::vector<FaceHandle> inner = Cell::faces(store, box_at({0, 0, 0}, 1));
  faces.insert(faces.end(), inner.begin(), inner.end());
  EXPECT_EQ(Shell::volume(store, Shell::by_faces(store, faces)), 26.0);

  const CellComplexHandle pair =
      CellComplex::by_cells(store, {box_at({0, 0, 0}, 1), box_at({1, 0, 0}, 1)});
  EXPECT_TRUE(same(Centre::complex_center_of_mass(store, pair), at_offset({1, 0.5, 0.5})));
}

INSTANTIATE_TEST_SUITE_P(Offsets, FarFromOrigin, ::testing::Values(0.0, 1e6, 1e8, 1e12));

}  // namespace
}  // namespace quorvelid::testing
