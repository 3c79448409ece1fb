// The spatial index behind the ear loop's emptiness test.
//
// The ring's entries are cut into runs of kRunLength, in ring order or, when
// that gives much wider boxes, in the Z order of their plane coordinates; a
// complete binary tree holds the axis-aligned box of every run and of every
// subtree. Runs are short and boxes stay close to the boundary: a long thin
// ear triangle (a fan from one apex across a circle, or along a straight row
// of entries) meets only the boxes near its corners, where a uniform grid
// would visit every cell along it. A ring along one curve keeps its order; a
// ring that goes out and back (the rays of a star) would give every run in
// ring order a box across whole rays, which a fan then meets by thousands.
//
// A box is skipped only when no point in it can pass the rounded barycentric
// test of the corner. The test's outcome is bounded from the corner's own
// rounded constants (never from the exact triangle), so a sliver whose
// denominator is mostly rounding noise is still answered exactly: its
// acceptance region is a thin wedge at P, scaled by the noise, and only the
// boxes that wedge reaches are tested entry by entry. Where that wedge grows
// to the whole ring (angles under 1e-6 radian) the ear loop asks the side test
// instead, whose bounds are the three side lines with their rounding and a
// window of plane coordinates about the triangle (side_window).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/vec3.h"

namespace quorvelid::Polygon::detail {

// Coordinates in the face plane.
struct Vec2 {
  double u = 0.0;
  double v = 0.0;
};

// A uniform grid over plane coordinates, about one entry per cell. It answers
// small, well-shaped triangles faster than the run tree; the ear loop bounds
// its margins. The entries are listed twice, cell by cell along the rows and
// along the columns, so that a query walks whichever lines cross the triangle
// fewer times: a thin triangle standing up the plane crosses many rows and
// few columns, and each line crossed costs about as much as a few entries.
class PointGrid {
 public:
  explicit PointGrid(const std::vector<Vec2>& p) {
    const std::size_t count = p.size();
    double u_lo = p[0].u;
    double v_lo = p[0].v;
    double u_hi = p[0].u;
    double v_hi = p[0].v;
    // A grid over millions of entries takes tens of milliseconds: its passes poll.
    CancelPoll poll(1u << 16);
    each_entry(count, poll, [&](std::size_t i) {
      u_lo = std::min(u_lo, p[i].u);
      v_lo = std::min(v_lo, p[i].v);
      u_hi = std::max(u_hi, p[i].u);
      v_hi = std::max(v_hi, p[i].v);
    });
    const double w = u_hi - u_lo;
    const double h = v_hi - v_lo;
    // About one entry per cell.
    const double n = static_cast<double>(count);
    const double cell = w > 0.0 && h > 0.0 ? std::sqrt(w * h / n) : std::max(w, h) / n;
    u_ = Axis(u_lo, w, cells_along(w, cell, count));
    v_ = Axis(v_lo, h, cells_along(h, cell, count));
    // The cell of each entry as numbered along the rows and along the columns.
    const std::unique_ptr<std::uint32_t[]> in_row(new std::uint32_t[count]);
    const std::unique_ptr<std::uint32_t[]> in_col(new std::uint32_t[count]);
    const auto nu = static_cast<std::uint32_t>(u_.count);
    const auto nv = static_cast<std::uint32_t>(v_.count);
    each_entry(count, poll, [&](std::size_t i) {
      const auto col = static_cast<std::uint32_t>(u_.index(p[i].u));
      const auto row = static_cast<std::uint32_t>(v_.index(p[i].v));
      in_row[i] = row * nu + col;
      in_col[i] = col * nv + row;
    });
    rows_.fill(p, in_row.get(), std::size_t{nu} * nv, &Vec2::u, &Vec2::v, poll);
    cols_.fill(p, in_col.get(), std::size_t{nu} * nv, &Vec2::v, &Vec2::u, poll);
  }

