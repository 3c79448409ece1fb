#include "topology/face/triangulate.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "geometry/polygons.h"
#include "support/shapes.h"
#include "topology/face/face_measure.h"

namespace quorvelid::testing {
namespace {

using Triangles = std::vector<Face::Triangle>;

// Signed area of a triangle about +Z.
double area_z(Point3 a, Point3 b, Point3 c) { return 0.5 * cross(b - a, c - a).z; }

class Triangulate : public FaceFixture {
 protected:
  Triangles tri(FaceHandle f) { return Face::triangulate(store, f); }

  WireHandle wire_of(const std::vector<Point3>& pts) {
    std::vector<VertexHandle> hs;
    for (const Point3& q : pts) hs.push_back(v(q.x, q.y, q.z));
    return Wire::by_vertices(store, hs, true);
  }
};

TEST_F(Triangulate, SquareClipsItsFirstCornerThenCloses) {
  const auto p = vs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  const FaceHandle f = face(Wire::by_vertices(store, p, true));
  EXPECT_EQ(tri(f), (Triangles{{p[3], p[0], p[1]}, {p[1], p[2], p[3]}}));
}

TEST_F(Triangulate, LShapeRefusesTheEarWithDOnItsLongSide) {
  const auto p = vs({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
  const FaceHandle f = face(Wire::by_vertices(store, p, true));
  // A B C D E F = p[0..5]
  EXPECT_EQ(
      tri(f),
      (Triangles{{p[0], p[1], p[2]}, {p[0], p[2], p[3]}, {p[5], p[0], p[3]}, {p[3], p[4], p[5]}}));
}

TEST_F(Triangulate, StraightCornerIsNeverATipButIsACorner) {
  const auto p = vs({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
  const FaceHandle f = face(Wire::by_vertices(store, p, true));
  EXPECT_EQ(tri(f), (Triangles{{p[4], p[0], p[1]}, {p[4], p[1], p[2]}, {p[2], p[3], p[4]}}));
}

TEST_F(Triangulate, DegenerateRings) {
  const auto tri3 = vs({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  EXPECT_EQ(tri(face(Wire::by_vertices(store, tri3, true))),
            (Triangles{{tri3[0], tri3[1], tri3[2]}}));
  EXPECT_TRUE(tri(face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}})).empty());
  EXPECT_TRUE(tri(face({{0, 0, 0}, {1, 0, 0}})).empty());
  EXPECT_TRUE(tri(face(store.add_wire({}, {}, false))).empty());
}

TEST_F(Triangulate, RandomSimplePolygonIsCompleteAndCounterClockwise) {
  std::mt19937_64 rng(11);
  const std::vector<Point3> pts = star_polygon(rng, 2000, 0.8);
  const FaceHandle f = face(wire_of(pts));
  const Triangles t = tri(f);
  ASSERT_EQ(t.size(), pts.size() - 2);
  double sum = 0.0;
  for (const Face::Triangle& x : t) {
    const double a = area_z(at(x[0]), at(x[1]), at(x[2]));
    EXPECT_GT(a, 0.0);
    sum += a;
  }
  EXPECT_NEAR(sum, Face::area(store, f), 1e-9);
}

// A face of the union of two unit spheres (16 x 8, centres 0.7 apart): a
// quad of one sphere whose side from the third corner to the last carries the
// three points where the other sphere's edges meet it. The ear rule fans the
// quad's area away from the last corner, then stalled on the split side, whose
// points rounding scatters about the line; the face is finished with its
// m - 2 triangles, whose edges cancel but for the face's own, so the solid's
// mesh stays closed along the side.
TEST_F(Triangulate, SplitSideOfAWeldedFaceIsTriangulatedCompletely) {
  const std::vector<Point3> pts = {
      {2.3432602026631493e-17, 0.3826834323650898, -0.9238795325112867},
      {4.329780281177466e-17, 0.7071067811865475, -0.7071067811865476},
      {0.2705980500730985, 0.6532814824381882, -0.7071067811865476},
      {0.1811843134188361, 0.43741762674501156, -0.8632262881108043},
      {0.17804665816377366, 0.42984265687418866, -0.8687047437670392},
      {0.15878599637188934, 0.38334330595594024, -0.9023345319237621},
      {0.14644660940672627, 0.3535533905932738, -0.9238795325112867}};
  const FaceHandle f = face(wire_of(pts));
  const std::vector<VertexHandle> ring = Face::vertices(store, f);
  const Triangles t = tri(f);
  ASSERT_EQ(t.size(), 5u);
  std::vector<std::pair<VertexHandle, VertexHandle>> open;
  for (const Face::Triangle& x : t) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::pair<VertexHandle, VertexHandle> e{x[k], x[(k + 1) % 3]};
      const auto back = std::find(open.begin(), open.end(), std::make_pair(e.second, e.first));
      if (back != open.end()) {
        open.erase(back);
      } else {
        open.push_back(e);
      }
    }
  }
  ASSERT_EQ(open.size(), ring.size());
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const std::pair<VertexHandle, VertexHandle> e{ring[i], ring[(i + 1) % ring.size()]};
    EXPECT_NE(std::find(open.begin(), open.end(), e), open.end()) << i;
  }
}

// ---- holes --------------------------------------------------------------------

class TriangulateHoles : public Triangulate {
 protected:
  // Every triangle wound counter-clockwise about the face normal (+Z or -Z),
  // the count of a complete bridged triangulation, and areas adding up to the
  // face's: the triangles cover the material exactly once and no hole.
  void expect_covers_material(FaceHandle f, std::size_t ring_entries, std::size_t holes) {
    const Triangles t = tri(f);
    ASSERT_EQ(t.size(), ring_entries + 2 * holes - 2);
    const double up = Face::normal(store, f)->z;
    double sum = 0.0;
    for (const Face::Triangle& x : t) {
      const double a = up * area_z(at(x[0]), at(x[1]), at(x[2]));
      EXPECT_GE(a, 0.0);
      sum += a;
      // The centroid of every triangle with area lies in the face.
      if (a > 1e-12) {
        const Point3 c = (at(x[0]) + at(x[1]) + at(x[2])) * (1.0 / 3.0);
        EXPECT_TRUE(Face::contains_point(store, f, c)) << c.x << " " << c.y;
      }
    }
    EXPECT_NEAR(sum, Face::area(store, f), 1e-9 * std::max(1.0, sum));
  }
};

TEST_F(TriangulateHoles, SquareWithSquareHoleEitherWinding) {
  expect_covers_material(holed_square(false), 8, 1);
  expect_covers_material(holed_square(true), 8, 1);
}

TEST_F(TriangulateHoles, ClockwiseOuterAndSeveralHoles) {
  const WireHandle outer = wire({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
  std::vector<WireHandle> holes;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double x = 1 + 3 * i, y = 1 + 3 * j;
      holes.push_back(wire({{x, y, 0}, {x + 2, y, 0}, {x + 2, y + 2, 0}, {x, y + 2, 0}}));
    }
  }
  expect_covers_material(face(outer, holes), 4 + 9 * 4, 9);
}

TEST_F(TriangulateHoles, RandomHolesInARandomPolygon) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 20; ++trial) {
    // A star polygon of radius in [4, 5] with small star holes on a ring of
    // radius 2, none touching another.
    std::vector<Point3> outer = star_polygon(rng, 60, 0.2);
    for (Point3& q : outer) q = q * 5.0;
    std::vector<WireHandle> holes;
    std::size_t entries = outer.size();
    const int count = 1 + trial % 6;
    for (int h = 0; h < count; ++h) {
      const double a = 6.283185307179586 * h / count;
      std::vector<Point3> hole = star_polygon(rng, 5 + static_cast<std::size_t>(trial), 0.5);
      for (Point3& q : hole)
        q = q * (count == 1 ? 1.5 : 0.8) + Point3{2 * std::cos(a), 2 * std::sin(a), 0};
      if (trial % 2) std::reverse(hole.begin(), hole.end());
      entries += hole.size();
      holes.push_back(wire_of(hole));
    }
    expect_covers_material(face(wire_of(outer), holes), entries, holes.size());
  }
}

