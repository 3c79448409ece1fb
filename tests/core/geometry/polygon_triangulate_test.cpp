#include "geometry/polygon_triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>

#include "base/cancel.h"
#include "geometry/plain_ear_loop.h"
#include "geometry/polygons.h"
#include "geometry/triangulate_index.h"
#include "support/shapes.h"
#include "topology/face/face_measure.h"

namespace quorvelid::testing {
namespace {

using Triangles = std::vector<Polygon::Triangle>;
using Polygon::EmptinessTest;

Polygon::Plane plane_of(Point3 n) {
  const Face::PlaneBasis b = Face::plane_basis(n);
  return {n, b.u, b.v};
}

// The store only supplies the normal of a tilted ring, as a face computes it.
class PolygonTriangulate : public FaceFixture {
 protected:
  Point3 normal_of(const std::vector<Point3>& pts) {
    std::vector<VertexHandle> hs;
    for (const Point3& q : pts) hs.push_back(v(q.x, q.y, q.z));
    return *Face::normal(store, face(Wire::by_vertices(store, hs, true)));
  }
};

// The shortcut must give the plain loop's triangles exactly, on rings large
// enough to use the grid and on rings with collinear runs, repeated positions
// and a tilted plane.
TEST_F(PolygonTriangulate, IndexedLoopMatchesThePlainScan) {
  std::mt19937_64 rng(7);
  const Point3 z{0.0, 0.0, 1.0};
  for (int trial = 0; trial < 40; ++trial) {
    const std::size_t n = 50 + static_cast<std::size_t>(trial) * 13;
    std::vector<Point3> pts = star_polygon(rng, n, trial % 3 == 0 ? 0.0 : 0.7);
    if (trial % 4 == 1) {
      // Snap to a coarse grid: collinear runs and repeated positions.
      for (Point3& q : pts) q = {std::round(q.x * 8) / 8, std::round(q.y * 8) / 8, 0.0};
    }
    Point3 normal = z;
    if (trial % 5 == 2) {
      // The same polygon on a tilted plane, normal from the wire itself.
      for (Point3& q : pts) q = {q.x, q.y * 0.6, q.y * 0.8 + 3.0};
      normal = normal_of(pts);
    }
    const std::vector<std::uint32_t> labels = distinct_labels(pts.size());
    const Polygon::Plane plane = plane_of(normal);
    const Triangles fast = Polygon::clip_ears(labels, pts, plane);
    const Triangles scan = Polygon::clip_ears(labels, pts, plane, EmptinessTest::Scan);
    const Triangles grid = Polygon::clip_ears(labels, pts, plane, EmptinessTest::GridFirst);
    const Triangles plain = Polygon::detail::plain_clip_ears(labels, pts, normal);
    ASSERT_EQ(fast, plain) << "trial " << trial;
    ASSERT_EQ(scan, plain) << "trial " << trial;
    ASSERT_EQ(grid, plain) << "trial " << trial;
    // The leading triangles reported as ears all turn left about the normal.
    std::size_t ears = pts.size();
    ASSERT_EQ(Polygon::clip_ears(labels, pts, plane, EmptinessTest::Indexed, false, &ears), plain);
    ASSERT_LT(ears, plain.size());
    for (std::size_t t = 0; t < ears; ++t) {
      const Polygon::Triangle& c = plain[t];
      ASSERT_GT(Polygon::detail::corner_turn(pts[c[0]], pts[c[1]], pts[c[2]], normal), 0.0)
          << "trial " << trial << " triangle " << t;
    }
  }
}

TEST_F(PolygonTriangulate, IndexedLoopMatchesThePlainScanOnLongFans) {
  const LargeRing rings[] = {{"circle", 3000},     {"tilted circle", 2000}, {"strip", 3000},
                             {"flat strip", 2000}, {"comb", 3000},          {"star", 3000},
                             {"even star", 2000},  {"rayed star", 3000}};
  for (const LargeRing& r : rings) {
    const std::vector<Point3> pts = large_ring(r.name, r.n);
    const Point3 normal = normal_of(pts);
    const std::vector<std::uint32_t> labels = distinct_labels(pts.size());
    const Polygon::Plane plane = plane_of(normal);
    const Triangles plain = Polygon::detail::plain_clip_ears(labels, pts, normal);
    EXPECT_EQ(Polygon::clip_ears(labels, pts, plane), plain) << r.name;
    // Long triangles move to the grid once the run tree proves costly on a ring.
    EXPECT_EQ(Polygon::clip_ears(labels, pts, plane, EmptinessTest::GridFirst), plain) << r.name;
  }
}

// Combs and spirals, where tips stay blocked until a distant entry is cut: the
// shortcut's bookkeeping of blocked tips must give the plain loop's triangles.
TEST_F(PolygonTriangulate, IndexedLoopMatchesThePlainScanWhereTipsAreBlocked) {
  std::mt19937_64 rng(11);
  const Point3 z{0.0, 0.0, 1.0};
  const Polygon::Plane plane = plane_of(z);
  for (int trial = 0; trial < 24; ++trial) {
    const std::vector<Point3> pts = trial % 2 == 0
                                        ? random_comb(rng, 10 + static_cast<std::size_t>(trial) * 6)
                                        : random_spiral(rng, 1.0 + 0.25 * trial);
    const std::vector<std::uint32_t> labels = distinct_labels(pts.size());
    const Triangles plain = Polygon::detail::plain_clip_ears(labels, pts, z);
    ASSERT_EQ(Polygon::clip_ears(labels, pts, plane), plain) << "trial " << trial;
    ASSERT_EQ(Polygon::clip_ears(labels, pts, plane, EmptinessTest::Scan), plain)
        << "trial " << trial;
    ASSERT_EQ(Polygon::clip_ears(labels, pts, plane, EmptinessTest::GridFirst), plain)
        << "trial " << trial;
  }
}

// A star of long thin rays: entries alternate between radius 1 and 0.05. Runs
// in ring order would give the run tree boxes across whole rays, so it takes
// its runs in Z order. Too long for the plain loop: the all-grid route,
// checked against it above, stands in.
TEST_F(PolygonTriangulate, RayedStarGivesTheAllGridTriangles) {
  const std::size_t n = 120000;
  std::vector<Point3> pts;
  pts.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
    const double r = i % 2 == 0 ? 1.0 : 0.05;
    pts.push_back({r * std::cos(t), r * std::sin(t), 0.0});
  }
  const std::vector<std::uint32_t> labels = distinct_labels(n);
  const Polygon::Plane plane = plane_of({0.0, 0.0, 1.0});
  const Triangles fast = Polygon::clip_ears(labels, pts, plane);
  EXPECT_EQ(fast.size(), n - 2);
  EXPECT_EQ(fast, Polygon::clip_ears(labels, pts, plane, EmptinessTest::GridFirst));
}

// A ring that lists the two ends of a bridge twice, as a holed polygon's does:
// a circle of radius 1 joined along the +x axis to a clockwise circle of the
// parameter's radius inside it; a hole near the outline blocks the outer tips.
// Outer entry i has label i, hole entry i label 300 + i.
class PolygonTriangulateRing : public ::testing::TestWithParam<double> {};

TEST_P(PolygonTriangulateRing, IndexedLoopMatchesThePlainScanOnABridgedRing) {
  std::mt19937_64 rng(5);
  std::vector<Point3> outer = star_polygon(rng, 300, 0.0);
  std::vector<Point3> hole = star_polygon(rng, 120, 0.0);
  outer[0] = {1.0, 0.0, 0.0};
  hole[0] = {1.0, 0.0, 0.0};
  for (Point3& q : hole) q = q * GetParam();
  const std::uint32_t first_hole_label = 300;
  std::vector<std::uint32_t> ring{0, first_hole_label};
  std::vector<Point3> pts{outer[0], hole[0]};
  for (std::size_t i = hole.size() - 1; i > 0; --i) {
    ring.push_back(first_hole_label + static_cast<std::uint32_t>(i));
    pts.push_back(hole[i]);
  }
  ring.push_back(first_hole_label);
  pts.push_back(hole[0]);
  for (std::size_t i = 0; i < outer.size(); ++i) {
    ring.push_back(static_cast<std::uint32_t>(i));
    pts.push_back(outer[i]);
  }
  const Point3 z{0.0, 0.0, 1.0};
  const Triangles fast = Polygon::clip_ears(ring, pts, plane_of(z));
  EXPECT_EQ(fast, Polygon::detail::plain_clip_ears(ring, pts, z));
  EXPECT_EQ(fast.size(), ring.size() - 2);
}

// ---- rings the ear rule leaves unfinished ---------------------------------------

// The triangles' directed edges with each one cancelled by its reverse: for
// a complete triangulation exactly the ring's own edges remain, each once.
std::vector<std::pair<std::uint32_t, std::uint32_t>> uncancelled_edges(const Triangles& ts) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> open;
  for (const Polygon::Triangle& t : ts) {
    for (std::size_t i = 0; i < 3; ++i) {
      const std::pair<std::uint32_t, std::uint32_t> e{t[i], t[(i + 1) % 3]};
      const auto back = std::find(open.begin(), open.end(), std::make_pair(e.second, e.first));
      if (back != open.end()) {
        open.erase(back);
      } else {
        open.push_back(e);
      }
    }
  }
  std::sort(open.begin(), open.end());
  return open;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> ring_edges(std::size_t n) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  for (std::uint32_t i = 0; i < n; ++i) edges.push_back({i, i + 1 == n ? 0u : i + 1});
  std::sort(edges.begin(), edges.end());
  return edges;
}

