#include "topology/face/triangulate.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "support/shapes.h"
#include "topology/face/face_measure.h"

namespace quorvelid::testing {
namespace {

using Triangles = std::vector<Face::Triangle>;

// The ear loop written out as plainly as it is described: restart the scan at
// the first entry after every clip, test every other entry of the ring.
Triangles reference_clip(std::vector<VertexHandle> l, std::vector<Point3> p, Point3 n) {
  Triangles out;
  if (l.size() < 3) return out;
  if (l.size() == 3) return {{l[0], l[1], l[2]}};
  for (;;) {
    bool clipped = false;
    const std::size_t m = l.size();
    for (std::size_t k = 0; k < m && !clipped; ++k) {
      const std::size_t prev = (m - 1 + k) % m;
      const std::size_t next = k + 1 == m ? 0 : k + 1;
      const Point3 P = p[prev], C = p[k], N = p[next];
      if (!(dot(n, cross(C - P, N - C)) > 0.0)) continue;
      const Point3 e = C - P, f = N - P;
      const double ee = dot(e, e), ff = dot(f, f), ef = dot(e, f);
      const double w = 1.0 / (ee * ff - ef * ef);
      bool empty = true;
      for (std::size_t i = 0; i < m && empty; ++i) {
        if (i == prev || i == k || i == next) continue;
        if (l[i] == l[prev] || l[i] == l[k] || l[i] == l[next]) continue;
        const Point3 g = p[i] - P;
        const double eg = dot(e, g), fg = dot(f, g);
        const double a = (ff * eg - ef * fg) * w;
        const double b = (ee * fg - ef * eg) * w;
        if (b >= 0.0 && a >= 0.0 && a + b <= 1.0) empty = false;
      }
      if (!empty) continue;
      out.push_back({l[prev], l[k], l[next]});
      l.erase(l.begin() + static_cast<std::ptrdiff_t>(k));
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(k));
      if (l.size() == 3) {
        out.push_back({l[0], l[1], l[2]});
        return out;
      }
      clipped = true;
    }
    if (!clipped) return out;
  }
}

// Signed area of a triangle about +Z.
double area_z(Point3 a, Point3 b, Point3 c) { return 0.5 * cross(b - a, c - a).z; }

class Triangulate : public FaceFixture {
 protected:
  Triangles tri(FaceHandle f) { return Face::triangulate(store, f); }

