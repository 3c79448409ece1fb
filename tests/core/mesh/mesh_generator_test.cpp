#include "mesh/mesh_generator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/mesh_checks.h"
#include "support/shapes.h"
#include "support/solids.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell/cell_round_shapes.h"
#include "topology/face/triangulate.h"

namespace quorvelid {
namespace {

using testing::closure;
using testing::Closure;
using testing::FaceFixture;
using testing::same;

class MeshGeneratorTest : public FaceFixture {
 protected:
  TriangleMesh mesh(FaceHandle f) { return MeshGenerator::from_face(store, f); }
};

// Vertices in order of first use, each once; triangles keep the corner order of
// the triangulation [(A, B, C), (A, C, D), (F, A, D), (D, E, F)].
TEST_F(MeshGeneratorTest, LShapeListsVerticesByFirstUse) {
  const TriangleMesh m = mesh(l_shape());
  const std::vector<Point3> expected = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0},
                                        {1, 1, 0}, {0, 2, 0}, {1, 2, 0}};
  ASSERT_EQ(m.vertices.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(same(m.vertices[i], expected[i]));
  const std::vector<std::array<std::uint32_t, 3>> triangles = {
      {0, 1, 2}, {0, 2, 3}, {4, 0, 3}, {3, 5, 4}};
  EXPECT_EQ(m.triangles, triangles);
  const auto normals = m.vertex_normals();
  ASSERT_TRUE(normals.has_value());
  ASSERT_EQ(normals->size(), m.vertices.size());
  for (const Point3& n : *normals) EXPECT_TRUE(same(n, {0, 0, 1}));
  EXPECT_EQ(m.area(), 3.0);
}

// The mesh reproduces the triangulation corner by corner, whatever the face.
TEST_F(MeshGeneratorTest, TrianglesMatchTheTriangulationOfAHoledFace) {
  const FaceHandle f = holed_square(true);
  const auto triangles = Face::triangulate(store, f);
  const TriangleMesh m = mesh(f);
  ASSERT_EQ(m.triangles.size(), triangles.size());
  EXPECT_EQ(m.vertices.size(), 8u);
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    for (std::size_t k = 0; k < 3; ++k) {
      ASSERT_LT(m.triangles[t][k], m.vertices.size());
      EXPECT_TRUE(same(m.vertices[m.triangles[t][k]], at(triangles[t][k])));
    }
  }
  EXPECT_EQ(m.area(), 12.0);
  const auto normals = m.vertex_normals();
  ASSERT_TRUE(normals.has_value());
  for (const Point3& n : *normals) EXPECT_TRUE(same(n, {0, 0, 1}));
}

TEST_F(MeshGeneratorTest, NothingToTriangulateGivesTheEmptyMeshWithNormals) {
  const FaceHandle collinear = face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  const FaceHandle two_points = face(wire({{0, 0, 0}, {1, 0, 0}}, false));
  for (const FaceHandle f : {collinear, two_points}) {
    const TriangleMesh m = mesh(f);
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.triangles.empty());
    ASSERT_TRUE(m.vertex_normals().has_value());
    EXPECT_TRUE(m.vertex_normals()->empty());
  }
}