  // Drops a clipped entry: its coordinate along each line becomes NaN, which
  // no query range holds, so a query passes over it as cheaply as over an
  // entry beyond the triangle.
  void remove(std::uint32_t entry) {
    rows_.at[rows_.slot[entry]].x = std::numeric_limits<double>::quiet_NaN();
    cols_.at[cols_.slot[entry]].x = std::numeric_limits<double>::quiet_NaN();
  }

  // About how many cells a query visits: one per row and column the triangle
  // (sides du, dv, area) spans, grown by the margin, plus those it covers.
  [[nodiscard]] double cells(double du, double dv, double area, double margin) const {
    return (du + 2.0 * margin) * u_.inv + (dv + 2.0 * margin) * v_.inv + 2.0 +
           (area + 2.0 * (du + dv) * margin) * (u_.inv * v_.inv);
  }

  // Calls f(entry) for every entry not removed within `margin` (per axis) of
  // the triangle abc, and for some others near it, until f returns true;
  // returns whether it did. The entries in `own` (the triangle's own, which
  // f would refuse) are passed over. The margin must hold at least 4e-15 of
  // the largest coordinate magnitude (the ear loop's always do), which covers
  // the rounding of the side lines that pass over the entries beyond the
  // triangle: on each line those beyond its part there are not even tested
  // against them, as a sliver crosses its cells along a small part of them.
  template <class F>
  bool any_near(Vec2 a, Vec2 b, Vec2 c, double margin, F&& f,
                std::array<std::uint32_t, 3> own = {kNoEntry, kNoEntry, kNoEntry}) const {
    return for_each_span(a, b, c, margin,
                         [&](const Lines& lines, std::uint32_t first, std::uint32_t last, double lo,
                             double hi, Near& near) {
                           for (std::uint32_t k = first; k < last; ++k) {
                             const Point x = lines.at[k];
                             if (!(x.x >= lo && x.x <= hi)) continue;
                             const std::uint32_t i = lines.items[k];
                             if (i == own[0] || i == own[1] || i == own[2]) continue;
                             if (near.holds(x) && test_entry(f, i)) return true;
                           }
                           return false;
                         });
  }

  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

  // The exact test of an entry that passed the side lines: rare (most
  // triangles meet only their own corners), so kept out of the walk over the
  // lines, which then needs few registers.
  template <class F>
  __attribute__((noinline)) static bool test_entry(F& f, std::uint32_t i) {
    return f(i);
  }

  // The number of entries in the cells any_near visits for the triangle: the
  // grid's cost for it, for the cells' geometry alone.
  [[nodiscard]] std::size_t count_near(Vec2 a, Vec2 b, Vec2 c, double margin) const {
    std::size_t count = 0;
    for_each_span(
        a, b, c, margin,
        [&](const Lines&, std::uint32_t first, std::uint32_t last, double, double, Near&) {
          count += last - first;
          return false;
        });
    return count;
  }

 private:
  // Cells along one axis of the plane: count cells of width `cell` from
  // `origin`.
  struct Axis {
    Axis() = default;
    Axis(double lo, double extent, int cells)
        : origin(lo),
          cell(extent > 0.0 ? extent / cells : 1.0),
          inv(1.0 / cell),
          last(cells - 1),
          count(cells) {}
    // The cell of x. Only monotony matters (an entry between two query
    // bounds lies between their cells) and the same function places the
    // entries, so a product with the reciprocal serves; NaN goes to 0.
    [[nodiscard]] int index(double x) const {
      // std::min keeps a NaN, std::max with 0 first then drops it.
      return static_cast<int>(std::max(0.0, std::min((x - origin) * inv, last)));
    }
    double origin = 0.0;
    double cell = 1.0;
    double inv = 1.0;
    double last = 0.0;  // count - 1
    int count = 1;
  };

  // A point seen from one family of lines: x along the lines, y across them.
  struct Point {
    double x, y;
  };

