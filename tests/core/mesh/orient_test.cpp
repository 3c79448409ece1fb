#include "mesh/orient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/mesh_checks.h"

namespace quorvelid {
namespace {

using testing::closure;
using Tri = std::array<Point3, 3>;

// A triangle soup laid out as the mesh of a cell is: each face lists corners
// of its own and its triangles lie together. The soups are built wound
// outward (voids into the void), the answer every other winding of their
// faces must come back to.
struct Soup {
  TriangleMesh mesh;
  std::vector<std::size_t> face_start{0};  // face f: triangles [face_start[f], face_start[f + 1])

  std::uint32_t corner(Point3 p) {
    mesh.vertices.push_back(p);
    return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
  }
  // A face of triangles given corner by corner.
  void face(const std::vector<Tri>& triangles) {
    for (const auto& t : triangles)
      mesh.triangles.push_back({corner(t[0]), corner(t[1]), corner(t[2])});
    face_start.push_back(mesh.triangles.size());
  }
  // A convex face as a fan from its first corner.
  void ring(const std::vector<Point3>& r, bool reversed) {
    std::vector<Point3> q = r;
    if (reversed) std::reverse(q.begin() + 1, q.end());
    std::vector<Tri> fan;
    for (std::size_t k = 1; k + 1 < q.size(); ++k) fan.push_back({q[0], q[k], q[k + 1]});
    face(fan);
  }
  // The faces of the box lo..hi facing out, or into itself (a void): bottom,
  // top, front, back, left, right.
  void box_face(Point3 l, Point3 h, int face, bool inward = false) {
    switch (face) {
      case 0:
        return ring({{l.x, l.y, l.z}, {l.x, h.y, l.z}, {h.x, h.y, l.z}, {h.x, l.y, l.z}}, inward);
      case 1:
        return ring({{l.x, l.y, h.z}, {h.x, l.y, h.z}, {h.x, h.y, h.z}, {l.x, h.y, h.z}}, inward);
      case 2:
        return ring({{l.x, l.y, l.z}, {h.x, l.y, l.z}, {h.x, l.y, h.z}, {l.x, l.y, h.z}}, inward);
      case 3:
        return ring({{l.x, h.y, l.z}, {l.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, l.z}}, inward);
      case 4:
        return ring({{l.x, l.y, l.z}, {l.x, l.y, h.z}, {l.x, h.y, h.z}, {l.x, h.y, l.z}}, inward);
      default:
        return ring({{h.x, l.y, l.z}, {h.x, h.y, l.z}, {h.x, h.y, h.z}, {h.x, l.y, h.z}}, inward);
    }
  }
  void box(Point3 l, Point3 h, bool inward = false) {
    for (int f = 0; f < 6; ++f) box_face(l, h, f, inward);
  }
  // The soup with each face for which turn(f) holds turned whole.
  template <class Turn>
  TriangleMesh turned(Turn&& turn) const {
    TriangleMesh m = mesh;
    for (std::size_t f = 0; f + 1 < face_start.size(); ++f) {
      if (!turn(f)) continue;
      for (std::size_t t = face_start[f]; t < face_start[f + 1]; ++t) {
        std::swap(m.triangles[t][1], m.triangles[t][2]);
      }
    }
    return m;
  }
};

Soup boxes_apart() {
  Soup s;
  s.box({0, 0, 0}, {1, 1, 1});
  s.box({3, 0, 0}, {4, 1, 1});
  return s;
}

Soup box_with_void() {
  Soup s;
  s.box({0, 0, 0}, {3, 3, 3});
  s.box({1, 1, 1}, {2, 2, 2}, true);
  return s;
}

// An island inside a void inside a box lies inside two pieces: outer again.
Soup island_in_void() {
  Soup s;
  s.box({2, 2, 2}, {3, 3, 3});
  s.box({1, 1, 1}, {4, 4, 4}, true);
  s.box({0, 0, 0}, {5, 5, 5});
  return s;
}

// The island touches its void along three faces: the centre of its
// largest triangle (the first, on its bottom) lies on the void's bottom and
// tests nothing there; the next one decides.
Soup island_touching_its_void() {
  Soup s;
  s.box({1, 1, 1}, {2, 2, 2});
  s.box({1, 1, 1}, {4, 4, 4}, true);
  s.box({0, 0, 0}, {5, 5, 5});
  return s;
}

// Many pieces: 27 voids on a grid (their test points line up with the
// others' edges and corners along every axis), an island in the middle one,
// and a row of boxes with a void each, so that boxes leave the sweep.
Soup many_voids() {
  Soup s;
  s.box({0, 0, 0}, {10, 10, 10});
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k)
        s.box({1.0 + 3 * i, 1.0 + 3 * j, 1.0 + 3 * k}, {2.0 + 3 * i, 2.0 + 3 * j, 2.0 + 3 * k},
              true);
    }
  }
  s.box({4.25, 4.25, 4.25}, {4.75, 4.75, 4.75});
  for (int i = 0; i < 6; ++i) {
    s.box({12.0 + 4 * i, 0, 0}, {15.0 + 4 * i, 3, 3});
    s.box({13.0 + 4 * i, 1, 1}, {14.0 + 4 * i, 2, 2}, true);
  }
  return s;
}