  // Random star-shaped polygon about the origin (simple by construction).
  std::vector<Point3> star_polygon(std::mt19937_64& rng, std::size_t n, double jitter) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> angles(n);
    for (double& a : angles) a = unit(rng) * 6.283185307179586;
    std::sort(angles.begin(), angles.end());
    std::vector<Point3> out;
    for (double a : angles) {
      const double r = 1.0 - jitter + jitter * unit(rng);
      out.push_back({r * std::cos(a), r * std::sin(a), 0.0});
    }
    return out;
  }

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

// The shortcut must give the plain loop's triangles exactly, on rings large
// enough to use the grid and on rings with collinear runs, repeated positions
// and a tilted plane.
TEST_F(Triangulate, IndexedLoopMatchesThePlainScan) {
  std::mt19937_64 rng(7);
  const Point3 z{0.0, 0.0, 1.0};
  for (int trial = 0; trial < 40; ++trial) {
    const std::size_t n = 50 + static_cast<std::size_t>(trial) * 13;
    std::vector<Point3> pts = star_polygon(rng, n, trial % 3 == 0 ? 0.0 : 0.7);
    if (trial % 4 == 1) {
      // Snap to a coarse grid: collinear runs and repeated positions.
      for (Point3& q : pts) q = {std::round(q.x * 8) / 8, std::round(q.y * 8) / 8, 0.0};
    }
    std::vector<VertexHandle> hs;
    for (const Point3& q : pts) hs.push_back(v(q.x, q.y, q.z));
    Point3 normal = z;
    if (trial % 5 == 2) {
      // The same polygon on a tilted plane, normal from the wire itself.
      for (Point3& q : pts) q = {q.x, q.y * 0.6, q.y * 0.8 + 3.0};
      hs.clear();
      for (const Point3& q : pts) hs.push_back(v(q.x, q.y, q.z));
      const FaceHandle f = face(Wire::by_vertices(store, hs, true));
      normal = *Face::normal(store, f);
    }
    const Triangles fast = Face::detail::clip_ears(hs, pts, normal);
    const Triangles scan =
        Face::detail::clip_ears(hs, pts, normal, Face::detail::EmptinessTest::Scan);
    const Triangles grid =
        Face::detail::clip_ears(hs, pts, normal, Face::detail::EmptinessTest::GridFirst);
    const Triangles plain = reference_clip(hs, pts, normal);
    ASSERT_EQ(fast, plain) << "trial " << trial;
    ASSERT_EQ(scan, plain) << "trial " << trial;
    ASSERT_EQ(grid, plain) << "trial " << trial;
  }
}

// Rings on which the restart rule builds long fans from one apex: around a
// circle, along straight rows (a subdivided rectangle, one so flat that its
// fan slivers have denominators made of rounding noise, a comb's base row),
// the same on a tilted plane, and a random star. Sizes keep the plain loop quick.
struct LargeRing {
  const char* name;
  std::size_t n;
};

std::vector<Point3> large_ring(const std::string& name, std::size_t n) {
  std::vector<Point3> p;
  if (name == "circle" || name == "tilted circle") {
    for (std::size_t i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
      p.push_back({std::cos(a), std::sin(a), 0.0});
    }
    if (name == "tilted circle") {
      for (Point3& q : p) q = {q.x, q.y * 0.6, q.y * 0.8 + 3.0};
    }
  } else if (name == "strip" || name == "flat strip") {
    const double height = name == "strip" ? 1.0 : 1e-6;
    const std::size_t half = n / 2;
    for (std::size_t i = 0; i < half; ++i) p.push_back({static_cast<double>(i), 0.0, 0.0});
    for (std::size_t i = half; i-- > 0;) p.push_back({static_cast<double>(i), height, 0.0});
  } else if (name == "star") {
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> angles(n);
    for (double& a : angles) a = unit(rng) * 6.283185307179586;
    std::sort(angles.begin(), angles.end());
    for (double a : angles) {
      const double r = 0.2 + 0.8 * unit(rng);
      p.push_back({r * std::cos(a), r * std::sin(a), 0.0});
    }
  } else if (name == "comb") {
    const std::size_t teeth = n / 6;
    for (std::size_t i = 0; i <= 2 * teeth; ++i) p.push_back({static_cast<double>(i), 0.0, 0.0});
    for (std::size_t j = teeth; j-- > 0;) {
      const double x = 2.0 * static_cast<double>(j);
      p.insert(p.end(), {{x + 2, 10, 0}, {x + 1, 10, 0}, {x + 1, 1, 0}, {x, 1, 0}});
    }
  }
  return p;
}

TEST_F(Triangulate, IndexedLoopMatchesThePlainScanOnLongFans) {
  const LargeRing rings[] = {{"circle", 3000},     {"tilted circle", 2000}, {"strip", 3000},
                             {"flat strip", 2000}, {"comb", 3000},          {"star", 3000}};
  for (const LargeRing& r : rings) {
    const std::vector<Point3> pts = large_ring(r.name, r.n);
    std::vector<VertexHandle> hs;
    for (const Point3& q : pts) hs.push_back(v(q.x, q.y, q.z));
    const FaceHandle f = face(Wire::by_vertices(store, hs, true));
    const Point3 normal = *Face::normal(store, f);
    const Triangles plain = reference_clip(hs, pts, normal);
    EXPECT_EQ(Face::detail::clip_ears(hs, pts, normal), plain) << r.name;
    // Long triangles move to the grid once the run tree proves costly on a ring.
    EXPECT_EQ(Face::detail::clip_ears(hs, pts, normal, Face::detail::EmptinessTest::GridFirst),
              plain)
        << r.name;
  }
}

// A ring that lists the two ends of a bridge twice, as a holed face's does: a
// circle of radius 1 joined along the +x axis to a clockwise circle of radius
// 0.4 inside it.
TEST_F(Triangulate, IndexedLoopMatchesThePlainScanOnABridgedRing) {
  std::mt19937_64 rng(5);
  std::vector<Point3> outer = star_polygon(rng, 300, 0.0);
  std::vector<Point3> hole = star_polygon(rng, 120, 0.0);
  outer[0] = {1.0, 0.0, 0.0};
  hole[0] = {1.0, 0.0, 0.0};
  std::vector<VertexHandle> ho, hh;
  for (const Point3& q : outer) ho.push_back(v(q.x, q.y, q.z));
  for (Point3& q : hole) {
    q = q * 0.4;
    hh.push_back(v(q.x, q.y, q.z));
  }
  std::vector<VertexHandle> ring{ho[0], hh[0]};
  std::vector<Point3> pts{outer[0], hole[0]};
  for (std::size_t i = hole.size() - 1; i > 0; --i) {
    ring.push_back(hh[i]);
    pts.push_back(hole[i]);
  }
  ring.push_back(hh[0]);
  pts.push_back(hole[0]);
  for (std::size_t i = 0; i < outer.size(); ++i) {
    ring.push_back(ho[i]);
    pts.push_back(outer[i]);
  }
  const Point3 z{0.0, 0.0, 1.0};
  const Triangles fast = Face::detail::clip_ears(ring, pts, z);
  EXPECT_EQ(fast, reference_clip(ring, pts, z));
  EXPECT_EQ(fast.size(), ring.size() - 2);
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

}  // namespace
}  // namespace quorvelid::testing
