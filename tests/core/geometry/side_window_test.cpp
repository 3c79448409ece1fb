// The window of a sliver corner's side test: every point the rounded test
// accepts lies in it, however sharp the corner; the run tree passes over the
// boxes outside it without testing their entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "geometry/triangulate_index.h"

namespace quorvelid::testing {
namespace {

using Polygon::detail::SideBounds;
using Polygon::detail::SideCorner;
using Polygon::detail::Vec2;

struct Frame {
  Point3 n, u, v, origin;
  [[nodiscard]] Vec2 uv(Point3 x) const {
    const Point3 d = x - origin;
    return {dot(d, u), dot(d, v)};
  }
  [[nodiscard]] Point3 at(double a, double b) const { return origin + u * a + v * b; }
};

Frame frame(double turn, double tilt) {
  const Point3 n{std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt)};
  const Point3 r = std::fabs(n.x) < 0.9 ? Point3{1, 0, 0} : Point3{0, 1, 0};
  Point3 u = cross(r, n);
  u = u * (1.0 / length(u));
  return {n, u, cross(n, u), Point3{0.3, -1.7, 2.1}};
}

// Sliver corners (angle at P from 1e-6 down to 1e-12 radian) in planes turned
// and tilted at random, the fan's apex P far from the short side C N as a
// comb's base row puts it; points scattered about each corner at scales from
// a few ulps to a millionth of the triangle, where the rounded side test
// accepts some beyond the corners. Each accepted one lies in the window.
TEST(SideWindow, HoldsEveryPointTheRoundedTestAccepts) {
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int accepted_outside_box = 0;
  int windows = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const Frame f = frame(6.283185307179586 * unit(rng), trial % 3 == 0 ? 0.0 : unit(rng));
    // The apex P far along from the tip C and the next entry N on a row,
    // below the row by as much as gives the corner at P its angle.
    const double along = std::pow(10.0, 1.0 + 4.0 * unit(rng));
    const double angle = std::pow(10.0, -6.0 - 6.0 * unit(rng));
    const double start = 50.0 * unit(rng);
    const double width = 0.5 + unit(rng);
    const double drop = angle * along * along / width;
    const Point3 P = f.at(start + along, -drop);
    const Point3 C = f.at(start, 0.0);
    const Point3 N = f.at(start - width, 0.0);
    const SideCorner c = Polygon::detail::make_side_corner(0, 1, 2, P, C, N, f.n);
    SideBounds b = Polygon::detail::side_bounds(c);
    const double extent1 = 4.0 * (along + drop + start + 60.0);
    Polygon::detail::side_window(c, f.uv(P), f.uv(C), f.uv(N), extent1, 4e-15 * extent1, b);
    if (!std::isfinite(b.window_lo.u)) continue;
    ++windows;
    const Vec2 box_lo{std::min({f.uv(P).u, f.uv(C).u, f.uv(N).u}),
                      std::min({f.uv(P).v, f.uv(C).v, f.uv(N).v})};
    const Vec2 box_hi{std::max({f.uv(P).u, f.uv(C).u, f.uv(N).u}),
                      std::max({f.uv(P).v, f.uv(C).v, f.uv(N).v})};
    for (const Point3 corner : {P, C, N}) {
      for (int k = 0; k < 300; ++k) {
        const double scale = along * std::pow(10.0, -16.0 - 6.0 * unit(rng) + 10.0 * unit(rng));
        const double a = 6.283185307179586 * unit(rng);
        const Point3 x = corner + (f.u * std::cos(a) + f.v * std::sin(a)) * scale +
                         f.n * (scale * (unit(rng) - 0.5));
        if (!Polygon::detail::sides_hold(c, x)) continue;
        const Vec2 q = f.uv(x);
        ASSERT_TRUE(q.u >= b.window_lo.u && q.u <= b.window_hi.u && q.v >= b.window_lo.v &&
                    q.v <= b.window_hi.v)
            << "trial " << trial << " angle " << angle << " scale " << scale;
        if (q.u < box_lo.u || q.u > box_hi.u || q.v < box_lo.v || q.v > box_hi.v) {
          ++accepted_outside_box;
        }
      }
    }
  }
  // Most corners get a window, and the test does accept points beyond the
  // corners' own box: the window's reach is needed.
  EXPECT_GT(windows, 300);
  EXPECT_GT(accepted_outside_box, 0);
}

// A corner whose area rounding can not settle, or a side standing along the
// normal, keeps the whole plane.
TEST(SideWindow, IsLeftOpenWhereTheBoundDoesNotApply) {
  const Frame f = frame(0.4, 0.0);
  const Point3 P = f.at(0, 0);
  for (const Point3 N : {f.at(2, 0), f.at(1, 0) + f.n * 1.0}) {
    const SideCorner c = Polygon::detail::make_side_corner(0, 1, 2, P, f.at(1, 0), N, f.n);
    SideBounds b = Polygon::detail::side_bounds(c);
    Polygon::detail::side_window(c, f.uv(P), f.uv(f.at(1, 0)), f.uv(N), 10.0, 4e-14, b);
    EXPECT_TRUE(std::isinf(b.window_lo.u) && std::isinf(b.window_hi.v));
  }
}

}  // namespace
}  // namespace quorvelid::testing