// Two boxes meeting along an edge: four triangles use it, so it links none
// of them, and each box is a piece of its own. The faces at the edge come
// first, alternately of either box, and two of them lie in one plane.
Soup boxes_along_an_edge() {
  Soup s;
  const Point3 a0{0, 0, 0}, a1{1, 1, 1}, b0{1, 1, 0}, b1{2, 2, 1};
  // At the edge: the right and back faces of a, the left and front of b.
  for (const int f : {5, 3}) {
    s.box_face(a0, a1, f);
    s.box_face(b0, b1, f - 1);
  }
  for (const int f : {0, 1, 2, 4}) s.box_face(a0, a1, f);
  for (const int f : {0, 1, 3, 5}) s.box_face(b0, b1, f);
  return s;
}

// A box whose top is two faces, their corner at (0.5, 0, 1) closed against
// the front face's single edge by a triangle of no area (a face of its own),
// and whose bottom face holds triangles with two corners at one position:
// the first triangle of all and one between the face's others.
Soup box_with_slivers() {
  Soup s;
  const Point3 o{0, 0, 0}, m{0.5, 0, 1};
  const Point3 b{1, 1, 0};
  s.face({Tri{o, o, b}, Tri{o, {0, 1, 0}, b}, Tri{b, b, {1, 0, 0}}, Tri{o, b, {1, 0, 0}}});
  s.ring({{0, 0, 1}, m, {0.5, 1, 1}, {0, 1, 1}}, false);
  s.ring({m, {1, 0, 1}, {1, 1, 1}, {0.5, 1, 1}}, false);
  s.face({Tri{Point3{0, 0, 1}, {1, 0, 1}, m}});
  s.ring({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, false);
  s.ring({{0, 1, 0}, {0, 1, 1}, {0.5, 1, 1}, {1, 1, 1}, {1, 1, 0}}, false);
  s.ring({{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, false);
  s.ring({{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, false);
  return s;
}

struct SoupCase {
  const char* name;
  Soup (*make)();
  double volume;
  // Every edge walked once each way; else only as often each way (sheets
  // touching along an edge, or a triangle with two corners at one position).
  bool strict;
};

class OrientSoup : public ::testing::TestWithParam<SoupCase> {};

// The wound-outward soup comes out as it went in, and so does every winding
// of its faces: each face turned or not at random, and all turned.
TEST_P(OrientSoup, EveryWindingOfTheFacesComesOutAsTheOutwardSoup) {
  const SoupCase& c = GetParam();
  const Soup soup = c.make();
  const testing::Closure k = closure(soup.mesh);
  EXPECT_EQ(c.strict ? k.unpaired : k.unbalanced, 0u);
  EXPECT_NEAR(k.volume, c.volume, 1e-12 * c.volume);

  TriangleMesh same = soup.mesh;
  MeshOrient::orient_outward(same);
  EXPECT_EQ(same.triangles, soup.mesh.triangles);
  TriangleMesh all = soup.turned([](std::size_t) { return true; });
  MeshOrient::orient_outward(all);
  EXPECT_EQ(all.triangles, soup.mesh.triangles);
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    std::mt19937 bits(seed);
    TriangleMesh m = soup.turned([&](std::size_t) { return (bits() & 1u) != 0; });
    MeshOrient::orient_outward(m);
    EXPECT_EQ(m.triangles, soup.mesh.triangles) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Soups, OrientSoup,
    ::testing::Values(SoupCase{"box",
                               [] {
                                 Soup s;
                                 s.box({0, 0, 0}, {1, 1, 1});
                                 return s;
                               },
                               1.0, true},
                      SoupCase{"boxes_apart", boxes_apart, 2.0, true},
                      SoupCase{"box_with_void", box_with_void, 26.0, true},
                      SoupCase{"island_in_void", island_in_void, 99.0, true},
                      SoupCase{"island_touching_its_void", island_touching_its_void, 99.0, true},
                      SoupCase{"many_voids", many_voids, 1000.0 - 27.0 + 0.125 + 6 * 26.0, true},
                      SoupCase{"boxes_along_an_edge", boxes_along_an_edge, 2.0, false},
                      SoupCase{"box_with_slivers", box_with_slivers, 1.0, false}),
    [](const ::testing::TestParamInfo<SoupCase>& p) { return std::string(p.param.name); });

// Surfaces with no inside to find: an open strip, a band that cannot be wound
// consistently, triangles with every corner at one position, and nothing.
// Only windings change: each triangle keeps its corner set and first corner.
TEST(Orient, SurfacesWithNoInsideKeepTheirTriangles) {
  Soup strip;
  for (int k = 0; k < 6; ++k)
    strip.ring({{double(k), 0, 0}, {k + 1.0, 0, 0}, {k + 1.0, 1, 0}, {double(k), 1, 0}},
               k % 2 == 1);
  Soup band;
  // Six quads round a loop, the last joined to the first with a half twist.
  const double pi = 3.141592653589793;
  auto at = [&](int k, double w) {
    if (k == 6) {
      k = 0;
      w = -w;
    }
    const double a = 2 * pi * k / 6, t = pi * k / 6;
    const double r = 2 + w * std::cos(t);
    return Point3{r * std::cos(a), r * std::sin(a), w * std::sin(t)};
  };
  for (int k = 0; k < 6; ++k) band.ring({at(k, -1), at(k + 1, -1), at(k + 1, 1), at(k, 1)}, false);
  Soup points;
  points.face({Tri{Point3{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}});
  for (const TriangleMesh& before : {strip.mesh, band.mesh, points.mesh, TriangleMesh{}}) {
    TriangleMesh m = before;
    MeshOrient::orient_outward(m);
    ASSERT_EQ(m.triangles.size(), before.triangles.size());
    EXPECT_EQ(m.vertices.size(), before.vertices.size());
    for (std::size_t t = 0; t < m.triangles.size(); ++t) {
      const auto& a = m.triangles[t];
      const auto& b = before.triangles[t];
      EXPECT_EQ(a[0], b[0]);
      EXPECT_TRUE((a[1] == b[1] && a[2] == b[2]) || (a[1] == b[2] && a[2] == b[1]));
    }
  }
  // The strip's squares, wound alternately, come out wound alike.
  TriangleMesh m = strip.mesh;
  MeshOrient::orient_outward(m);
  EXPECT_EQ(closure(m).unbalanced, 6u * 2u + 2u);
}

}  // namespace
}  // namespace quorvelid
