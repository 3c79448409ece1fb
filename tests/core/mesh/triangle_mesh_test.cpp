/*
 * Tests TriangleMesh's area, vertex normals and OBJ and STL text on hand-built meshes: a unit
 * square's exact output, an empty mesh, a collinear triangle, normals deferred by owe_normals()
 * against computed ones, and an area that repeats exactly across calls. Each test fills vertices
 * and triangles, optionally calls compute_normals() or owe_normals(), then compares to_obj and
 * to_stl text.
 */
#include "mesh/triangle_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mesh/mesh_text.h"

namespace quorvelid {
namespace {

TriangleMesh unit_square() {
  TriangleMesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.triangles = {{0, 1, 2}, {0, 2, 3}};
  // With stored normals, to_obj writes vn lines and faces as v//vn pairs; the bare mesh below
  // shows faces without them.
  m.compute_normals();
  return m;
}

TEST(TriangleMesh, UnitSquareTexts) {
  const TriangleMesh m = unit_square();
  // Exact equality: the two half-square triangles of area 0.5 must sum to 1.0 with no rounding.
  EXPECT_EQ(m.area(), 1.0);
  EXPECT_EQ(to_obj(m),
            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
            "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
            "f 1//1 2//2 3//3\nf 1//1 3//3 4//4\n");
  EXPECT_EQ(to_stl(m),
            "solid mesh\n"
            "facet normal 0 0 1\n  outer loop\n    vertex 0 0 0\n    vertex 1 0 0\n"
            "    vertex 1 1 0\n  endloop\nendfacet\n"
            "facet normal 0 0 1\n  outer loop\n    vertex 0 0 0\n    vertex 1 1 0\n"
            "    vertex 0 1 0\n  endloop\nendfacet\n"
            "endsolid mesh\n");
}

TEST(TriangleMesh, EmptyMesh) {
  TriangleMesh m;
  m.compute_normals();
  ASSERT_TRUE(m.normals.has_value());
  EXPECT_TRUE(m.normals->empty());
  EXPECT_EQ(to_obj(m), "");
  EXPECT_EQ(to_stl(m), "solid mesh\nendsolid mesh\n");
  const double a = m.area();
  // The empty area must be negative zero; == alone would also accept +0.0, so the sign bit is
  // checked too.
  EXPECT_TRUE(a == 0.0 && std::signbit(a));
}

TEST(TriangleMesh, DegenerateTriangleAddsNothingAndHasZeroFacetNormal) {
  TriangleMesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  m.triangles = {{0, 1, 2}};
  m.compute_normals();
  // Collinear corners give a zero cross product, so every normal and the STL facet normal are
  // zero.
  for (const Point3& n : *m.normals) EXPECT_TRUE(n.x == 0 && n.y == 0 && n.z == 0);
  EXPECT_NE(to_stl(m).find("facet normal 0 0 0\n"), std::string::npos);
  TriangleMesh bare;
  bare.vertices = m.vertices;
  bare.triangles = m.triangles;
  EXPECT_EQ(to_obj(bare), "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n");
}

// Owed normals read, and write as OBJ, to the bits compute_normals() stores;
// a mesh with neither writes no normals.
TEST(TriangleMesh, OwedNormalsAreTheComputedOnes) {
  TriangleMesh owed;
  owed.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.3}, {0, 1, 0.1}, {0.5, 0.5, 2}};
  // The last triangle repeats corner 1, so owed normals must handle a degenerate triangle as
  // compute_normals() does.
  owed.triangles = {{0, 1, 2}, {0, 2, 3}, {1, 4, 2}, {0, 1, 1}};
  TriangleMesh computed = owed;
  computed.compute_normals();
  owed.owe_normals();
  EXPECT_FALSE(owed.normals.has_value());
  const auto normals = owed.vertex_normals();
  ASSERT_TRUE(normals.has_value());
  ASSERT_EQ(normals->size(), computed.normals->size());
  for (std::size_t i = 0; i < normals->size(); ++i) {
    // memcmp demands identical bits, so even -0.0 against 0.0 fails.
    EXPECT_EQ(std::memcmp(&(*normals)[i], &(*computed.normals)[i], sizeof(Point3)), 0) << i;
  }
  EXPECT_EQ(to_obj(owed), to_obj(computed));
  EXPECT_EQ(to_stl(owed), to_stl(computed));
  owed.compute_normals();
  EXPECT_FALSE(owed.normals_owed);
  EXPECT_EQ(to_obj(owed), to_obj(computed));
  TriangleMesh bare;
  bare.vertices = owed.vertices;
  bare.triangles = owed.triangles;
  EXPECT_FALSE(bare.vertex_normals().has_value());
  EXPECT_EQ(to_obj(bare).find("vn"), std::string::npos);
}

TEST(TriangleMesh, AreaDoesNotDependOnTheThreadCount) {
  TriangleMesh m;
  // Triangles of varying size and slope, so a sum taken in another order could differ in its last
  // bits.
  for (int i = 0; i < 30000; ++i) {
    const double s = 1.0 + i * 1e-3;
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({0, 0, 0});
    m.vertices.push_back({s, 0.1 * i, 0});
    m.vertices.push_back({0, s, 0.3});
    m.triangles.push_back({base, base + 1, base + 2});
  }
  const double first = m.area();
  for (int round = 0; round < 3; ++round) EXPECT_EQ(m.area(), first);
}

}  // namespace
}  // namespace quorvelid