  // The entries cell by cell along one family of lines (rows or columns):
  // the cells of line r are r * per_line + i, their entries items[start[c]
  // .. start[c + 1]), with their coordinates (x NaN once removed).
  struct Lines {
    std::vector<std::uint32_t> start;
    // Every slot is written by fill: left uninitialised until then.
    std::unique_ptr<std::uint32_t[]> items;
    std::unique_ptr<Point[]> at;
    std::unique_ptr<std::uint32_t[]> slot;  // the position of each entry in items

    void fill(const std::vector<Vec2>& p, const std::uint32_t* cell_of, std::size_t cells,
              double Vec2::*along, double Vec2::*across, CancelPoll& poll) {
      const std::size_t count = p.size();
      // Counted two places up: after the sum start[c + 1] is where cell c
      // begins, and after each entry is placed there it is where cell c + 1
      // begins, which is start's meaning.
      start.assign(cells + 2, 0);
      each_entry(count, poll, [&](std::size_t i) { ++start[cell_of[i] + 2]; });
      for (std::size_t c = 2; c < start.size(); ++c) start[c] += start[c - 1];
      items.reset(new std::uint32_t[count]);
      at.reset(new Point[count]);
      slot.reset(new std::uint32_t[count]);
      each_entry(count, poll, [&](std::size_t i) {
        const std::uint32_t s = start[cell_of[i] + 1]++;
        items[s] = static_cast<std::uint32_t>(i);
        at[s] = {p[i].*along, p[i].*across};
        slot[i] = s;
      });
      start.pop_back();
    }
  };

  // Calls body(i) for i = 0 .. count - 1, telling the poll about each block.
  template <class Body>
  static void each_entry(std::size_t count, CancelPoll& poll, Body&& body) {
    constexpr std::size_t kBlock = 4096;
    for (std::size_t first = 0; first < count; first += kBlock) {
      const std::size_t last = std::min(count, first + kBlock);
      poll.tick(last - first);
      for (std::size_t i = first; i < last; ++i) body(i);
    }
  }

  // The triangle abc grown by the margin per axis, as three half-planes: a
  // point within the margin of the triangle lies on the inner side of each
  // side line or within margin |side|_1 of it (the margin in x and y moves a
  // side's value by at most that). A side's value is taken as s.x y - s.y x -
  // k, k = s.x from.y - s.y from.x; its rounding, and that of the side
  // vector, come to some ten ulps of |side|_1 times the ring's extent, under
  // two more margins, since every margin holds 4e-15 of the extent. A
  // triangle whose orientation its rounded area does not settle keeps every
  // point.
  // The side lines are worked out when the first entry is tested: most
  // triangles of a fan have none near them but their own corners.
  class Near {
   public:
    Near(Point a, Point b, Point c, double margin) : a_(a), b_(b), c_(c), margin_(margin) {}

    [[nodiscard]] bool holds(Point x) {
      if (!ready_) prepare();
      return sx_[0] * x.y - sy_[0] * x.x - k_[0] >= reach_[0] &&
             sx_[1] * x.y - sy_[1] * x.x - k_[1] >= reach_[1] &&
             sx_[2] * x.y - sy_[2] * x.x - k_[2] >= reach_[2];
    }

   private:
    __attribute__((noinline)) void prepare() {
      ready_ = true;
      const Point a = a_;
      const Point b = b_;
      const Point c = c_;
      const double ab1 = std::fabs(b.x - a.x) + std::fabs(b.y - a.y);
      const double ac1 = std::fabs(c.x - a.x) + std::fabs(c.y - a.y);
      const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      const bool settled = std::fabs(area) > kSettledArea * ab1 * ac1;
      const double sign = area > 0.0 ? 1.0 : -1.0;
      const double allowance = settled ? -3.0 * margin_ : -std::numeric_limits<double>::infinity();
      side(0, a, b, sign, allowance);
      side(1, b, c, sign, allowance);
      side(2, c, a, sign, allowance);
    }

