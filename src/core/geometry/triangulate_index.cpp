// Bounds on the rounded barycentric test, and the run tree that uses them.
//
// Error analysis (u = 2^-53, round to nearest). For a point p let t = p - P
// exactly and g = fl(p - P) as the test computes it. The test forms
// X_a = fl(ff eg) - fl(ef fg), whose sign a = fl(fl(X_a) w) takes times sign(w)
// (a result that underflows to -0 still passes a >= 0). With
// S_e = sum |e_i| |t_i| and S_f likewise:
//   |eg - e.t| <= 4.0001u S_e             (rounding of g, the products, two sums)
//   |X_a - (ff e - ef f).t| <= 5.0002u (ff S_e + |ef| S_f)
// The box test below evaluates fl(ff e - ef f) (2.0001u more) against the
// rounded box corners (4.0001u more), about 11.001u (ff S_e + |ef| S_f) in
// all; the far side a + b <= 1 adds up both sides' errors to 12.001u each.
// kErrorFactor takes 16u, a reserve over both; kSubnormal covers results that
// fall below the normal range, a hundredfold over the few ulps of 2^-1074
// they can lose.
#include "geometry/triangulate_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/cancel.h"

namespace quorvelid::Polygon::detail {

namespace {

constexpr double kUnit = 0x1p-53;
constexpr double kErrorFactor = 16.0 * kUnit;
constexpr double kSubnormal = 1e-320;
// Coordinates up to this magnitude keep every product of the test (ee ff is
// of order coordinate^4) and of the bounds finite.
constexpr double kLargestCoordinate = 1e60;
// Runs follow the Z order when their boxes' half-perimeters add up to less
// than this fraction of the ring order's. On a circle the Z order's sum is
// about 1.6 times the ring order's, and the ring order (whose clipped entries
// leave whole runs empty) serves fans better; on a star of 120,000 rays'
// ends alternating between two radii it is 1/500 of it.
constexpr double kZOrderGain = 0.5;

Point3 abs3(Point3 a) { return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}; }

// Spreads the low 16 bits of x to the even bits of the result.
std::uint32_t spread_bits(std::uint32_t x) {
  x &= 0xffffu;
  x = (x | (x << 8)) & 0x00ff00ffu;
  x = (x | (x << 4)) & 0x0f0f0f0fu;
  x = (x | (x << 2)) & 0x33333333u;
  x = (x | (x << 1)) & 0x55555555u;
  return x;
}

// The entries in Z order of their plane coordinates, each quantised to 16
// bits over the ring's box (ties in ring order).
// Keys sorted per block of this many, then merged: one sort of millions of
// keys runs for over a hundred milliseconds without a poll, a block for a few.
constexpr std::size_t kSortBlock = std::size_t{1} << 17;

// Sorts distinct keys, polling between blocks and merges; distinct keys have
// one sorted order, so it is the one a single sort gives.
void sort_polling(std::vector<std::uint64_t>& keys) {
  const std::size_t n = keys.size();
  for (std::size_t first = 0; first < n; first += kSortBlock) {
    check_cancel();
    const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(begin, begin + static_cast<std::ptrdiff_t>(std::min(kSortBlock, n - first)));
  }
  if (n <= kSortBlock) return;
  std::vector<std::uint64_t> merged(n);
  for (std::size_t width = kSortBlock; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      check_cancel();
      const auto at = [&](std::size_t i) {
        return keys.begin() + static_cast<std::ptrdiff_t>(std::min(i, n));
      };
      std::merge(at(lo), at(lo + width), at(lo + width), at(lo + 2 * width),
                 merged.begin() + static_cast<std::ptrdiff_t>(lo));
    }
    keys.swap(merged);
  }
}

