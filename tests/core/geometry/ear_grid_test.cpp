// The ear loop's grid query: every entry within the margin of a triangle (per
// axis) must reach the callback, whichever lines (rows or columns) the query
// walks and however thin, steep or flat the triangle; and the fast loop must
// keep the plain loop's triangles on rings whose entries lie on or within
// rounding of the ears' sides, in every orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "geometry/plain_ear_loop.h"
#include "geometry/polygon_triangulate.h"
#include "geometry/polygons.h"
#include "geometry/triangulate_index.h"

namespace quorvelid::testing {
namespace {

using Polygon::detail::PointGrid;
using Polygon::detail::Vec2;
using Triangles = std::vector<Polygon::Triangle>;

struct Query {
  Vec2 a, b, c;
};

// Query triangles of every shape the ear loop asks about: thin slivers lying
// along the rows, along the columns and across both, with a side along a row
// or a column, a side steep to the last bits, and small and large ones.
std::vector<Query> queries(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto at = [&] { return Vec2{2.0 * unit(rng) - 1.0, 2.0 * unit(rng) - 1.0}; };
  std::vector<Query> out;
  for (int i = 0; i < 40; ++i) out.push_back({at(), at(), at()});
  for (int i = 0; i < 40; ++i) {
    // A sliver from a to the short side b c, at a random angle.
    const Vec2 a = at();
    const double angle = unit(rng) * 6.283185307179586;
    const double length = 0.05 + 1.5 * unit(rng);
    const double width = std::pow(10.0, -1.0 - 5.0 * unit(rng));
    const Vec2 dir{std::cos(angle), std::sin(angle)};
    const Vec2 end{a.u + length * dir.u, a.v + length * dir.v};
    out.push_back({a, {end.u - width * dir.v, end.v + width * dir.u}, end});
  }
  for (int i = 0; i < 20; ++i) {
    // A side along a row, a side along a column, a side whose height is a
    // few ulps (its slope overflows or nearly), a triangle within one line,
    // a triangle of no area.
    const Vec2 a = at();
    const Vec2 b = at();
    out.push_back({a, {b.u, a.v}, b});
    out.push_back({a, {a.u, b.v}, b});
    out.push_back({a, {b.u, std::nextafter(a.v, 2.0)}, b});
    out.push_back({a, {std::nextafter(a.u, 2.0), b.v}, b});
    out.push_back({a, {a.u + 1e-3, a.v + 1e-9}, {a.u + 2e-3, a.v}});
    // Three points on one line: no orientation to trust.
    out.push_back({a, {0.5 * (a.u + b.u), 0.5 * (a.v + b.v)}, b});
  }
  return out;
}

// Points within `reach` (per axis) of the triangle: a point of a side (every
// other one) or of the inside, moved by up to `reach` in u and in v, every
// fifth one by the whole reach in v.
std::vector<Vec2> near_points(std::mt19937_64& rng, const Query& q, double reach, int count) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const Vec2 corner[3] = {q.a, q.b, q.c};
  std::vector<Vec2> out;
  for (int i = 0; i < count; ++i) {
    Vec2 p;
    if (i % 2 == 0) {
      const Vec2 from = corner[(i / 2) % 3];
      const Vec2 to = corner[((i / 2) + 1) % 3];
      const double s = unit(rng);
      p = {from.u + s * (to.u - from.u), from.v + s * (to.v - from.v)};
    } else {
      double s = unit(rng);
      double t = unit(rng);
      if (s + t > 1.0) {
        s = 1.0 - s;
        t = 1.0 - t;
      }
      p = {q.a.u + s * (q.b.u - q.a.u) + t * (q.c.u - q.a.u),
           q.a.v + s * (q.b.v - q.a.v) + t * (q.c.v - q.a.v)};
    }
    const double du = (2.0 * unit(rng) - 1.0) * reach;
    const double dv =
        i % 5 == 0 ? (unit(rng) < 0.5 ? -reach : reach) : (2.0 * unit(rng) - 1.0) * reach;
    out.push_back({p.u + du, p.v + dv});
  }
  return out;
}

// The ear loop's margins hold at least 4e-15 of the ring's extent; the points
// below lie within 4 of the origin.
constexpr double kLeastMargin = 4e-15 * 4.0;

// Every entry within the margin of the triangle reaches the callback, and no
// removed entry does, for margins down to the least the ear loop uses, on
// grids of a few to many entries per line.
TEST(EarGrid, EveryEntryNearTheTriangleIsVisited) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const int background : {50, 2000}) {
    for (const Query& q : queries(rng)) {
      for (const double margin : {kLeastMargin, 1e-9, 1e-4}) {
        std::vector<Vec2> points;
        for (int i = 0; i < background; ++i)
          points.push_back({2 * unit(rng) - 1, 2 * unit(rng) - 1});
        const std::size_t first_near = points.size();
        for (const Vec2& p : near_points(rng, q, 0.9 * margin, 60)) points.push_back(p);
        points.push_back(q.a);
        points.push_back(q.b);
        points.push_back(q.c);
        PointGrid grid(points);
        std::set<std::uint32_t> removed;
        for (auto i = static_cast<std::uint32_t>(first_near); i < points.size(); i += 7) {
          grid.remove(i);
          removed.insert(i);
        }
        std::vector<char> seen(points.size(), 0);
        grid.any_near(q.a, q.b, q.c, margin, [&](std::uint32_t i) {
          seen[i] = 1;
          return false;
        });
        for (auto i = static_cast<std::uint32_t>(first_near); i < points.size(); ++i) {
          if (removed.count(i) != 0) {
            ASSERT_FALSE(seen[i]) << "removed entry " << i;
          } else {
            ASSERT_TRUE(seen[i]) << "entry " << i << " at " << points[i].u << ", " << points[i].v
                                 << " margin " << margin << " triangle " << q.a.u << " " << q.a.v
                                 << " / " << q.b.u << " " << q.b.v << " / " << q.c.u << " "
                                 << q.c.v;
          }
        }
      }
    }
  }
}