    void side(int i, Point from, Point to, double sign, double allowance) {
      const double dx = to.x - from.x;
      const double dy = to.y - from.y;
      sx_[i] = sign * dx;
      sy_[i] = sign * dy;
      k_[i] = sx_[i] * from.y - sy_[i] * from.x;
      reach_[i] = allowance * (std::fabs(dx) + std::fabs(dy));
    }

    Point a_, b_, c_;
    double margin_;
    bool ready_ = false;
    double sx_[3], sy_[3], k_[3], reach_[3];
  };
  // The rounded area of a triangle is within a few ulps of ab1 ac1 of its own.
  static constexpr double kSettledArea = 1e-12;

  // Calls g(lines, first, last, lo, hi, near) with the span of lines.items of
  // the cells of each line that any_near visits, the range [lo, hi] along the
  // line within which its entries near the triangle lie and the half-planes
  // that hold them, until g returns true; returns whether it did. The lines are the rows, or the
  // columns when the triangle spans more rows than columns.
  template <class G>
  bool for_each_span(Vec2 a, Vec2 b, Vec2 c, double margin, G&& g) const {
    const double du = std::max(a.u, std::max(b.u, c.u)) - std::min(a.u, std::min(b.u, c.u));
    const double dv = std::max(a.v, std::max(b.v, c.v)) - std::min(a.v, std::min(b.v, c.v));
    if (dv * v_.inv > du * u_.inv) {
      return spans(cols_, v_, u_, {a.v, a.u}, {b.v, b.u}, {c.v, c.u}, margin, g);
    }
    return spans(rows_, u_, v_, {a.u, a.v}, {b.u, b.v}, {c.u, c.v}, margin, g);
  }

  // for_each_span on one family of lines: `along` divides each line into
  // cells, `across` the plane into lines.
  template <class G>
  static bool spans(const Lines& lines, const Axis& along, const Axis& across, Point a, Point b,
                    Point c, double margin, G& g) {
    // Corners by y: a lowest, c highest.
    if (b.y < a.y) std::swap(a, b);
    if (c.y < b.y) std::swap(b, c);
    if (b.y < a.y) std::swap(a, b);
    const double y_lo = a.y - margin;
    const double y_hi = c.y + margin;
    const double pad_x = margin + along.cell * 1e-9;
    const double pad_y = margin + across.cell * 1e-9;
    const int r0 = across.index(y_lo - across.cell * 1e-9);
    const int r1 = across.index(y_hi + across.cell * 1e-9);
    Near near(a, b, c, margin);
    const auto span = [&](int r, double lo, double hi) {
      const std::size_t base = static_cast<std::size_t>(r) * along.count;
      return g(lines, lines.start[base + along.index(lo)], lines.start[base + along.index(hi) + 1],
               lo, hi, near);
    };
    if (r0 == r1) {
      // One line: the triangle's whole x range.
      return span(r0, std::min(a.x, std::min(b.x, c.x)) - pad_x,
                  std::max(a.x, std::max(b.x, c.x)) + pad_x);
    }
    // The long side a c bounds the triangle on one hand at every y, the
    // chain a b c on the other, whose distance from it along x grows from
    // nothing at a to w at b and falls back to nothing at c: a band's part of
    // the triangle lies between the long side's x at the band's edges, the
    // range widened by w towards b. For the thin triangles of fans, w is
    // their width. Each x is taken from a, at most the side's height above
    // it: the slope's rounding moves it by a few ulps of the grid's extent,
    // far inside the 1e-9 of a cell that every query adds.
    const double s_ac = (c.x - a.x) / (c.y - a.y);
    if (!std::isfinite(s_ac)) {
      return spans_by_sides(lines, along, across, a, b, c, r0, r1, y_lo, y_hi, pad_x, pad_y, near,
                            g);
    }
    const double w = b.x - (a.x + (b.y - a.y) * s_ac);
    const double below = pad_x - std::min(w, 0.0);
    const double above = pad_x + std::max(w, 0.0);
    for (int r = r0; r <= r1; ++r) {
      // The band of this line, grown by the margin: a point of the line
      // within the margin of the triangle is within it of the triangle's
      // part there.
      const double y0 =
          std::clamp(std::max(y_lo, across.origin + r * across.cell) - pad_y, a.y, c.y);
      const double y1 =
          std::clamp(std::min(y_hi, across.origin + (r + 1) * across.cell) + pad_y, a.y, c.y);
      const double l0 = a.x + (y0 - a.y) * s_ac;
      const double l1 = a.x + (y1 - a.y) * s_ac;
      if (span(r, std::min(l0, l1) - below, std::max(l0, l1) + above)) return true;
    }
    return false;
  }