std::vector<std::uint32_t> z_order(const std::vector<Vec2>& uv) {
  Vec2 lo = uv[0];
  Vec2 hi = uv[0];
  for (const Vec2& q : uv) {
    lo = {std::min(lo.u, q.u), std::min(lo.v, q.v)};
    hi = {std::max(hi.u, q.u), std::max(hi.v, q.v)};
  }
  const double su = hi.u > lo.u ? 65535.0 / (hi.u - lo.u) : 0.0;
  const double sv = hi.v > lo.v ? 65535.0 / (hi.v - lo.v) : 0.0;
  auto quantise = [](double x) { return static_cast<std::uint32_t>(std::clamp(x, 0.0, 65535.0)); };
  std::vector<std::uint64_t> keyed(uv.size());
  CancelPoll poll(1u << 16);
  for (std::size_t i = 0; i < uv.size(); ++i) {
    poll.tick();
    const std::uint32_t key = spread_bits(quantise((uv[i].u - lo.u) * su)) |
                              spread_bits(quantise((uv[i].v - lo.v) * sv)) << 1;
    keyed[i] = static_cast<std::uint64_t>(key) << 32 | i;
  }
  sort_polling(keyed);
  std::vector<std::uint32_t> order(uv.size());
  for (std::size_t i = 0; i < uv.size(); ++i) {
    poll.tick();
    order[i] = static_cast<std::uint32_t>(keyed[i]);
  }
  return order;
}

// The sum of the half-perimeters of the runs' boxes in plane coordinates, the
// entries taken in `order` (in ring order when it is empty).
double run_extent(const std::vector<Vec2>& uv, const std::vector<std::uint32_t>& order,
                  std::uint32_t run_length) {
  double sum = 0.0;
  CancelPoll poll(1u << 13);
  for (std::size_t first = 0; first < uv.size(); first += run_length) {
    poll.tick();
    const std::size_t last = std::min(first + run_length, uv.size());
    Vec2 lo = uv[order.empty() ? first : order[first]];
    Vec2 hi = lo;
    for (std::size_t i = first + 1; i < last; ++i) {
      const Vec2 q = uv[order.empty() ? i : order[i]];
      lo = {std::min(lo.u, q.u), std::min(lo.v, q.v)};
      hi = {std::max(hi.u, q.u), std::max(hi.v, q.v)};
    }
    sum += (hi.u - lo.u) + (hi.v - lo.v);
  }
  return sum;
}

double max_over(double k, double lo, double hi) { return std::max(k * lo, k * hi); }
double min_over(double k, double lo, double hi) { return std::min(k * lo, k * hi); }

// The side test computes n.(s x fl(x - start)): with the difference's, the
// cross product's and the dot product's rounding it lies within about
// 6u |n|_inf |s|_1 |t|_1 of n.(s x t). The box's bound evaluates fl(n x s)
// (3u more) at the box corners taken from start (u more) and sums (3u more):
// about 14u |n|_1 |s|_1 |t|_1 in all, and kSideError takes 32u.
constexpr double kSideError = 32.0 * kUnit;
// Products that fall below the normal range lose a few ulps of 2^-1074 each.
constexpr double kSideSlack = 1e-300;

double norm1(Point3 a) { return (std::fabs(a.x) + std::fabs(a.y)) + std::fabs(a.z); }

// A side value taken in a frame: the frame's axes are orthonormal to a few u,
// and each coordinate in it is rounded by a few u of the distance from its
// origin, so the value moves by a few tens of u |m|_1 times the distance of
// the point and of the side's start from the origin; kFrameError takes 64u
// of |n|_1 |s|_1 times four times the ring's extent from the origin.
constexpr double kFrameError = 64.0 * kUnit;
// The frame's run boxes must add up to less than this fraction of the world
// boxes' areas (half their surfaces) to be used.
constexpr double kFrameGain = 0.5;