TEST_F(TriangulateHoles, HolesAlignedWithTheOuterCorners) {
  // Hole corners on the outer square's diagonals and on one line with each
  // other: every bridge meets collinear entries.
  const WireHandle outer = wire({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}});
  const WireHandle a = wire({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
  const WireHandle b = wire({{4, 1, 0}, {5, 1, 0}, {5, 2, 0}, {4, 2, 0}});
  const WireHandle c = wire({{1, 4, 0}, {5, 4, 0}, {5, 5, 0}, {1, 5, 0}});
  expect_covers_material(face(outer, {a, b, c}), 16, 3);
}

// Two holes that share a corner: the shared vertex is one vertex wherever the
// ring lists it, so no triangle is refused for holding it, and the hole
// spliced second hangs from it without a bridge. The ten triangles tile the
// 15 square units of the face (a bridge from the shared corner would give
// twelve covering 18, two of them across a hole).
TEST_F(TriangulateHoles, HolesSharingACornerKeepOneVertex) {
  const auto p = vs({{0, 0, 0},
                     {4, 0, 0},
                     {4, 4, 0},
                     {0, 4, 0},
                     {1, 1, 0},
                     {2, 1, 0},
                     {2, 2, 0},
                     {3, 1, 0},
                     {3, 2, 0}});
  const WireHandle outer = Wire::by_vertices(store, {p[0], p[1], p[2], p[3]}, true);
  const WireHandle a = Wire::by_vertices(store, {p[4], p[5], p[6]}, true);
  const WireHandle b = Wire::by_vertices(store, {p[5], p[7], p[8]}, true);
  EXPECT_EQ(tri(face(outer, {a, b})), (Triangles{{p[0], p[5], p[4]},
                                                 {p[3], p[0], p[4]},
                                                 {p[3], p[4], p[6]},
                                                 {p[6], p[5], p[8]},
                                                 {p[3], p[6], p[8]},
                                                 {p[7], p[5], p[0]},
                                                 {p[7], p[0], p[1]},
                                                 {p[8], p[7], p[1]},
                                                 {p[8], p[1], p[2]},
                                                 {p[8], p[2], p[3]}}));
}

}  // namespace
}  // namespace quorvelid::testing