  // One side of a query triangle, lower end first: the lines meet it between
  // y_min and y_max, where its x runs from x_low at y_min with slope dx/dy. A
  // side along a line, or too steep in x for the slope to be finite, stands
  // for its whole x range [x_min, x_max] in every band it meets.
  struct Side {
    double y_min, y_max, x_low, slope, x_min, x_max;
    bool flat;
  };

  static Side side(Point a, Point b) {
    if (b.y < a.y) std::swap(a, b);
    const double slope = (b.x - a.x) / (b.y - a.y);
    return {a.y, b.y, a.x, slope, std::min(a.x, b.x), std::max(a.x, b.x), !std::isfinite(slope)};
  }

  // Widens [lo, hi] by the x values of the side's part with y in [band_lo,
  // band_hi].
  static void clip_to_band(const Side& s, double band_lo, double band_hi, double& lo, double& hi) {
    if (s.y_max < band_lo || s.y_min > band_hi) return;
    if (s.flat) {
      lo = std::min(lo, s.x_min);
      hi = std::max(hi, s.x_max);
      return;
    }
    const double x0 = s.x_low + (std::max(band_lo, s.y_min) - s.y_min) * s.slope;
    const double x1 = s.x_low + (std::min(band_hi, s.y_max) - s.y_min) * s.slope;
    lo = std::min(lo, std::min(x0, x1));
    hi = std::max(hi, std::max(x0, x1));
  }

  // The lines r0..r1 of spans for a triangle with a side too steep for its
  // slope: each side's part in the band widens the range.
  template <class G>
  static bool spans_by_sides(const Lines& lines, const Axis& along, const Axis& across, Point a,
                             Point b, Point c, int r0, int r1, double y_lo, double y_hi,
                             double pad_x, double pad_y, Near& near, G& g) {
    const Side sides[3] = {side(a, b), side(b, c), side(c, a)};
    for (int r = r0; r <= r1; ++r) {
      const double band_lo = std::max(y_lo, across.origin + r * across.cell) - pad_y;
      const double band_hi = std::min(y_hi, across.origin + (r + 1) * across.cell) + pad_y;
      double lo = std::numeric_limits<double>::infinity();
      double hi = -lo;
      clip_to_band(sides[0], band_lo, band_hi, lo, hi);
      clip_to_band(sides[1], band_lo, band_hi, lo, hi);
      clip_to_band(sides[2], band_lo, band_hi, lo, hi);
      if (lo > hi) continue;
      lo -= pad_x;
      hi += pad_x;
      const std::size_t base = static_cast<std::size_t>(r) * along.count;
      if (g(lines, lines.start[base + along.index(lo)], lines.start[base + along.index(hi) + 1], lo,
            hi, near)) {
        return true;
      }
    }
    return false;
  }

  static int cells_along(double extent, double cell, std::size_t count) {
    if (!(extent > 0.0) || !(cell > 0.0)) return 1;
    const double k = std::ceil(extent / cell);
    return static_cast<int>(
        std::clamp(k, 1.0, static_cast<double>(std::min<std::size_t>(count, 1u << 15))));
  }

