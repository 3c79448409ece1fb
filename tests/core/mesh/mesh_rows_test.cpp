// Mesh.ByFace numbers a face's vertices through a table over their rows where
// the rows lie close together and through a map where they lie far apart:
// both give the vertices in order of first use in the triangulation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "mesh/mesh_generator.h"
#include "support/shapes.h"
#include "topology/face/triangulate.h"

namespace quorvelid {
namespace {

using testing::same;

struct RowLayout {
  int filler;  // vertices created between two of the face's
  bool backwards;
};

class MeshGeneratorRowsTest : public testing::FaceFixture,
                              public ::testing::WithParamInterface<RowLayout> {};

TEST_P(MeshGeneratorRowsTest, VerticesAreNumberedByFirstUse) {
  const int n = 40;
  std::vector<VertexHandle> ring(n);
  for (int j = 0; j < n; ++j) {
    const int i = GetParam().backwards ? n - 1 - j : j;
    const double angle = 6.283185307179586 * i / n;
    const double r = i % 2 == 0 ? 1.0 : 0.6;
    ring[i] = v(r * std::cos(angle), r * std::sin(angle));
    for (int k = 0; k < GetParam().filler; ++k) v(9.0, 9.0);
  }
  const FaceHandle f = face(Wire::by_vertices(store, ring, true));
  const auto triangles = Face::triangulate(store, f);
  const TriangleMesh m = MeshGenerator::from_face(store, f);
  std::map<std::uint32_t, std::uint32_t> number;
  std::vector<std::array<std::uint32_t, 3>> expected;
  for (const auto& t : triangles) {
    std::array<std::uint32_t, 3> corners{};
    for (std::size_t k = 0; k < 3; ++k) {
      const auto [it, added] =
          number.try_emplace(t[k].index, static_cast<std::uint32_t>(number.size()));
      corners[k] = it->second;
      if (added) {
        ASSERT_LT(it->second, m.vertices.size());
        EXPECT_TRUE(same(m.vertices[it->second], at(t[k])));
      }
    }
    expected.push_back(corners);
  }
  EXPECT_EQ(triangles.size(), static_cast<std::size_t>(n - 2));
  EXPECT_EQ(m.vertices.size(), number.size());
  EXPECT_EQ(m.triangles, expected);
}

// Rows next to each other, forwards and backwards, one apart, and 30 apart
// (past the table's reach).
INSTANTIATE_TEST_SUITE_P(Layouts, MeshGeneratorRowsTest,
                         ::testing::Values(RowLayout{0, false}, RowLayout{0, true},
                                           RowLayout{1, true}, RowLayout{30, false},
                                           RowLayout{30, true}));

}  // namespace
}  // namespace quorvelid