// Whether some point of the box [box_lo, box_hi] may pass the side test, the
// bounds and the box in one frame (frame_reach zero for the world's). The long
// sides (N to P, P to C) first: they turn away most boxes of a fan.
__attribute__((always_inline)) inline bool sides_may_hold(const SideBounds& b, Point3 box_lo,
                                                          Point3 box_hi, double frame_reach) {
  for (const int i : {2, 0, 1}) {
    const Point3 m = b.m[i];
    const Point3 s = b.start[i];
    // The greatest of m.t over the box, at its corner on m's side: the
    // product with the rounded differences grows with them, so the corner
    // gives what the larger of the two products at either end would.
    const double most = (m.x * ((m.x > 0.0 ? box_hi.x : box_lo.x) - s.x) +
                         m.y * ((m.y > 0.0 ? box_hi.y : box_lo.y) - s.y)) +
                        m.z * ((m.z > 0.0 ? box_hi.z : box_lo.z) - s.z);
    // The allowance is never negative: a box reaching the inner side passes
    // whatever it is (most boxes a query meets pass), and it is worked out only
    // for the others.
    if (!(most < 0.0)) continue;
    const Point3 lo = box_lo - s;
    const Point3 hi = box_hi - s;
    const double reach =
        (std::max(std::fabs(lo.x), std::fabs(hi.x)) + std::max(std::fabs(lo.y), std::fabs(hi.y))) +
        std::max(std::fabs(lo.z), std::fabs(hi.z));
    // k is kSideError |n|_1 |s|_1: the frame's allowance scales it.
    const double allowance = b.k[i] * (reach + kFrameError / kSideError * frame_reach);
    if (most < -(allowance + b.slack)) return false;
  }
  return true;
}

}  // namespace

void accept_bounds(const Corner& c, AcceptBounds& b) {
  const double sigma = c.w > 0.0 ? 1.0 : -1.0;
  const Point3 alpha{c.ff * c.e.x - c.ef * c.f.x, c.ff * c.e.y - c.ef * c.f.y,
                     c.ff * c.e.z - c.ef * c.f.z};
  const Point3 beta{c.ee * c.f.x - c.ef * c.e.x, c.ee * c.f.y - c.ef * c.e.y,
                    c.ee * c.f.z - c.ef * c.e.z};
  b.origin = c.origin;
  b.a = alpha * sigma;
  b.b = beta * sigma;
  b.s = b.a + b.b;
  b.abs_e = abs3(c.e);
  b.abs_f = abs3(c.f);
  const double ef = std::fabs(c.ef);
  b.ka_e = kErrorFactor * c.ff;
  b.ka_f = kErrorFactor * ef;
  b.kb_e = kErrorFactor * ef;
  b.kb_f = kErrorFactor * c.ee;
  b.reach = 1.0 / std::fabs(c.w) * (1.0 + 8.0 * kUnit);
  b.slack = kSubnormal * (c.ee + c.ff + ef + b.reach + 1.0);
}

SideBounds side_bounds(const SideCorner& c) {
  SideBounds b{};
  for (int i = 0; i < 3; ++i) {
    b.start[i] = c.start[i];
    b.m[i] = cross(c.n, c.side[i]);
    b.k[i] = kSideError * norm1(c.n) * norm1(c.side[i]);
  }
  b.slack = kSideSlack;
  return b;
}

// The side window. With d_i(x) the signed distance of x from side i's line
// in the plane (positive inside) and L_i the side's length there, n.(s_i x t)
// = |n| L_i d_i, so a point the rounded test accepts has d_i >= -delta_i,
// delta_i = (k_i |t|_1 + slack) / (|n| L_i), with |t|_1 <= extent1. The
// points with every d_i >= -delta (delta the largest) are the triangle scaled
// about its incentre by (r + delta) / r, r the inradius: a corner with angle
// theta moves out by delta / sin(theta / 2) <= 2 delta / sin(theta), and
// sin(theta) = 2A / (L_a L_b) for its two sides a, b and area A. Every
// accepted point thus lies within rho = 2 delta max(L_a L_b) / 2A of the
// triangle, in the plane; plane coordinates move distances by rounding alone.
// The bound takes |m_i| / 2 for |n| L_i (sides within kInPlane of the plane:
// |m_i| is their length in it to a few u), the 3D lengths for L_a L_b, and the
// rounded 2A less kAreaError of its terms; a fourfold reserve covers the
// rounding of the bound itself.
constexpr double kInPlane = 1e-3;
constexpr double kAreaError = 16.0 * kUnit;