  Axis u_;
  Axis v_;
  Lines rows_;  // cells of row r: r * u_.count + column
  Lines cols_;  // cells of column c: c * v_.count + row
};

// A candidate ear (prev p, tip k, next q) and the constants of its test:
// e = C - P, f = N - P, ee = e.e, ff = f.f, ef = e.f, w = 1 / (ee ff - ef ef).
struct Corner {
  std::uint32_t p, k, q;
  Point3 origin, e, f;
  double ee, ff, ef, w;
};

// The corner at tip k between entries p and q, at positions P, C and N, with
// the constants of its barycentric test (w = 1 / 0 for a straight corner).
inline Corner make_corner(std::uint32_t p, std::uint32_t k, std::uint32_t q, Point3 P, Point3 C,
                          Point3 N) {
  Corner c{p, k, q, P, C - P, N - P, 0.0, 0.0, 0.0, 0.0};
  c.ee = dot(c.e, c.e);
  c.ff = dot(c.f, c.f);
  c.ef = dot(c.e, c.f);
  c.w = 1.0 / (c.ee * c.ff - c.ef * c.ef);
  return c;
}

// The rounded barycentric test: x lies in the corner's closed triangle (edges
// and corners included). A NaN coordinate counts as outside.
inline bool corner_holds(const Corner& c, Point3 x) {
  const Point3 g = x - c.origin;
  const double eg = dot(c.e, g);
  const double fg = dot(c.f, g);
  const double a = (c.ff * eg - c.ef * fg) * c.w;
  const double b = (c.ee * fg - c.ef * eg) * c.w;
  return b >= 0.0 && a >= 0.0 && a + b <= 1.0;
}

// The side test of a sliver corner (one whose angle at P is so small that the
// barycentric test's denominator ee ff - ef ef is mostly rounding): x lies in
// the closed triangle P, C, N when it is on the inner side of, or on, each of
// the three sides about the normal n. Each side's value is a cross product of
// two differences, accurate to rounding of their lengths' product, so the
// answer is decided by the points and not by the noise. A NaN counts as outside.
struct SideCorner {
  std::uint32_t p, k, q;
  Point3 n;
  Point3 start[3];  // P, C, N
  Point3 side[3];   // C - P, N - C, P - N
};

inline SideCorner make_side_corner(std::uint32_t p, std::uint32_t k, std::uint32_t q, Point3 P,
                                   Point3 C, Point3 N, Point3 n) {
  return {p, k, q, n, {P, C, N}, {C - P, N - C, P - N}};
}

inline bool sides_hold(const SideCorner& c, Point3 x) {
  for (int i = 0; i < 3; ++i) {
    if (!(dot(c.n, cross(c.side[i], x - c.start[i])) >= 0.0)) return false;
  }
  return true;
}

// Bounds on the side test: every point it accepts satisfies, for each side i,
// m_i.t_i >= -(k_i |t_i|_1 + slack) with t_i = x - start_i exactly and
// m_i = n x side_i (n.(s x t) = t.(n x s)).
struct SideBounds {
  Point3 start[3];
  Point3 m[3];
  double k[3];
  double slack;
  // A box of plane coordinates outside which no point passes either (see
  // side_window), or all of the plane.
  Vec2 window_lo{-std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity()};
  Vec2 window_hi{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
};

// Fills the bounds of a side corner whose coordinates the run tree allows.
SideBounds side_bounds(const SideCorner& c);

// Narrows the window of a side corner's bounds to the box of its corners'
// plane coordinates (uv_p, uv_k, uv_q) grown by how far the rounded test can
// reach beyond the triangle. Each side's test accepts points up to its
// rounding outside its line, and near a sharp corner those bands meet far
// beyond it: the long thin triangles of a fan along a row of teeth meet the
// boxes of every tooth beside them on their own sides' bounds, though none
// reaches past the corners along the row. extent1 bounds |x - y|_1 for any
// two ring entries; rounding bounds the error of each plane coordinate.
// Left as it is where the bound does not apply (a side or the area lost in
// rounding).
void side_window(const SideCorner& c, Vec2 uv_p, Vec2 uv_k, Vec2 uv_q, double extent1,
                 double rounding, SideBounds& b);

// How far the tip C turns left between P and N about the normal n: positive
// for a convex corner, zero for a straight one.
inline double corner_turn(Point3 P, Point3 C, Point3 N, Point3 n) {
  return dot(n, cross(C - P, N - C));
}

// Half-space bounds on the points the rounded test of one corner can accept,
// in coordinates relative to P: sigma = sign(w), and every accepted point t
// satisfies sigma a.t >= -err_a, sigma b.t >= -err_b and sigma (a + b).t <=
// reach + err_a + err_b, where err grows with |t| component by component.
struct AcceptBounds {
  Point3 origin;
  Point3 a, b, s;       // sigma a, sigma b, their sum
  Point3 abs_e, abs_f;  // componentwise |e| and |f|
  double ka_e, ka_f;    // err_a = ka_e sum |e_i| |t_i| + ka_f sum |f_i| |t_i|
  double kb_e, kb_f;    // err_b likewise
  double slack;         // absolute allowance for subnormal results
  double reach;         // 1 / |w| with its rounding
  // A box of plane coordinates outside which no entry passes either (the
  // grid's margin analysis), or all of the plane when that does not apply.
  Vec2 window_lo{-std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity()};
  Vec2 window_hi{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
};

// Fills the half-space bounds for a corner whose w is finite and nonzero
// (the window is left as it is).
void accept_bounds(const Corner& c, AcceptBounds& b);

class RingIndex {
 public:
  // Whether the bounds hold for positions whose largest coordinate magnitude
  // is `largest` (NaN when some coordinate is): no product of the test
  // overflows.
  [[nodiscard]] static bool applies(double largest);

