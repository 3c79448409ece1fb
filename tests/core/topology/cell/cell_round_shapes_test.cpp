/*
 * Tests the solids built by the round-shape makers: sphere, torus, cone and pyramid roof. Each
 * test builds a cell in the fixture's store, then checks vertex and face counts, where vertices
 * land by creation row, that the outer shell is closed, and the volume. The fixture's
 * expect_normals helper checks orientation: for each face it compares the normal with the offset
 * of the face centre from a reference point chosen for that face.
 */
#include "topology/cell/cell_round_shapes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/solids.h"
#include "topology/cell/cell_measure.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
#include "topology/shell/shell.h"

namespace quorvelid::testing {
namespace {

constexpr double kPi = 3.141592653589793;

class RoundShapes : public SolidFixture {
 protected:
  // Only the outer shell is tested; the shapes here have no voids.
  bool closed(CellHandle c) const { return Shell::is_closed(store, Cell::outer_shell(store, c)); }
  // Every face normal points towards (sign -1) or away from (sign 1) the point
  // that `inside` gives for the face centre.
  template <class Inside>
  void expect_normals(CellHandle c, double sign, Inside&& inside) const {
    for (const FaceHandle& f : Cell::faces(store, c)) {
      const Point3 q = Face::center_of_mass(store, f);
      // A positive product means the normal agrees with the requested direction: sign 1 demands it
      // point away from the reference, sign -1 towards it.
      EXPECT_GT(sign * dot(*Face::normal(store, f), q - inside(q)), 0.0);
    }
  }
};

TEST_F(RoundShapes, SphereCountsPolesAndInwardFaces) {
  const auto before = store.stats();
  const CellHandle s = Cell::sphere(store, {0, 0, 0}, 1.0, 16, 8);
  // Entry 0 of stats() counts vertex rows, so the difference is the vertices the sphere added;
  // rows 0 and 113 are the poles, the first and last made.
  EXPECT_EQ(store.stats()[0] - before[0], 114u);
  EXPECT_EQ(Cell::faces(store, s).size(), 128u);
  EXPECT_TRUE(same(at(handle_at<TopologyKind::Vertex>(store, 0)), {0, 0, -1}));
  EXPECT_TRUE(same(at(handle_at<TopologyKind::Vertex>(store, 113)), {0, 0, 1}));
  EXPECT_TRUE(closed(s));
  // Sign -1 with the centre as reference: every sphere face points inwards.
  expect_normals(s, -1.0, [](Point3) { return Point3{0, 0, 0}; });
}

TEST_F(RoundShapes, SphereOfTooFewSegmentsIsAnOctahedron) {
  // Segment counts of 1 and 0 fall back to an octahedron: two square pyramids of base area 2 and
  // height 1 give 2 * 2 * 1 / 3 = 4/3.
  const CellHandle s = Cell::sphere(store, {0, 0, 0}, 1.0, 1, 0);
  EXPECT_EQ(Cell::vertices(store, s).size(), 6u);
  EXPECT_EQ(Cell::faces(store, s).size(), 8u);
  EXPECT_NEAR(Cell::volume(store, s), 4.0 / 3.0, 1e-12);
}

TEST_F(RoundShapes, TorusCountsFirstVertexAndOutwardFaces) {
  // 24 by 12 segments give 288 vertices and 288 faces; the first vertex sits on +Y at major plus
  // minor radius, 1.25.
  const CellHandle t = Cell::torus(store, {0, 0, 0}, 1.0, 0.25, 24, 12, std::nullopt);
  EXPECT_EQ(Cell::vertices(store, t).size(), 288u);
  EXPECT_EQ(Cell::faces(store, t).size(), 288u);
  EXPECT_TRUE(near(at(handle_at<TopologyKind::Vertex>(store, 0)), {0, 1.25, 0}));
  EXPECT_TRUE(closed(t));
  // Away from the nearest point of the major circle.
  expect_normals(t, 1.0, [](Point3 q) {
    // Projecting q onto the XY plane and normalising gives the nearest point of the unit major
    // circle.
    const double r = std::sqrt(q.x * q.x + q.y * q.y);
    return Point3{q.x / r, q.y / r, 0.0};
  });
}

TEST_F(RoundShapes, TorusAxisFillsMissingComponentsAndPicksItsReference) {
  // [1] is the axis (1, 0, 1): every vertex lies within the tube of the
  // circle of radius 1 in the plane x + z = 0.
  const CellHandle t = Cell::torus(store, {0, 0, 0}, 1.0, 0.25, 8, 4, std::vector<double>{1.0});
  for (const Point3& p : points_of(Cell::vertices(store, t))) {
    // The distance from the plane x + z = 0 is |x + z| / sqrt(2), which may not exceed the tube
    // radius.
    EXPECT_LE(std::fabs(p.x + p.z) / std::sqrt(2.0), 0.25 + 1e-12);
  }
  // |n.z| just at 0.9 starts from +X, just below from +Z: both give a valid frame.
  for (const double z : {0.9, 0.8999}) {
    // x makes (x, 0, z) a unit axis.
    const double x = std::sqrt(1.0 - z * z);
    const CellHandle c =
        Cell::torus(store, {0, 0, 0}, 1.0, 0.25, 8, 4, std::vector<double>{x, 0, z});
    EXPECT_TRUE(finite(at(Cell::vertices(store, c)[0])));
  }
  // A zero axis gives NaN coordinates; no error is raised.
  const CellHandle nan_torus =
      Cell::torus(store, {0, 0, 0}, 1, 0.25, 4, 4, std::vector<double>{0, 0, 0});
  EXPECT_TRUE(std::isnan(at(Cell::vertices(store, nan_torus)[0]).x));
}

TEST_F(RoundShapes, ConeIsAPyramidOverTheCircle) {
  const CellHandle c = Cell::cone(store, {0, 0, 0}, 16, 1.0, 2.0);
  const std::vector<FaceHandle> faces = Cell::faces(store, c);
  // 16 sides plus the base, which is faces[0] and faces -Z.
  ASSERT_EQ(faces.size(), 17u);
  EXPECT_TRUE(near(*Face::normal(store, faces[0]), {0, 0, -1}));
  EXPECT_TRUE(closed(c));
  // The inscribed 16-gon's area times height / 3.
  EXPECT_NEAR(Cell::volume(store, c), 8.0 * std::sin(kPi / 8.0) * 2.0 / 3.0, 1e-12);
  // The reference is inside the cone, so every face points away from it.
  expect_normals(c, 1.0, [](Point3) { return Point3{0, 0, 0.5}; });
  // Two segments still give three sides plus the base.
  EXPECT_EQ(Cell::faces(store, Cell::cone(store, {0, 0, 0}, 2, 1.0, 2.0)).size(), 4u);
}

TEST_F(RoundShapes, PyramidApexGoesUpWhateverTheBase) {
  const FaceHandle wall = face({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}});
  const CellHandle p = Cell::pyramid_roof(store, wall, 1.0);
  const std::vector<VertexHandle> vs = Cell::vertices(store, p);
  // The apex is the wall's centre (1, 0, 1) raised by the height along +Z, not along the wall's
  // normal.
  EXPECT_TRUE(same(at(vs.back()), {1, 0, 2}));
  EXPECT_EQ(Cell::faces(store, p).size(), 5u);
  // A base without vertices: the flipped base alone.
  const FaceHandle empty = face(store.add_wire({}, {}, true));
  EXPECT_EQ(Cell::faces(store, Cell::pyramid_roof(store, empty, 1.0)).size(), 1u);
}

TEST_F(RoundShapes, PyramidOverAHoledFaceCoversItsOuterBoundary) {
  const CellHandle p = Cell::pyramid_roof(store, holed_square(), 3.0);
  const std::vector<FaceHandle> faces = Cell::faces(store, p);
  ASSERT_EQ(faces.size(), 5u);
  EXPECT_TRUE(Face::internal_boundaries(store, faces[0]).empty());
  EXPECT_TRUE(closed(p));
  // 4 x 4 x 3 / 3 = 16: the volume uses the full outer square, so the hole adds no faces.
  EXPECT_NEAR(Cell::volume(store, p), 16.0, 1e-12);
}

}  // namespace
}  // namespace quorvelid::testing