// A visit stops at the first entry the callback takes.
TEST(EarGrid, AVisitStopsWhenTheCallbackSaysSo) {
  const std::vector<Vec2> points{{0, 0}, {1, 0}, {0, 1}, {0.2, 0.2}, {0.3, 0.3}};
  PointGrid grid(points);
  int calls = 0;
  EXPECT_TRUE(grid.any_near({0, 0}, {1, 0}, {0, 1}, 1e-9, [&](std::uint32_t) {
    ++calls;
    return true;
  }));
  EXPECT_EQ(calls, 1);
}

// The triangle's own entries are passed over, however near; the others are
// not.
TEST(EarGrid, OwnEntriesArePassedOver) {
  const std::vector<Vec2> points{{0, 0}, {1, 0}, {0, 1}, {0.2, 0.2}, {0, 0}, {0.5, 0.5}};
  PointGrid grid(points);
  std::vector<std::uint32_t> seen;
  grid.any_near({0, 0}, {1, 0}, {0, 1}, 1e-9,
                [&](std::uint32_t i) {
                  seen.push_back(i);
                  return false;
                },
                {0, 1, 2});
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{3, 4, 5}));
}

Polygon::Plane plane_z() { return {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}; }

// Rings snapped to a lattice, then turned by an angle: entries exactly on the
// ears' sides before the turn, within rounding of them after it, and ears in
// every direction (slivers up the rows, along them and across).
std::vector<Point3> turned_lattice_star(std::mt19937_64& rng, std::size_t n, double angle,
                                        double step) {
  std::vector<Point3> p = star_polygon(rng, n, 0.8);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (Point3& q : p) {
    const double x = std::round(q.x / step) * step;
    const double y = std::round(q.y / step) * step;
    q = {c * x - s * y, s * x + c * y, 0.0};
  }
  return p;
}

class EarGridRings : public ::testing::TestWithParam<double> {};

TEST_P(EarGridRings, FastLoopKeepsThePlainTrianglesOnTurnedLatticeStars) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(GetParam() * 1000.0) + 1);
  for (int trial = 0; trial < 6; ++trial) {
    const std::size_t n = 60 + static_cast<std::size_t>(trial) * 90;
    const double step = trial % 2 == 0 ? 1.0 / 16.0 : 1.0 / 256.0;
    const std::vector<Point3> pts = turned_lattice_star(rng, n, GetParam(), step);
    const std::vector<std::uint32_t> labels = distinct_labels(pts.size());
    const Triangles plain = Polygon::detail::plain_clip_ears(labels, pts, {0, 0, 1});
    ASSERT_EQ(Polygon::clip_ears(labels, pts, plane_z()), plain) << trial;
    ASSERT_EQ(Polygon::clip_ears(labels, pts, plane_z(), Polygon::EmptinessTest::GridFirst), plain)
        << trial;
  }
}

// Angles that keep the lattice on the axes, turn it a little, by a half and
// a whole diagonal, and past them.
INSTANTIATE_TEST_SUITE_P(Angles, EarGridRings,
                         ::testing::Values(0.0, 1e-9, 0.3, 0.7853981633974483, 1.2,
                                           1.5707963267948966, 2.5, 4.0));

}  // namespace
}  // namespace quorvelid::testing