  // uv: the entries' plane coordinates, or empty when the ring has none.
  RingIndex(const std::vector<Point3>& points, const std::vector<Vec2>& uv);

  // Drops a clipped entry; runs with no entry left are never visited again.
  void remove(std::uint32_t entry);

  // Boxes of the runs in a frame along the ring (from its first entry towards
  // the farthest, then the normal n), for the side queries that follow: the
  // world boxes of a sliver ring turned against the axes are as wide as their
  // runs are long, and every fan triangle would meet them. Built once, and
  // kept only where its boxes are much flatter.
  void prepare_frame(const std::vector<Point3>& points, Point3 n);

  // Calls f(entry) for the entries of every run whose box may hold a point
  // the test accepts, until f returns true; returns whether it did. Entries
  // already removed are passed too (f skips them).
  template <class F>
  bool any_candidate(const AcceptBounds& bounds, F&& f) const {
    return visit([&](std::uint32_t node) { return may_hold(bounds, node); }, f);
  }

  // The same for the side test of a sliver corner, in the frame once
  // prepare_frame has built it.
  template <class F>
  bool any_candidate(const SideBounds& bounds, F&& f) const {
    if (frame_lo_.empty()) {
      return visit([&](std::uint32_t node) { return may_hold(bounds, node); }, f);
    }
    const SideBounds turned = in_frame(bounds);
    return visit([&](std::uint32_t node) { return may_hold_in_frame(turned, node); }, f);
  }

 private:
  static constexpr std::uint32_t kRunLength = 8;

  // Calls f(entry) for the entries of every run whose box, and every box
  // above it, keep(node) lets pass, until f returns true. Runs in ring order
  // are visited from the ring's end: the ear loop's scan clips mostly in ring
  // order, so an entry far along stays longest, and the first entry found in
  // a triangle, kept as its blocker, blocks it for more clips before the tip
  // is asked again (the fan across a comb's row of tooth feet asks its apex
  // once instead of at every clip). In Z order, from the first run.
  template <class K, class F>
  bool visit(K&& keep, F&& f) const {
    if (order_.empty()) return visit_runs<true>(keep, [&](std::uint32_t i) { return f(i); });
    return visit_runs<false>(keep, [&](std::uint32_t i) { return f(order_[i]); });
  }

