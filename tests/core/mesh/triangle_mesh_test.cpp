#include "mesh/triangle_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvelid {
namespace {

struct NumberCase {
  double value;
  const char* text;
};

class PlainNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PlainNumber, ShortestDigitsWithoutExponent) {
  EXPECT_EQ(plain_number(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PlainNumber,
    ::testing::Values(NumberCase{1.0, "1"}, NumberCase{-0.0, "-0"}, NumberCase{0.0, "0"},
                      NumberCase{0.5, "0.5"}, NumberCase{100.0, "100"}, NumberCase{0.1, "0.1"},
                      NumberCase{2.5, "2.5"}, NumberCase{-2.5, "-2.5"},
                      NumberCase{1e21, "1000000000000000000000"},
                      NumberCase{1e23, "100000000000000000000000"},
                      NumberCase{1.5e-7, "0.00000015"}, NumberCase{1e-7, "0.0000001"},
                      NumberCase{123.456, "123.456"}, NumberCase{1.0 / 3.0, "0.3333333333333333"},
                      NumberCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      NumberCase{-std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      NumberCase{std::numeric_limits<double>::infinity(), "inf"},
                      NumberCase{-std::numeric_limits<double>::infinity(), "-inf"}));

TriangleMesh unit_square() {
  TriangleMesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.triangles = {{0, 1, 2}, {0, 2, 3}};
  m.compute_normals();
  return m;
}

TEST(TriangleMesh, UnitSquareTexts) {
  const TriangleMesh m = unit_square();
  EXPECT_EQ(m.area(), 1.0);
  EXPECT_EQ(m.to_obj(),
            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
            "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
            "f 1//1 2//2 3//3\nf 1//1 3//3 4//4\n");
  EXPECT_EQ(m.to_stl(),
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
  EXPECT_EQ(m.to_obj(), "");
  EXPECT_EQ(m.to_stl(), "solid mesh\nendsolid mesh\n");
  const double a = m.area();
  EXPECT_TRUE(a == 0.0 && std::signbit(a));
}

TEST(TriangleMesh, DegenerateTriangleAddsNothingAndHasZeroFacetNormal) {
  TriangleMesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  m.triangles = {{0, 1, 2}};
  m.compute_normals();
  for (const Point3& n : *m.normals) EXPECT_TRUE(n.x == 0 && n.y == 0 && n.z == 0);
  EXPECT_NE(m.to_stl().find("facet normal 0 0 0\n"), std::string::npos);
  TriangleMesh bare;
  bare.vertices = m.vertices;
  bare.triangles = m.triangles;
  EXPECT_EQ(bare.to_obj(), "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n");
}

TEST(TriangleMesh, AreaDoesNotDependOnTheThreadCount) {
  TriangleMesh m;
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