void side_window(const SideCorner& c, Vec2 uv_p, Vec2 uv_k, Vec2 uv_q, double extent1,
                 double rounding, SideBounds& b) {
  double delta = 0.0;
  double side_length[3];
  for (int i = 0; i < 3; ++i) {
    const double in_plane = length(b.m[i]);
    if (!(in_plane >= kInPlane * norm1(c.side[i]))) return;
    delta = std::max(delta, (b.k[i] * extent1 + b.slack) / (0.5 * in_plane));
    side_length[i] = length(c.side[i]);
  }
  const double area2 = std::fabs(dot(c.n, cross(c.side[0], c.side[1]))) -
                       kAreaError * norm1(c.n) * norm1(c.side[0]) * norm1(c.side[1]);
  if (!(area2 > 0.0)) return;
  // The product of the two longest sides.
  const double longest = std::max({side_length[0] * side_length[1], side_length[1] * side_length[2],
                                   side_length[2] * side_length[0]});
  const double reach = 4.0 * (2.0 * delta * longest / area2) + 2.0 * rounding;
  if (!std::isfinite(reach)) return;
  b.window_lo = {std::min({uv_p.u, uv_k.u, uv_q.u}) - reach,
                 std::min({uv_p.v, uv_k.v, uv_q.v}) - reach};
  b.window_hi = {std::max({uv_p.u, uv_k.u, uv_q.u}) + reach,
                 std::max({uv_p.v, uv_k.v, uv_q.v}) + reach};
}

bool RingIndex::applies(double largest) { return largest <= kLargestCoordinate; }

RingIndex::RingIndex(const std::vector<Point3>& points, const std::vector<Vec2>& uv)
    : count_(static_cast<std::uint32_t>(points.size())) {
  const std::uint32_t runs = (count_ + kRunLength - 1) / kRunLength;
  while (leaves_ < runs) leaves_ *= 2;
  const double inf = std::numeric_limits<double>::infinity();
  lo_.assign(2 * static_cast<std::size_t>(leaves_), {inf, inf, inf});
  hi_.assign(2 * static_cast<std::size_t>(leaves_), {-inf, -inf, -inf});
  alive_.assign(2 * static_cast<std::size_t>(leaves_), 0);
  if (!uv.empty()) {
    // Z order when its runs are much tighter than the ring's (a ring that
    // goes out and back); a ring along one curve keeps its own order.
    std::vector<std::uint32_t> z = z_order(uv);
    if (run_extent(uv, z, kRunLength) < kZOrderGain * run_extent(uv, {}, kRunLength)) {
      order_ = std::move(z);
      slot_.resize(count_);
      CancelPoll poll(1u << 16);
      for (std::uint32_t i = 0; i < count_; ++i) {
        poll.tick();
        slot_[order_[i]] = i;
      }
    }
  }
  auto entry = [&](std::uint32_t i) { return order_.empty() ? i : order_[i]; };
  CancelPoll poll(1u << 16);
  for (std::uint32_t i = 0; i < count_; ++i) {
    poll.tick();
    const std::size_t node = leaves_ + i / kRunLength;
    const Point3 q = points[entry(i)];
    lo_[node] = {std::min(lo_[node].x, q.x), std::min(lo_[node].y, q.y),
                 std::min(lo_[node].z, q.z)};
    hi_[node] = {std::max(hi_[node].x, q.x), std::max(hi_[node].y, q.y),
                 std::max(hi_[node].z, q.z)};
    ++alive_[node];
  }
  if (!uv.empty()) {
    uv_lo_.assign(lo_.size(), {inf, inf});
    uv_hi_.assign(lo_.size(), {-inf, -inf});
    for (std::uint32_t i = 0; i < count_; ++i) {
      poll.tick();
      const std::size_t node = leaves_ + i / kRunLength;
      const Vec2 q = uv[entry(i)];
      uv_lo_[node] = {std::min(uv_lo_[node].u, q.u), std::min(uv_lo_[node].v, q.v)};
      uv_hi_[node] = {std::max(uv_hi_[node].u, q.u), std::max(uv_hi_[node].v, q.v)};
    }
    for (std::size_t node = leaves_ - 1; node >= 1; --node) {
      const Vec2 a = uv_lo_[2 * node], b = uv_lo_[2 * node + 1];
      const Vec2 c = uv_hi_[2 * node], d = uv_hi_[2 * node + 1];
      uv_lo_[node] = {std::min(a.u, b.u), std::min(a.v, b.v)};
      uv_hi_[node] = {std::max(c.u, d.u), std::max(c.v, d.v)};
    }
  }
  for (std::size_t node = leaves_ - 1; node >= 1; --node) {
    const Point3 a = lo_[2 * node], b = lo_[2 * node + 1];
    const Point3 c = hi_[2 * node], d = hi_[2 * node + 1];
    lo_[node] = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    hi_[node] = {std::max(c.x, d.x), std::max(c.y, d.y), std::max(c.z, d.z)};
    alive_[node] = alive_[2 * node] + alive_[2 * node + 1];
  }
}

