// Rings whose fan triangles are slivers: a corner's angle so small that the
// rounded barycentric test divides by rounding noise. Such corners take the
// side test about the ring's normal, and the run tree answers it; every other
// ring keeps the barycentric test's triangles, pinned below by fingerprint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "geometry/plain_ear_loop.h"
#include "geometry/polygon_triangulate.h"
#include "geometry/polygons.h"

namespace quorvelid::testing {
namespace {

using Triangles = std::vector<Polygon::Triangle>;
using Polygon::EmptinessTest;

// A frame for the normal n (unit), as a face's plane has one.
Polygon::Plane plane_for(Point3 n) {
  const Point3 a = std::fabs(n.x) < 0.9 ? Point3{1, 0, 0} : Point3{0, 1, 0};
  const Point3 c = cross(a, n);
  const Point3 u = c * (1.0 / length(c));
  return {n, u, cross(n, u)};
}

std::uint64_t fingerprint(const Triangles& t) {
  std::uint64_t h = 1469598103934665603ull;
  for (const Polygon::Triangle& tri : t) {
    for (const std::uint32_t x : {tri[0], tri[1], tri[2]}) {
      h = (h ^ x) * 1099511628211ull;
    }
  }
  return h ^ t.size();
}

// ---- rings whose triangles are pinned by fingerprint ---------------------------

struct KnownRing {
  const char* name;
  std::size_t n;
  std::uint64_t fingerprint;
};

std::vector<Point3> known_ring(const std::string& name, std::size_t n) {
  std::mt19937_64 rng(n);
  if (name == "star") return star_polygon(rng, n, 0.7);
  if (name == "convex star") return star_polygon(rng, n, 0.0);
  if (name == "snapped star") {
    std::vector<Point3> p = star_polygon(rng, n, 0.7);
    for (Point3& q : p) q = {std::round(q.x * 16) / 16, std::round(q.y * 16) / 16, 0.0};
    return p;
  }
  if (name == "comb") return random_comb(rng, n / 4);
  if (name == "spiral") return random_spiral(rng, static_cast<double>(n) / 128.0);
  return large_ring(name, n);
}

Point3 known_normal(const std::string& name) {
  return name == "tilted circle" ? Point3{0.0, -0.8, 0.6} : Point3{0.0, 0.0, 1.0};
}

class KnownRings : public ::testing::TestWithParam<KnownRing> {};

TEST_P(KnownRings, KeepTheirTriangles) {
  const KnownRing& r = GetParam();
  const std::vector<Point3> pts = known_ring(r.name, r.n);
  const Triangles t =
      Polygon::clip_ears(distinct_labels(pts.size()), pts, plane_for(known_normal(r.name)));
  EXPECT_EQ(t.size(), pts.size() - 2);
  EXPECT_EQ(fingerprint(t), r.fingerprint) << r.name << " " << r.n;
}

INSTANTIATE_TEST_SUITE_P(Rings, KnownRings,
                         ::testing::Values(KnownRing{"star", 60, 0x143187648860e9daull},
                                           KnownRing{"star", 1000, 0x97ad41919982e691ull},
                                           KnownRing{"star", 20000, 0x810b9095b8d9c173ull},
                                           KnownRing{"convex star", 5000, 0x7458424ba4523abbull},
                                           KnownRing{"snapped star", 3000, 0xf6843f016e236974ull},
                                           KnownRing{"comb", 400, 0xc55b88ca0d5b86dfull},
                                           KnownRing{"spiral", 1500, 0x24e2bf8e1fccab7aull},
                                           KnownRing{"circle", 50000, 0xd4297d8176c849e3ull},
                                           KnownRing{"tilted circle", 20000, 0x9ecad326f3bd2393ull},
                                           KnownRing{"strip", 4000, 0xd98678dbae86268dull},
                                           KnownRing{"even star", 20000, 0xaca394b1a1dcd5c0ull},
                                           KnownRing{"rayed star", 20000, 0xfbcbc878fc122e7bull}));

// ---- sliver rings ---------------------------------------------------------------

struct SliverRing {
  const char* name;
  std::size_t n;
  double turn;  // rotation in the plane, radians
  bool tilted;  // onto the plane with normal (0, -0.8, 0.6)
};

std::vector<Point3> sliver_ring(const SliverRing& r) {
  const std::string name = r.name;
  std::vector<Point3> p;
  const double n = static_cast<double>(r.n);
  if (name == "flat ellipse") {
    for (std::size_t i = 0; i < r.n; ++i) {
      const double a = 6.283185307179586 * static_cast<double>(i) / n;
      p.push_back({0.5 * std::cos(a), 0.5e-6 * std::sin(a), 0.0});
    }
  } else if (name == "flat arc") {
    // Sag 1e-6, closed by the chord between its ends.
    for (std::size_t i = r.n; i-- > 0;) {
      const double x = static_cast<double>(i) / (n - 1.0);
      p.push_back({x, 4e-6 * x * (1.0 - x), 0.0});
    }
  } else if (name == "flat star") {
    std::mt19937_64 rng(r.n);
    p = star_polygon(rng, r.n, 0.7);
    for (Point3& q : p) q.y *= 1e-7;
  } else if (name == "comb") {
    // Fans from its right end to the far base row have angles under 1e-6.
    std::mt19937_64 rng(r.n);
    p = random_comb(rng, r.n / 4);
  } else if (name == "tooth comb" || name == "thin comb") {
    // Fans from the base's right end across the tooth feet: their angles
    // fall under 1e-6 a thousand teeth along a base 1 deep, at once on a
    // base 1e-3 deep.
    p = tooth_comb(r.n / 4, name == "tooth comb" ? 1.0 : 1e-3, [](std::size_t) { return 10.0; });
  } else if (name == "stepped comb") {
    p = tooth_comb(r.n / 4, 1e-3,
                   [](std::size_t j) { return 1.0 + static_cast<double>(j * 7 % 10); });
  } else if (name == "double comb") {
    p = tooth_comb(
        r.n / 8, 1e-3, [](std::size_t j) { return 2.0 + static_cast<double>(j % 3); }, true);
  } else if (name == "spiral") {
    std::mt19937_64 rng(r.n);
    p = random_spiral(rng, static_cast<double>(r.n) / 128.0);
  } else {
    p = large_ring("flat strip", r.n);
  }
  const double c = std::cos(r.turn);
  const double s = std::sin(r.turn);
  for (Point3& q : p) {
    q = {c * q.x - s * q.y, s * q.x + c * q.y, 0.0};
    if (r.tilted) q = {q.x, q.y * 0.6, q.y * 0.8 + 3.0};
  }
  return p;
}

Point3 sliver_normal(const SliverRing& r) {
  return r.tilted ? Point3{0.0, -0.8, 0.6} : Point3{0.0, 0.0, 1.0};
}

double twice_area(Point3 a, Point3 b, Point3 c, Point3 n) { return dot(n, cross(b - a, c - a)); }

class SliverRings : public ::testing::TestWithParam<SliverRing> {};

// Every emptiness route gives the plain loop's triangles, and they cut the
// ring completely: m - 2 triangles of ring entries, none turned over, adding
// up to the ring's area, none holding another entry by more than rounding.
TEST_P(SliverRings, AreCutCompletelyAndAlikeByEveryRoute) {
  const SliverRing& r = GetParam();
  const std::vector<Point3> pts = sliver_ring(r);
  const Point3 n = sliver_normal(r);
  const Polygon::Plane plane = plane_for(n);
  const std::vector<std::uint32_t> labels = distinct_labels(pts.size());
  const Triangles fast = Polygon::clip_ears(labels, pts, plane);
  EXPECT_EQ(fast, Polygon::detail::plain_clip_ears(labels, pts, n));
  EXPECT_EQ(fast, Polygon::clip_ears(labels, pts, plane, EmptinessTest::Scan));
  EXPECT_EQ(fast, Polygon::clip_ears(labels, pts, plane, EmptinessTest::GridFirst));
  ASSERT_EQ(fast.size(), pts.size() - 2);

  double extent = 0.0;
  for (const Point3& q : pts) extent = std::max(extent, length(q - pts[0]));
  // Rounding of one cross product of vectors up to the ring's extent long.
  const double noise = 1e-14 * extent * extent;
  double ring = 0.0;
  for (std::size_t i = 1; i + 1 < pts.size(); ++i)
    ring += twice_area(pts[0], pts[i], pts[i + 1], n);
  double sum = 0.0;
  std::size_t turned = 0;
  std::size_t holding = 0;
  for (const Polygon::Triangle& t : fast) {
    ASSERT_TRUE(t[0] < pts.size() && t[1] < pts.size() && t[2] < pts.size());
    ASSERT_TRUE(t[0] != t[1] && t[1] != t[2] && t[2] != t[0]);
    const Point3 a = pts[t[0]], b = pts[t[1]], c = pts[t[2]];
    const double twice = twice_area(a, b, c, n);
    sum += twice;
    if (twice < -noise) ++turned;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (i == t[0] || i == t[1] || i == t[2]) continue;
      const Point3 x = pts[i];
      if (twice_area(a, b, x, n) > noise && twice_area(b, c, x, n) > noise &&
          twice_area(c, a, x, n) > noise) {
        ++holding;
      }
    }
  }
  EXPECT_EQ(turned, 0u);
  EXPECT_EQ(holding, 0u);
  EXPECT_NEAR(sum, ring, noise * static_cast<double>(pts.size()));
  EXPECT_GT(ring, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Rings, SliverRings,
    ::testing::Values(
        SliverRing{"flat ellipse", 3000, 0.0, false}, SliverRing{"flat ellipse", 2000, 0.7, false},
        SliverRing{"flat ellipse", 2000, 0.0, true}, SliverRing{"flat arc", 3000, 0.0, false},
        SliverRing{"flat arc", 2000, 2.1, true}, SliverRing{"flat star", 1500, 0.0, false},
        SliverRing{"flat star", 1500, 0.4, false}, SliverRing{"flat star", 1000, 1.3, true},
        SliverRing{"flat strip", 2000, 0.7, false}, SliverRing{"comb", 6000, 0.0, false},
        SliverRing{"tooth comb", 4800, 0.0, false},
        SliverRing{"tooth comb", 4800, 0.5235987755982988, false},
        SliverRing{"thin comb", 1200, 0.0, false},
        SliverRing{"thin comb", 1200, 0.5235987755982988, false},
        SliverRing{"thin comb", 1200, 1.1, true}, SliverRing{"stepped comb", 1200, 0.0, false},
        SliverRing{"stepped comb", 1200, 2.6, false}, SliverRing{"double comb", 1600, 0.0, false},
        SliverRing{"double comb", 1600, 0.3, true}, SliverRing{"spiral", 1500, 0.9, false}));

// Too long for the plain loop: the count and the area stand in.
TEST(SliverRingsLong, LongFlatEllipseIsCutCompletely) {
  const std::vector<Point3> pts = sliver_ring({"flat ellipse", 200000, 0.0, false});
  const Point3 n{0.0, 0.0, 1.0};
  const Triangles t = Polygon::clip_ears(distinct_labels(pts.size()), pts, plane_for(n));
  ASSERT_EQ(t.size(), pts.size() - 2);
  double sum = 0.0;
  for (const Polygon::Triangle& tri : t)
    sum += twice_area(pts[tri[0]], pts[tri[1]], pts[tri[2]], n);
  EXPECT_NEAR(sum, 2.0 * 0.25e-6 * 3.141592653589793, 1e-12);
}

}  // namespace
}  // namespace quorvelid::testing
