#include "geometry/stalled_ring.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "base/cancel.h"
#include "geometry/ring_rules.h"
#include "geometry/triangulate_index.h"

namespace quorvelid::Polygon::detail {

namespace {

// A tip bent inward by a sine below this counts as straight when a ring is
// finished: computed positions on one line (split points of a solid's edges)
// scatter about it by rounding, some bent in, some out.
constexpr double kStraightSine = 1e-9;
// Up to this many entries the straight-tip scan restarts from the first entry
// after every clip; a longer remainder (the bridged ring of a face with many
// holes) goes on from the entry before the last tip, which a clip may have made
// an ear, so each clip costs about one emptiness test of the ring.
constexpr std::size_t kFinishScan = 128;
// Entry tests the straight-tip scan may spend before what is left is cut as a
// fan: far more than any remainder that has an ear at every step needs (a
// remainder of m entries costs about m^2 tests), and a bound on the time a ring
// with no ear left can take (a few tenths of a second).
constexpr std::uint64_t kFinishBudget = std::uint64_t{1} << 28;

// An entry within this fraction of a segment's length from it counts as on it
// when a diagonal is checked: the positions of a turned face lie off the lines
// they share in space by a few units of rounding.
constexpr double kDiagonalNoise = 1e-9;

// How far x lies left of the directed line a -> b about n (twice the area of
// the triangle a, b, x).
double left_of(Point3 a, Point3 b, Point3 x, Point3 n) { return dot(n, cross(b - a, x - a)); }

// Whether x lies within kDiagonalNoise of the closed segment (a, b).
bool near_segment(Point3 a, Point3 b, Point3 x, Point3 n) {
  const Point3 d = b - a;
  const double dd = dot(d, d);
  const double along = dot(d, x - a);
  if (!(along >= 0.0) || !(along <= dd)) return false;
  return std::fabs(left_of(a, b, x, n)) <= kDiagonalNoise * dd;
}

// Whether the corner of entry j of the ring opens towards x: x lies inside the
// wedge between the edges into and out of j, clear of both by more than
// rounding.
bool opens_towards(const std::vector<Point3>& p, std::size_t j, Point3 x, Point3 n) {
  const std::size_t m = p.size();
  const Point3 before = p[(j + m - 1) % m];
  const Point3 b = p[j];
  const Point3 after = p[(j + 1) % m];
  const double reach = kDiagonalNoise * length(x - b);
  const bool in = left_of(before, b, x, n) > reach * length(b - before);
  const bool out = left_of(b, after, x, n) > reach * length(after - b);
  return left_of(before, b, after, n) > 0.0 ? in && out : in || out;
}

// Whether the segment from entry i to entry j of the ring (l, p) is a
// diagonal: the corners of i and j open towards each other, and no edge of the
// ring meets the segment, nor lies within rounding of it, but at the vertices
// of i and j themselves.
bool is_diagonal(const std::vector<std::uint32_t>& l, const std::vector<Point3>& p, std::size_t i,
                 std::size_t j, Point3 n) {
  const std::size_t m = l.size();
  const Point3 a = p[i];
  const Point3 b = p[j];
  if (!opens_towards(p, i, b, n) || !opens_towards(p, j, a, n)) return false;
  for (std::size_t e = 0; e < m; ++e) {
    const std::size_t f = e + 1 == m ? 0 : e + 1;
    const bool at_e = l[e] == l[i] || l[e] == l[j];
    const bool at_f = l[f] == l[i] || l[f] == l[j];
    if (at_e && at_f) continue;
    if (!at_e && near_segment(a, b, p[e], n)) return false;
    if (!at_f && near_segment(a, b, p[f], n)) return false;
    if (at_e || at_f) continue;
    if (near_segment(p[e], p[f], a, n) || near_segment(p[e], p[f], b, n)) return false;
    const double s1 = left_of(a, b, p[e], n);
    const double s2 = left_of(a, b, p[f], n);
    const double s3 = left_of(p[e], p[f], a, n);
    const double s4 = left_of(p[e], p[f], b, n);
    if (((s1 > 0.0 && s2 < 0.0) || (s1 < 0.0 && s2 > 0.0)) &&
        ((s3 > 0.0 && s4 < 0.0) || (s3 < 0.0 && s4 > 0.0))) {
      return false;
    }
  }
  return true;
}

// A diagonal of a ring the ear rule cannot cut, as entries (i, j): from a tip
// that turns left to the entry in its triangle nearest the tip across the side
// it would cut (in a simple ring that entry sees the tip). Spends budget; false
// when none is found.
bool find_diagonal(const std::vector<std::uint32_t>& l, const std::vector<Point3>& p, Point3 n,
                   std::uint64_t& budget, CancelPoll& poll, std::size_t& i, std::size_t& j) {
  const std::size_t m = l.size();
  for (std::size_t k = 0; k < m && budget >= 2 * m; ++k) {
    budget -= 2 * m;
    poll.tick(2 * m);
    const std::size_t prev = (m - 1 + k) % m;
    const std::size_t next = k + 1 == m ? 0 : k + 1;
    if (!(corner_turn(p[prev], p[k], p[next], n) > 0.0)) continue;
    const Corner c = make_corner(static_cast<std::uint32_t>(prev), static_cast<std::uint32_t>(k),
                                 static_cast<std::uint32_t>(next), p[prev], p[k], p[next]);
    std::size_t best = m;
    double deepest = 0.0;
    for (std::size_t x = 0; x < m; ++x) {
      if (l[x] == l[prev] || l[x] == l[k] || l[x] == l[next]) continue;
      if (!corner_holds(c, p[x]) && !near_segment(p[prev], p[next], p[x], n)) continue;
      const double depth = left_of(p[next], p[prev], p[x], n);
      if (best == m || depth > deepest) {
        best = x;
        deepest = depth;
      }
    }
    if (best == m) continue;
    // Of the entries listing that vertex, one whose corner opens towards the tip.
    for (std::size_t x = 0; x < m; ++x) {
      if (l[x] == l[best] && is_diagonal(l, p, k, x, n)) {
        i = k;
        j = x;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void finish_ring(std::vector<std::uint32_t> labels, std::vector<Point3> points, Point3 n,
                 bool bridged, std::vector<Triangle>& out) {
  CancelPoll poll(1u << 16);
  std::uint64_t budget = kFinishBudget;
  // The rings still to finish: the remainder, then the pieces cut from it.
  std::vector<std::pair<std::vector<std::uint32_t>, std::vector<Point3>>> pending;
  pending.emplace_back(std::move(labels), std::move(points));
  while (!pending.empty()) {
    std::vector<std::uint32_t> l = std::move(pending.back().first);
    std::vector<Point3> p = std::move(pending.back().second);
    pending.pop_back();
    std::size_t start = 0;
    while (l.size() > 3) {
      const std::size_t m = l.size();
      std::size_t tip = m;
      for (std::size_t j = 0; j < m && tip == m && budget >= m; ++j) {
        budget -= m;
        poll.tick(m);
        const std::size_t k = start + j < m ? start + j : start + j - m;
        const std::size_t prev = (m - 1 + k) % m;
        const std::size_t next = k + 1 == m ? 0 : k + 1;
        const double turn = corner_turn(p[prev], p[k], p[next], n);
        const double reach = kStraightSine * length(p[k] - p[prev]) * length(p[next] - p[k]);
        if (turn >= -reach && !holds_other_entry(l, p, prev, k, next, bridged)) tip = k;
      }
      if (tip == m) break;
      const std::size_t prev = (m - 1 + tip) % m;
      const std::size_t next = tip + 1 == m ? 0 : tip + 1;
      out.push_back({l[prev], l[tip], l[next]});
      l.erase(l.begin() + static_cast<std::ptrdiff_t>(tip));
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(tip));
      start = l.size() <= kFinishScan || tip == 0 ? 0 : tip - 1;
    }
    std::size_t i = 0;
    std::size_t j = 0;
    if (l.size() > 3 && find_diagonal(l, p, n, budget, poll, i, j)) {
      // The piece from i on to j, and the one from j on to i; the first is
      // finished first.
      const std::size_t m = l.size();
      for (const auto& [from, to] : {std::pair{j, i}, std::pair{i, j}}) {
        std::vector<std::uint32_t> piece_l;
        std::vector<Point3> piece_p;
        for (std::size_t x = from;; x = x + 1 == m ? 0 : x + 1) {
          piece_l.push_back(l[x]);
          piece_p.push_back(p[x]);
          if (x == to) break;
        }
        pending.emplace_back(std::move(piece_l), std::move(piece_p));
      }
      continue;
    }
    for (std::size_t x = 1; x + 1 < l.size(); ++x) {
      poll.tick();
      out.push_back({l[0], l[x], l[x + 1]});
    }
  }
}

}  // namespace quorvelid::Polygon::detail