// A trapezoid on a tilted plane whose sides carry points split off them, each
// at a + t (b - a): rounding scatters them about the side, some bent in, some
// out, as on the split sides of welded faces. The ear rule stalls on about one
// in forty of the small ones and one in five of the large ones (those long
// enough for the indexed loop), on remainders along the split sides.
std::vector<Point3> split_sides_ring(std::mt19937_64& rng, int per_side, bool all_sides) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double th = unit(rng) * 3.14159;
  const Point3 ax{std::cos(th), std::sin(th) * 0.6, std::sin(th) * 0.8};
  const Point3 ay{-std::sin(th), std::cos(th) * 0.6, std::cos(th) * 0.8};
  auto at = [&](double x, double y) { return ax * x + ay * y + Point3{0.3, -0.2, 0.7}; };
  const std::vector<Point3> corners{at(0, 0), at(1, 0), at(0.8 + 0.2 * unit(rng), 0.5),
                                    at(0.2 * unit(rng), 0.5)};
  std::vector<Point3> pts;
  for (std::size_t c = 0; c < 4; ++c) {
    pts.push_back(corners[c]);
    if (c != 2 && !all_sides) continue;
    std::vector<double> ts(static_cast<std::size_t>(per_side));
    for (double& t : ts) t = unit(rng);
    std::sort(ts.begin(), ts.end());
    const Point3 a = corners[c];
    const Point3 b = corners[(c + 1) % 4];
    for (double t : ts) pts.push_back(a + (b - a) * t);
  }
  return pts;
}