void RingIndex::remove(std::uint32_t entry) {
  const std::uint32_t slot = slot_.empty() ? entry : slot_[entry];
  for (std::size_t node = leaves_ + slot / kRunLength; node >= 1; node /= 2) --alive_[node];
}

bool RingIndex::may_hold(const AcceptBounds& b, std::uint32_t node) const {
  if (outside_window(b.window_lo, b.window_hi, node)) return false;
  const Point3 lo = lo_[node] - b.origin;
  const Point3 hi = hi_[node] - b.origin;
  const double a =
      (max_over(b.a.x, lo.x, hi.x) + max_over(b.a.y, lo.y, hi.y)) + max_over(b.a.z, lo.z, hi.z);
  const double bb =
      (max_over(b.b.x, lo.x, hi.x) + max_over(b.b.y, lo.y, hi.y)) + max_over(b.b.z, lo.z, hi.z);
  const double s =
      (min_over(b.s.x, lo.x, hi.x) + min_over(b.s.y, lo.y, hi.y)) + min_over(b.s.z, lo.z, hi.z);
  // The errors are never negative: a box that meets the exact bounds passes
  // whatever they are (most boxes a query meets do), and they are worked out
  // only for the others.
  if (!(a < 0.0) && !(bb < 0.0) && !(s > b.reach)) return true;
  const Point3 span{std::max(std::fabs(lo.x), std::fabs(hi.x)),
                    std::max(std::fabs(lo.y), std::fabs(hi.y)),
                    std::max(std::fabs(lo.z), std::fabs(hi.z))};
  const double se = dot(b.abs_e, span);
  const double sf = dot(b.abs_f, span);
  const double err_a = b.ka_e * se + b.ka_f * sf + b.slack;
  const double err_b = b.kb_e * se + b.kb_f * sf + b.slack;
  if (a < -err_a || bb < -err_b) return false;
  return !(s > b.reach + err_a + err_b);
}

// An inner node whose box crosses the window's edge passes on the window
// alone: its children are parted by the window again, and a small window (a
// fan triangle beside a row of teeth) then reaches its few runs through boxes
// that hold the triangle without a side test each. The sides decide at runs
// and at nodes within the window, which the window no longer parts: a long
// window along a flat ring has only the few nodes about the ring's crossings
// of its edge to pass this way.
bool RingIndex::sides_window_hold(const SideBounds& b, std::uint32_t node, bool framed) const {
  if (outside_window(b.window_lo, b.window_hi, node)) return false;
  if (node < leaves_ && !inside_window(b.window_lo, b.window_hi, node)) return true;
  return framed ? sides_may_hold(b, frame_lo_[node], frame_hi_[node], frame_reach_)
                : sides_may_hold(b, lo_[node], hi_[node], 0.0);
}

bool RingIndex::may_hold(const SideBounds& b, std::uint32_t node) const {
  return sides_window_hold(b, node, false);
}

