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
// instead, whose bounds are the three side lines with their rounding.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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
// its margins.
class PointGrid {
 public:
  explicit PointGrid(const std::vector<Vec2>& p) {
    const std::size_t count = p.size();
    double u_hi = p[0].u;
    double v_hi = p[0].v;
    u0_ = p[0].u;
    v0_ = p[0].v;
    // A grid over millions of entries takes tens of milliseconds: its passes poll.
    CancelPoll poll(1u << 16);
    for (const Vec2& q : p) {
      poll.tick();
      u0_ = std::min(u0_, q.u);
      v0_ = std::min(v0_, q.v);
      u_hi = std::max(u_hi, q.u);
      v_hi = std::max(v_hi, q.v);
    }
    const double w = u_hi - u0_;
    const double h = v_hi - v0_;
    // About one entry per cell.
    const double n = static_cast<double>(count);
    const double cell = w > 0.0 && h > 0.0 ? std::sqrt(w * h / n) : std::max(w, h) / n;
    nu_ = cells_along(w, cell, count);
    nv_ = cells_along(h, cell, count);
    cu_ = w > 0.0 ? w / nu_ : 1.0;
    cv_ = h > 0.0 ? h / nv_ : 1.0;
    inv_cu_ = 1.0 / cu_;
    inv_cv_ = 1.0 / cv_;
    start_.assign(static_cast<std::size_t>(nu_) * nv_ + 1, 0);
    std::vector<std::uint32_t> cell_of(count);
    for (std::size_t i = 0; i < count; ++i) {
      poll.tick();
      cell_of[i] = static_cast<std::uint32_t>(row(p[i].v) * nu_ + col(p[i].u));
      ++start_[cell_of[i] + 1];
    }
    for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    items_.resize(count);
    items_u_.resize(count);
    slot_.resize(count);
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
      poll.tick();
      const std::uint32_t slot = fill[cell_of[i]]++;
      items_[slot] = static_cast<std::uint32_t>(i);
      items_u_[slot] = p[i].u;
      slot_[i] = slot;
    }
  }

  // Drops a clipped entry: its u becomes NaN, which no query range holds, so
  // a query passes over it as cheaply as over an entry beyond the triangle.
  void remove(std::uint32_t entry) {
    items_u_[slot_[entry]] = std::numeric_limits<double>::quiet_NaN();
  }

  // About how many cells a query visits: one per row and column the triangle
  // (sides du, dv, area) spans, grown by the margin, plus those it covers.
  [[nodiscard]] double cells(double du, double dv, double area, double margin) const {
    return (du + 2.0 * margin) / cu_ + (dv + 2.0 * margin) / cv_ + 2.0 +
           (area + 2.0 * (du + dv) * margin) / (cu_ * cv_);
  }

  // Calls f(entry) for every entry not removed within `margin` (per axis) of
  // the triangle abc, and for some others of the cells around it, until f
  // returns true; returns whether it did. In each row the entries whose u lies
  // beyond the triangle's part there are passed over: a sliver crosses its
  // cells' width along a small fraction of it.
  template <class F>
  bool any_near(Vec2 a, Vec2 b, Vec2 c, double margin, F&& f) const {
    return for_each_row_span(a, b, c, margin,
                             [&](std::uint32_t first, std::uint32_t last, double lo, double hi) {
                               for (std::uint32_t k = first; k < last; ++k) {
                                 const double u = items_u_[k];
                                 if (u >= lo && u <= hi && f(items_[k])) return true;
                               }
                               return false;
                             });
  }

  // The number of entries in the cells any_near visits for the triangle: the
  // grid's cost for it, for the cells' geometry alone.
  [[nodiscard]] std::size_t count_near(Vec2 a, Vec2 b, Vec2 c, double margin) const {
    std::size_t count = 0;
    for_each_row_span(a, b, c, margin,
                      [&](std::uint32_t first, std::uint32_t last, double, double) {
                        count += last - first;
                        return false;
                      });
    return count;
  }

 private:
  // One side of a query triangle, lower end first: the rows meet it between
  // v_min and v_max, where its u runs from u_low at v_min with slope du/dv. A
  // side along a row, or too steep in u for the slope to be finite, stands for
  // its whole u range [u_min, u_max] in every band it meets.
  struct Side {
    double v_min, v_max, u_low, slope, u_min, u_max;
    bool flat;
  };

  static Side side(Vec2 a, Vec2 b) {
    if (b.v < a.v) std::swap(a, b);
    const double slope = (b.u - a.u) / (b.v - a.v);
    return {a.v, b.v, a.u, slope, std::min(a.u, b.u), std::max(a.u, b.u), !std::isfinite(slope)};
  }

  // Widens [lo, hi] by the u values of the side's part with v in [band_lo,
  // band_hi]. The slope's rounding moves them by a few ulps of the grid's
  // extent, far inside the 1e-9 of a cell that every query adds.
  static void clip_to_band(const Side& s, double band_lo, double band_hi, double& lo, double& hi) {
    if (s.v_max < band_lo || s.v_min > band_hi) return;
    if (s.flat) {
      lo = std::min(lo, s.u_min);
      hi = std::max(hi, s.u_max);
      return;
    }
    const double u0 = s.u_low + (std::max(band_lo, s.v_min) - s.v_min) * s.slope;
    const double u1 = s.u_low + (std::min(band_hi, s.v_max) - s.v_min) * s.slope;
    lo = std::min(lo, std::min(u0, u1));
    hi = std::max(hi, std::max(u0, u1));
  }

  // Calls g(first, last, lo, hi) with the span of items_ of the cells of each
  // row that any_near visits and the u range [lo, hi] within which the row's
  // entries near the triangle lie, until g returns true; returns whether it did.
  template <class G>
  bool for_each_row_span(Vec2 a, Vec2 b, Vec2 c, double margin, G&& g) const {
    const double v_lo = std::min(a.v, std::min(b.v, c.v)) - margin;
    const double v_hi = std::max(a.v, std::max(b.v, c.v)) + margin;
    const double pad_u = margin + cu_ * 1e-9;
    const double pad_v = margin + cv_ * 1e-9;
    const int r0 = row(v_lo - cv_ * 1e-9);
    const int r1 = row(v_hi + cv_ * 1e-9);
    if (r0 == r1) {
      // One row: the triangle's whole u range.
      const std::size_t base = static_cast<std::size_t>(r0) * nu_;
      const double lo = std::min(a.u, std::min(b.u, c.u)) - pad_u;
      const double hi = std::max(a.u, std::max(b.u, c.u)) + pad_u;
      return g(start_[base + col(lo)], start_[base + col(hi) + 1], lo, hi);
    }
    const Side sides[3] = {side(a, b), side(b, c), side(c, a)};
    for (int r = r0; r <= r1; ++r) {
      // The band of this row, grown by the margin: a point of the row within
      // the margin of the triangle is within it of the triangle's part there.
      const double band_lo = std::max(v_lo, v0_ + r * cv_) - pad_v;
      const double band_hi = std::min(v_hi, v0_ + (r + 1) * cv_) + pad_v;
      double lo = std::numeric_limits<double>::infinity();
      double hi = -lo;
      clip_to_band(sides[0], band_lo, band_hi, lo, hi);
      clip_to_band(sides[1], band_lo, band_hi, lo, hi);
      clip_to_band(sides[2], band_lo, band_hi, lo, hi);
      if (lo > hi) continue;
      const std::size_t base = static_cast<std::size_t>(r) * nu_;
      if (g(start_[base + col(lo - pad_u)], start_[base + col(hi + pad_u) + 1], lo - pad_u,
            hi + pad_u)) {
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
  // The cell column of u, and the row of v. Only monotony matters (an entry
  // between two query bounds lies between their cells) and the same function
  // places the entries, so a product with the reciprocal serves; NaN goes to 0.
  [[nodiscard]] int col(double u) const { return index_of((u - u0_) * inv_cu_, nu_); }
  [[nodiscard]] int row(double v) const { return index_of((v - v0_) * inv_cv_, nv_); }
  static int index_of(double x, int count) {
    if (!(x > 0.0)) return 0;
    return x < count ? static_cast<int>(x) : count - 1;
  }

  double u0_ = 0.0;
  double v0_ = 0.0;
  double cu_ = 1.0;
  double cv_ = 1.0;
  double inv_cu_ = 1.0;
  double inv_cv_ = 1.0;
  int nu_ = 1;
  int nv_ = 1;
  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> items_;
  std::vector<double> items_u_;      // the u of each entry of items_, NaN once removed
  std::vector<std::uint32_t> slot_;  // the position of each entry in items_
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
};

// Fills the bounds of a side corner whose coordinates the run tree allows.
SideBounds side_bounds(const SideCorner& c);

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
  // Whether the bounds hold for these positions: every coordinate finite and
  // small enough that no product of the test overflows.
  [[nodiscard]] static bool applies(const std::vector<Point3>& points);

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
  // above it, keep(node) lets pass, until f returns true.
  template <class K, class F>
  bool visit(K&& keep, F&& f) const {
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 1;
    while (top > 0) {
      const std::uint32_t node = stack[--top];
      if (alive_[node] == 0 || !keep(node)) continue;
      if (node >= leaves_) {
        const std::uint32_t first = (node - leaves_) * kRunLength;
        const std::uint32_t last = std::min(first + kRunLength, count_);
        for (std::uint32_t i = first; i < last; ++i) {
          if (f(order_.empty() ? i : order_[i])) return true;
        }
        continue;
      }
      // The lower run first.
      stack[top++] = 2 * node + 1;
      stack[top++] = 2 * node;
    }
    return false;
  }

  [[nodiscard]] bool may_hold(const AcceptBounds& bounds, std::uint32_t node) const;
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