// Where the ear rule stalls on a ring with area, the ring is finished: m - 2
// triangles whose edges cancel but for the ring's own, the fast loop (every
// emptiness route) equal to the plain one.
TEST_F(PolygonTriangulate, StalledRingsWithAreaAreFinished) {
  std::mt19937_64 rng(1);
  for (int trial = 0; trial < 600; ++trial) {
    const bool large = trial >= 500;
    const std::vector<Point3> pts =
        split_sides_ring(rng, large ? 20 + trial % 30 : 1 + trial % 4, large || trial % 3 == 0);
    const Point3 normal = normal_of(pts);
    const std::vector<std::uint32_t> labels = distinct_labels(pts.size());
    const Polygon::Plane plane = plane_of(normal);
    const Triangles plain = Polygon::detail::plain_clip_ears(labels, pts, normal);
    ASSERT_EQ(plain.size(), pts.size() - 2) << trial;
    EXPECT_EQ(uncancelled_edges(plain), ring_edges(pts.size())) << trial;
    EXPECT_EQ(Polygon::clip_ears(labels, pts, plane), plain) << trial;
    if (large) {
      EXPECT_EQ(Polygon::clip_ears(labels, pts, plane, EmptinessTest::Scan), plain) << trial;
      EXPECT_EQ(Polygon::clip_ears(labels, pts, plane, EmptinessTest::GridFirst), plain) << trial;
    }
  }
}

// A ring on one line bounds no area, so nothing is finished: exactly on a line
// no tip turns and the ring gives no triangle; on a tilted line rounding
// turns some tips, and the ear rule's own triangles are all there is.
TEST(PolygonTriangulateLine, RingOnOneLineIsNotFinished) {
  const Polygon::Plane plane{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  struct Line {
    Point3 step;
    bool exact;
  };
  for (const Line line : {Line{{1, 0, 0}, true}, Line{{0.5, 0.5, 0}, true},
                          Line{{0.1, 0.3, 0}, false}, Line{{1e-3, 7e-3, 0}, false}}) {
    for (std::size_t n : {4u, 7u, 60u}) {
      // Out along the line and back (i^2 mod 11), and straight out.
      for (const bool back_and_forth : {true, false}) {
        std::vector<Point3> pts;
        for (std::size_t i = 0; i < n; ++i) {
          pts.push_back(line.step * static_cast<double>(back_and_forth ? i * i % 11 : i));
        }
        const std::vector<std::uint32_t> labels = distinct_labels(n);
        const Triangles fast = Polygon::clip_ears(labels, pts, plane);
        EXPECT_EQ(fast, Polygon::detail::plain_clip_ears(labels, pts, plane.n));
        if (line.exact) {
          EXPECT_TRUE(fast.empty()) << n;
        }
        if (n == 60) {
          EXPECT_LT(fast.size(), n - 2) << line.step.x;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HoleRadius, PolygonTriangulateRing, ::testing::Values(0.4, 0.9, 0.97));

bool always_stop() noexcept { return true; }

// The ear loop of a long ring asks the hook while it works.
TEST(PolygonTriangulateCancel, TheEarLoopPollsTheHook) {
  set_cancel_hook(&always_stop);
  const std::size_t n = 20000;
  std::vector<Point3> p;
  std::vector<std::uint32_t> labels;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
    p.push_back({std::cos(t), std::sin(t), 0.0});
    labels.push_back(static_cast<std::uint32_t>(i));
  }
  const Polygon::Plane plane{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_THROW((void)Polygon::clip_ears(labels, p, plane), Cancelled);
  set_cancel_hook(nullptr);
}

}  // namespace
}  // namespace quorvelid::testing