double RingIndex::flatness(const std::vector<Point3>& lo, const std::vector<Point3>& hi) const {
  double sum = 0.0;
  const std::uint32_t end = leaves_ + (count_ + kRunLength - 1) / kRunLength;
  for (std::uint32_t leaf = leaves_; leaf < end; ++leaf) {
    const Point3 d = hi[leaf] - lo[leaf];
    sum += (d.x * d.y + d.y * d.z) + d.z * d.x;
  }
  return sum;
}

Point3 RingIndex::to_frame(Point3 x) const {
  const Point3 d = x - frame_origin_;
  return {dot(frame_axis_[0], d), dot(frame_axis_[1], d), dot(frame_axis_[2], d)};
}

void RingIndex::prepare_frame(const std::vector<Point3>& points, Point3 n) {
  if (frame_chosen_ || points.empty()) return;
  frame_chosen_ = true;
  CancelPoll poll(1u << 16);
  frame_origin_ = points[0];
  Point3 far = points[0];
  double reach = 0.0;
  for (const Point3& q : points) {
    poll.tick();
    const double d = dot(q - frame_origin_, q - frame_origin_);
    if (d > reach) {
      reach = d;
      far = q;
    }
  }
  const Point3 along = far - frame_origin_;
  const Point3 side = cross(n, along);
  if (!(reach > 0.0) || !(dot(side, side) > 0.0)) return;
  frame_axis_[0] = along * (1.0 / std::sqrt(reach));
  frame_axis_[1] = side * (1.0 / length(side));
  frame_axis_[2] = cross(frame_axis_[0], frame_axis_[1]);
  const double inf = std::numeric_limits<double>::infinity();
  frame_lo_.assign(lo_.size(), {inf, inf, inf});
  frame_hi_.assign(lo_.size(), {-inf, -inf, -inf});
  double extent = 0.0;
  for (std::uint32_t i = 0; i < count_; ++i) {
    poll.tick();
    const std::size_t node = leaves_ + i / kRunLength;
    const Point3 x = points[order_.empty() ? i : order_[i]];
    extent = std::max(extent, norm1(x - frame_origin_));
    const Point3 q = to_frame(x);
    frame_lo_[node] = {std::min(frame_lo_[node].x, q.x), std::min(frame_lo_[node].y, q.y),
                       std::min(frame_lo_[node].z, q.z)};
    frame_hi_[node] = {std::max(frame_hi_[node].x, q.x), std::max(frame_hi_[node].y, q.y),
                       std::max(frame_hi_[node].z, q.z)};
  }
  // The frame serves when its runs' boxes are much flatter than the world's
  // (a ring turned against the axes); a ring along the axes (rows of a strip,
  // whose runs have flat world boxes) keeps the world boxes.
  if (!(flatness(frame_lo_, frame_hi_) < kFrameGain * flatness(lo_, hi_))) {
    frame_lo_.clear();
    frame_hi_.clear();
    return;
  }
  for (std::size_t node = leaves_ - 1; node >= 1; --node) {
    const Point3 a = frame_lo_[2 * node], b = frame_lo_[2 * node + 1];
    const Point3 c = frame_hi_[2 * node], d = frame_hi_[2 * node + 1];
    frame_lo_[node] = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    frame_hi_[node] = {std::max(c.x, d.x), std::max(c.y, d.y), std::max(c.z, d.z)};
  }
  frame_reach_ = 4.0 * extent;
}

SideBounds RingIndex::in_frame(const SideBounds& b) const {
  SideBounds t = b;
  for (int i = 0; i < 3; ++i) {
    t.start[i] = to_frame(b.start[i]);
    t.m[i] = {dot(frame_axis_[0], b.m[i]), dot(frame_axis_[1], b.m[i]),
              dot(frame_axis_[2], b.m[i])};
  }
  return t;
}

bool RingIndex::may_hold_in_frame(const SideBounds& b, std::uint32_t node) const {
  return sides_window_hold(b, node, true);
}

}  // namespace quorvelid::Polygon::detail