// Three collinear points are one degenerate triangle: listed, with zero normals.
TEST_F(MeshGeneratorTest, DegenerateTriangleKeepsItsVerticesWithZeroNormals) {
  const TriangleMesh m = mesh(face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  ASSERT_EQ(m.triangles.size(), 1u);
  EXPECT_EQ(m.vertices.size(), 3u);
  const auto normals = m.vertex_normals();
  ASSERT_TRUE(normals.has_value());
  for (const Point3& n : *normals) EXPECT_TRUE(same(n, {0, 0, 0}));
}

TEST_F(MeshGeneratorTest, ReadsTheStoreWithoutCreatingAnything) {
  const FaceHandle f = holed_square();
  const auto before = store.stats();
  (void)mesh(f);
  EXPECT_EQ(store.stats(), before);
}

TEST_F(MeshGeneratorTest, StaleFaceThrows) {
  EXPECT_THROW((void)MeshGenerator::from_face(store, FaceHandle{0, 7}), StaleHandleError);
}

// The mesh of a cell lists each face's vertices of its own: a box gives 24
// vertices, 12 triangles, and every vertex normal is its own face's normal.
class MeshOfCellTest : public testing::SolidFixture {};

TEST_F(MeshOfCellTest, BoxFacesShareNoMeshVertices) {
  const CellHandle c = unit_box();
  const TriangleMesh m = MeshGenerator::from_cell(store, c);
  ASSERT_EQ(m.vertices.size(), 24u);
  ASSERT_EQ(m.triangles.size(), 12u);
  const std::vector<FaceHandle> faces = Cell::faces(store, c);
  const auto normals = m.vertex_normals();
  ASSERT_TRUE(normals.has_value());
  for (std::size_t k = 0; k < 24; ++k) {
    EXPECT_TRUE(same((*normals)[k], *Face::normal(store, faces[k / 4]))) << k;
  }
  EXPECT_EQ(m.area(), 6.0);
  EXPECT_TRUE(MeshGenerator::from_cell(store, Cell::by_faces(store, {})).vertices.empty());
}

// Solids wound either way, with and without a void wound either way: the mesh
// is closed, faces out of the solid (positive volume) and into each void, and
// its volume is the cell's.
TEST_F(MeshOfCellTest, ShellsAreWoundOutwardAndVoidsAreMeshed) {
  struct Case {
    const char* name;
    CellHandle cell;
    std::size_t triangles;
  };
  auto with_void = [&](double w) {
    const ShellHandle outer = Shell::box_shell(store, {0, 0, 0}, 3, 3, 3);
    const ShellHandle inner = Shell::box_shell(store, {w > 0 ? 1.0 : 2.0, 1, 1}, w, 1, 1);
    return store.add_cell(outer, {inner});
  };
  const Case cases[] = {
      {"box", unit_box(), 12},
      {"inverted box", Cell::box_cell(store, {0, 0, 0}, -1, 1, 1), 12},
      {"sphere (faces inward)", Cell::sphere(store, {0.5, 0, 0}, 1, 16, 8), 224},
      {"faceted sphere (faces outward)", testing::uv_sphere(store, {0, 0, 0}, 1, 7, 12), 168},
      {"void wound outward", with_void(1), 24},
      {"void wound inward", with_void(-1), 24},
  };
  for (const Case& c : cases) {
    const TriangleMesh m = MeshGenerator::from_cell(store, c.cell);
    EXPECT_EQ(m.triangles.size(), c.triangles) << c.name;
    const Closure k = closure(m);
    EXPECT_EQ(k.unpaired, 0u) << c.name;
    EXPECT_GT(k.volume, 0.0) << c.name;
    EXPECT_NEAR(k.volume, Cell::volume(store, c.cell), 1e-12 * k.volume) << c.name;
  }
  EXPECT_NEAR(closure(MeshGenerator::from_cell(store, with_void(1))).volume, 26.0, 1e-12);
}

// A shell wound outward keeps the triangles of its faces; one wound inward has
// each triangle's last two corners swapped, the first corner kept.
TEST_F(MeshOfCellTest, InwardShellTurnsEachTriangle) {
  for (const double width : {1.0, -1.0}) {
    const CellHandle c = Cell::box_cell(store, {0, 0, 0}, width, 1, 1);
    const TriangleMesh m = MeshGenerator::from_cell(store, c);
    const TriangleMesh first = MeshGenerator::from_face(store, Cell::faces(store, c)[0]);
    ASSERT_EQ(first.triangles.size(), 2u);
    for (std::size_t t = 0; t < 2; ++t) {
      const auto& f = first.triangles[t];
      const std::array<std::uint32_t, 3> expected =
          width > 0 ? f : std::array<std::uint32_t, 3>{f[0], f[2], f[1]};
      EXPECT_EQ(m.triangles[t], expected) << width;
    }
  }
}

}  // namespace
}  // namespace quorvelid