  template <bool kFromEnd, class K, class F>
  bool visit_runs(K& keep, F&& f) const {
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 1;
    while (top > 0) {
      const std::uint32_t node = stack[--top];
      if (alive_[node] == 0 || !keep(node)) continue;
      if (node >= leaves_) {
        const std::uint32_t first = (node - leaves_) * kRunLength;
        const std::uint32_t last = std::min(first + kRunLength, count_);
        if (kFromEnd) {
          for (std::uint32_t i = last; i-- > first;) {
            if (f(i)) return true;
          }
        } else {
          for (std::uint32_t i = first; i < last; ++i) {
            if (f(i)) return true;
          }
        }
        continue;
      }
      stack[top++] = kFromEnd ? 2 * node : 2 * node + 1;
      stack[top++] = kFromEnd ? 2 * node + 1 : 2 * node;
    }
    return false;
  }

  [[nodiscard]] bool may_hold(const AcceptBounds& bounds, std::uint32_t node) const;
  // Whether the node's box of plane coordinates lies outside the window
  // (never without plane coordinates).
  [[nodiscard]] bool outside_window(Vec2 window_lo, Vec2 window_hi, std::uint32_t node) const {
    if (uv_lo_.empty()) return false;
    const Vec2 lo = uv_lo_[node];
    const Vec2 hi = uv_hi_[node];
    return hi.u < window_lo.u || lo.u > window_hi.u || hi.v < window_lo.v || lo.v > window_hi.v;
  }
  // Whether the node's box of plane coordinates lies within the window (always
  // without plane coordinates).
  [[nodiscard]] bool inside_window(Vec2 window_lo, Vec2 window_hi, std::uint32_t node) const {
    if (uv_lo_.empty()) return true;
    const Vec2 lo = uv_lo_[node];
    const Vec2 hi = uv_hi_[node];
    return lo.u >= window_lo.u && hi.u <= window_hi.u && lo.v >= window_lo.v && hi.v <= window_hi.v;
  }
  // Whether the side test's window and sides let the node pass (its box in
  // the frame, or in the world without one).
  [[nodiscard]] bool sides_window_hold(const SideBounds& bounds, std::uint32_t node,
                                       bool framed) const;
  [[nodiscard]] bool may_hold(const SideBounds& bounds, std::uint32_t node) const;
  [[nodiscard]] SideBounds in_frame(const SideBounds& bounds) const;
  [[nodiscard]] bool may_hold_in_frame(const SideBounds& bounds, std::uint32_t node) const;
  [[nodiscard]] Point3 to_frame(Point3 x) const;
  // The sum over the runs of half the surface of their boxes.
  [[nodiscard]] double flatness(const std::vector<Point3>& lo, const std::vector<Point3>& hi) const;

  std::uint32_t count_ = 0;
  std::uint32_t leaves_ = 1;  // a power of two; node i has children 2i, 2i + 1
  // The entry at each position of the runs and the position of each entry,
  // or both empty for the ring order.
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> slot_;
  std::vector<Point3> lo_;
  std::vector<Point3> hi_;
  std::vector<Vec2> uv_lo_;  // empty without plane coordinates
  std::vector<Vec2> uv_hi_;
  // Entries left under each node (runs), or whether any are (inner nodes).
  std::vector<std::uint32_t> alive_;
  // The frame (origin and axes), the boxes in it, and the rounding allowance
  // of a side value taken in it (about the ring's extent from the origin).
  Point3 frame_origin_;
  Point3 frame_axis_[3];
  std::vector<Point3> frame_lo_;
  std::vector<Point3> frame_hi_;
  double frame_reach_ = 0.0;
  bool frame_chosen_ = false;  // prepare_frame has run (and may have kept no frame)
};

}  // namespace quorvelid::Polygon::detail
