// Ear clipping with an exact shortcut.
//
// Notation: the ring is L[0..m), positions in 3D; a tip k has corners
// P = L[prev], C = L[k], N = L[next]; n is the polygon's unit normal. The plain
// loop restarts its scan at L[0] after every clip and tests every ring entry
// against every candidate triangle, which is cubic in the worst case. Two
// observations make it fast without changing a single triangle:
//
// 1. The answer for a tip depends only on its two neighbours and on the set of
//    entries still in the ring, and that set only shrinks. A tip refused as
//    reflex stays refused until a neighbour is clipped; a tip refused because
//    entry j lies in its triangle stays refused while j remains. So a scan
//    from L[0] only needs to look again at the tips whose neighbour or blocker
//    was clipped (kept in a min-heap by ring position) before it reaches the
//    first tip it has never looked at (the cursor).
//
// 2. The emptiness test only asks whether some entry passes the barycentric
//    test. A uniform grid over the polygon's plane returns the entries near the
//    triangle; every other entry provably fails the same floating-point test,
//    because the test's rounding error is bounded when the triangle is well
//    shaped (its angle at P not tiny) and lies in the polygon's plane (ring planar,
//    triangle not tilted). A triangle whose grid query would cross many cells
//    (the long fans the restart rule builds from one apex) asks the run tree
//    of triangulate_index.h instead, which bounds the rounded test from the
//    corner's own constants and so also answers tilted rings; when the tree
//    has tested as many entries as the grid would (rays of a star, whose runs
//    have wide boxes), the grid answers instead.
//    Rings with non-finite or huge coordinates use the full scan.
//
// A sliver corner (angle at P under 1e-6 radian) of a ring of kIndexMinimum
// entries or more takes the side test instead, in the plain loop and every
// route alike: the barycentric test of such a corner divides by rounding
// noise, so its answers near the triangle are noise too (squashed shapes came
// out with triangles turned over), and the run tree, bounding that noise, had
// to visit nearly every run of a ring a millionth as thick as it is long. The
// side test decides by the points; the tree answers it from the few runs near
// the triangle.
//
// When a scan finds no ear on a ring that bounds area, the remainder (in ring
// order from its first entry) is finished by finish_ring, the same for both
// loops; a ring the ear rule cuts completely never reaches it.
#include "geometry/polygon_triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <unordered_map>
#include <utility>

#include "base/cancel.h"
#include "base/errors.h"
#include "geometry/triangulate_index.h"

namespace quorvelid::Polygon {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Rings shorter than this are scanned: building an index costs more.
constexpr std::size_t kIndexMinimum = 48;
// Beyond this magnitude squared lengths may overflow; such rings are scanned.
constexpr double kHugeCoordinate = 1e150;
// The grid is used when every ring entry lies within this fraction of the
// ring's extent of the plane through the origin entry.
constexpr double kPlanarFraction = 1e-6;
// Per-triangle bounds under which the grid answer equals the scan's. With
// kappa the squared sine of the angle at P, the rounded barycentric test can
// accept an entry at most about 4e-15 (G + extent) / kappa outside the
// triangle, G being the entry's distance from P; an entry therefore passes only
// within a small multiple of extent / kappa of it. Below kMinSine2 (an angle
// under 1e-6 radian) the triangle is scanned. A triangle tilted against n (its
// squared sine above kMaxTilt2) is scanned too: the test projects entries onto
// the triangle's own plane.
constexpr double kMinSine2 = 1e-12;
constexpr double kMaxTilt2 = 1e-6;
// A corner whose squared sine at P lies below this is a sliver: the
// denominator ee ff - ef ef of its barycentric test, rounded to about 3u ee ff,
// then holds fewer than two correct digits and the test's answer near the
// triangle is noise (a fan across a ring 1e-6 thick has squared sines of
// 1e-20 and less). In rings of kIndexMinimum entries or more such corners take
// the side test about the normal (triangulate_index.h), which the run tree
// answers from a few boxes near the triangle; shorter rings, whose scan costs
// little whatever the test, keep the barycentric test throughout.
constexpr double kSliverSine2 = 1e-12;
// A corner whose squared sine lies below this is straight to within the
// rounding of its sides (a sine of some hundred ulps): its tip would cut a
// triangle of no area, so it is no ear, in rings that take the side test and
// in bridged rings (one listing a vertex twice). Three corners of holes on one
// line, met by bridges, are such corners; turned in the plane they turn left
// or right by rounding alone, and the one clipped there left a ring that folded.
constexpr double kStraightSine2 = 1e-28;
// Squared lengths below this lose precision to subnormals: scanned.
constexpr double kTinyProduct = 1e-280;
// The search margin around a triangle, with a fourfold reserve over the
// bounds above: kMarginAngle / kappa plus kMarginTilt times the triangle's
// extent, then a multiple of the ring's distance from its plane and of the
// rounding of the plane coordinates.
constexpr double kMarginAngle = 8e-14;
constexpr double kMarginTilt = 2e-5;
constexpr double kMarginPlane = 12.0;
constexpr double kMarginRound = 4e-15;

// A well-shaped triangle goes to the grid when its query visits at most about
// kGridCellsDirect cells, or at most about kGridCells cells holding at most
// kGridEntriesPerCell entries each on average (counting them costs a pass over
// the rows); others (fans across the ring, rays through the crowded cells of a
// large ring whose entries lie along curves) ask the run tree first.
constexpr double kGridCellsDirect = 32.0;
constexpr double kGridCells = 256.0;
constexpr double kGridEntriesPerCell = 4.0;
// A grid cell visit costs about this many of the tree's entry tests (measured
// on circles, strips and stars of 10^5 points).
constexpr double kGridCellCost = 16.0;

using detail::Vec2;

double orient(Vec2 a, Vec2 b, Vec2 c) {
  return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// The squared sine of the corner's angle at P, or NaN for a zero side.
double squared_sine(const detail::Corner& c) {
  const Point3 x = cross(c.e, c.f);
  return dot(x, x) / (c.ee * c.ff);
}

// ---- finishing a stalled ring -------------------------------------------------

// On a bridged ring (one listing a vertex twice) an entry on the side that
// clipping a tip would cut (P N, ends excluded) also blocks the tip. The
// rounded barycentric test decides such an entry by the last bit of a + b, and
// rows of holes put hole corners on the sides cut between them: an ear taken
// across one leaves a ring that folds over the hole. Turned in the plane, those
// corners lie off the side by the rounding of their coordinates, so "on" means
// within kCutReach of |f| |g| (the rounding of the cross product's own terms,
// a few units of it) plus kCutReach of (|f| + |g|) times kCoordinateRounding
// times the corners' largest coordinate (their positions' own rounding, which
// dominates far from the origin): only entries that rounding alone keeps off
// the side count, and other rings keep the rounded answer; rings without holes
// are not asked.
constexpr double kCutReach = 8.0 * std::numeric_limits<double>::epsilon() / 2.0;
constexpr double kCoordinateRounding = 4.0;

double largest_coordinate(Point3 a) {
  return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
}

bool on_cut_side(const detail::Corner& c, Point3 x) {
  const Point3 g = x - c.origin;
  const Point3 s = cross(c.f, g);
  const double f_len = std::sqrt(c.ff);
  const double g_len = length(g);
  const double scale = std::max(largest_coordinate(c.origin), largest_coordinate(x));
  const double linear = kCutReach * (f_len * g_len + kCoordinateRounding * (f_len + g_len) * scale);
  // Where the squared bound overflows or underflows only an exact zero counts.
  const double reach = linear * linear;
  const bool on_line =
      std::isnormal(reach) ? dot(s, s) <= reach : s.x == 0.0 && s.y == 0.0 && s.z == 0.0;
  if (!on_line) return false;
  const double along = dot(c.f, g);
  return along > 0.0 && along < c.ff;
}

// Labels are usually numbered from 0 with few gaps: up to this many times the
// entries (and kLabelSlack more) a table of the labels seen serves, past it
// a sort.
constexpr std::size_t kLabelTable = 4;
constexpr std::size_t kLabelSlack = 64;

bool lists_a_vertex_twice(const std::vector<std::uint32_t>& labels) {
  // A face without holes numbers its ring in order: one compare per entry.
  bool in_order = true;
  for (std::size_t i = 0; i < labels.size(); ++i) in_order &= labels[i] == i;
  if (in_order) return false;
  const std::uint32_t top = labels.empty() ? 0 : *std::max_element(labels.begin(), labels.end());
  if (top < kLabelTable * labels.size() + kLabelSlack) {
    std::vector<std::uint8_t> seen(std::size_t{top} + 1, 0);
    for (const std::uint32_t l : labels) {
      if (seen[l] != 0) return true;
      seen[l] = 1;
    }
    return false;
  }
  std::vector<std::uint32_t> sorted = labels;
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// Whether some entry of the ring (l, p) other than the corner's, and not the
// same vertex as one of them, lies in the closed triangle of the tip k (or, on
// a bridged ring, exactly on its cut side).
bool holds_other_entry(const std::vector<std::uint32_t>& l, const std::vector<Point3>& p,
                       std::size_t prev, std::size_t k, std::size_t next, bool bridged) {
  const detail::Corner c =
      detail::make_corner(static_cast<std::uint32_t>(prev), static_cast<std::uint32_t>(k),
                          static_cast<std::uint32_t>(next), p[prev], p[k], p[next]);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i == prev || i == k || i == next) continue;
    if (l[i] == l[prev] || l[i] == l[k] || l[i] == l[next]) continue;
    if (detail::corner_holds(c, p[i]) || (bridged && on_cut_side(c, p[i]))) return true;
  }
  return false;
}

// Twice the ring's area, taken about its first entry, must stand above this
// fraction of the sum of the products of the lengths crossed: the rounding of
// a cross product of two vectors is about 1e-16 of their lengths' product, so
// a ring on one line stays far below it, and a face of a solid far above.
constexpr double kAreaNoise = 1e-12;

bool bounds_area(const std::vector<Point3>& p, Point3 n) {
  const Point3 o = p[0];
  double twice = 0.0;
  double scale = 0.0;
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const Point3 a = p[i] - o;
    const Point3 b = p[i + 1] - o;
    twice += dot(n, cross(a, b));
    scale += length(a) * length(b);
  }
  return std::fabs(twice) > kAreaNoise * scale;
}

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
    if (!(detail::corner_turn(p[prev], p[k], p[next], n) > 0.0)) continue;
    const detail::Corner c =
        detail::make_corner(static_cast<std::uint32_t>(prev), static_cast<std::uint32_t>(k),
                            static_cast<std::uint32_t>(next), p[prev], p[k], p[next]);
    std::size_t best = m;
    double deepest = 0.0;
    for (std::size_t x = 0; x < m; ++x) {
      if (l[x] == l[prev] || l[x] == l[k] || l[x] == l[next]) continue;
      if (!detail::corner_holds(c, p[x]) && !near_segment(p[prev], p[next], p[x], n)) continue;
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

// Finishes a ring (labels l, positions p in ring order, more than 3 entries)
// on which the ear rule found no ear. The rule never takes a straight tip and
// refuses a tip whose closed triangle holds another entry, so on the straight
// runs that remain once a face's area is cut away (a side carrying extra
// vertices, as the welded faces of Boolean results do) it stalls, and the
// triangles along those runs would be missing from a mesh. First the scan
// takes a tip that turns left or is straight (within kStraightSine) and whose
// triangle holds no other entry, clips it and goes on (from the first entry on
// a short remainder, from the entry before the tip on a long one). When that
// finds none (the corners of holes on the sides of every ear, as rows of holes
// turned in their plane leave them), the ring is cut in two along a diagonal,
// and each piece is finished the same way; where no diagonal is found, or once
// kFinishBudget is spent, the rest is cut as a fan from its first entry. Every
// clip removes one entry and a cut adds none, so the ring gives its full
// count, and the triangles' edges cancel in pairs but for the ring's own: the
// mesh closes against the neighbouring faces whatever shape the remainder has.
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
        const double turn = detail::corner_turn(p[prev], p[k], p[next], n);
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

// ---- the ear loop -------------------------------------------------------------

// Whether some other entry of the ring (l, p) lies in the tip k's triangle by
// the test the ear loop gives that corner: the side test for a sliver when
// the ring takes it (slivers), the barycentric test otherwise (which, on a
// bridged ring, also counts an entry exactly on the cut side).
bool ear_holds_entry(const std::vector<std::uint32_t>& l, const std::vector<Point3>& p,
                     std::size_t prev, std::size_t k, std::size_t next, Point3 n, bool slivers,
                     bool bridged) {
  const double sine2 = squared_sine(detail::make_corner(0, 0, 0, p[prev], p[k], p[next]));
  if ((slivers || bridged) && sine2 < kStraightSine2) return true;
  if (!slivers || !(sine2 < kSliverSine2)) return holds_other_entry(l, p, prev, k, next, bridged);
  const detail::SideCorner c =
      detail::make_side_corner(static_cast<std::uint32_t>(prev), static_cast<std::uint32_t>(k),
                               static_cast<std::uint32_t>(next), p[prev], p[k], p[next], n);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i == prev || i == k || i == next) continue;
    if (l[i] == l[prev] || l[i] == l[k] || l[i] == l[next]) continue;
    if (detail::sides_hold(c, p[i])) return true;
  }
  return false;
}

class EarLoop {
 public:
  EarLoop(const std::vector<std::uint32_t>& labels, const std::vector<Point3>& points,
          const Plane& plane, EmptinessTest test, bool cut_from_bridged)
      : h_(labels),
        p_(points),
        plane_(plane),
        m_(static_cast<std::uint32_t>(labels.size())),
        bridged_(cut_from_bridged || lists_a_vertex_twice(labels)) {
    prev_.resize(m_);
    next_.resize(m_);
    for (std::uint32_t i = 0; i < m_; ++i) {
      prev_[i] = i == 0 ? m_ - 1 : i - 1;
      next_[i] = i + 1 == m_ ? 0 : i + 1;
    }
    removed_.assign(m_, 0);
    queued_.assign(m_, 0);
    tip_.assign(m_, Tip::Unknown);
    blocker_.assign(m_, kNone);
    blocked_head_.assign(m_, kNone);
    const bool indexed = test != EmptinessTest::Scan;
    grid_first_ = test == EmptinessTest::GridFirst;
    slivers_ = m_ >= kIndexMinimum;
    if (indexed && m_ >= kIndexMinimum) {
      tree_applies_ = detail::RingIndex::applies(prepare_grid());
      check_cancel();
    }
  }

  std::vector<Triangle> run() {
    std::vector<Triangle> out;
    out.reserve(m_ - 2);
    std::uint32_t cursor = 0;
    std::uint32_t remaining = m_;
    for (;;) {
      while (!queue_.empty() && removed_[queue_.top()]) {
        queued_[queue_.top()] = 0;
        queue_.pop();
      }
      // Every tip queued lies before the cursor, so the queue's least entry
      // is the scan's next candidate whenever there is one.
      const bool from_queue = !queue_.empty();
      if (!from_queue && cursor == kNone) {
        finish_stalled(remaining, out);
        return out;
      }
      // One step for the tip plus one per entry its last test looked at: a
      // scanned ring costs m per tip, an indexed one a few.
      poll_.tick(1 + probes_);
      probes_ = 0;
      const std::uint32_t k = from_queue ? queue_.top() : cursor;
      if (from_queue) {
        queue_.pop();
        queued_[k] = 0;
      }
      const std::uint32_t p = prev_[k];
      const std::uint32_t q = next_[k];
      // Past the cursor when the ring order wraps back to its first entry.
      const std::uint32_t after = q > k ? q : kNone;
      const Tip tip = evaluate(k);
      if (tip != Tip::Ear) {
        tip_[k] = tip;
        if (!from_queue) cursor = after;
        continue;
      }
      out.push_back({h_[p], h_[k], h_[q]});
      ++ears_;
      next_[p] = q;
      prev_[q] = p;
      removed_[k] = 1;
      if (grid_) grid_->remove(k);
      if (index_) index_->remove(k);
      --remaining;
      if (k == head_) head_ = q;
      if (!from_queue) cursor = after;
      if (remaining == 3) {
        const std::uint32_t b = next_[head_];
        out.push_back({h_[head_], h_[b], h_[next_[b]]});
        return out;
      }
      requeue(p, cursor);
      requeue(q, cursor);
      for (std::uint32_t node = blocked_head_[k]; node != kNone; node = blocked_links_[node].next) {
        const std::uint32_t j = blocked_links_[node].tip;
        if (!removed_[j] && tip_[j] == Tip::Blocked && blocker_[j] == k) requeue(j, cursor);
      }
    }
  }

  // The triangles run() cut as ears (all but the closing one and a finish).
  [[nodiscard]] std::size_t ears() const noexcept { return ears_; }

 private:
  enum class Tip : std::uint8_t { Unknown, Ear, Reflex, Blocked };

  // The scan found no ear: the remaining entries, in ring order from the
  // first, are finished when the whole ring bounds area.
  void finish_stalled(std::uint32_t remaining, std::vector<Triangle>& out) {
    if (!bounds_area(p_, plane_.n)) return;
    std::vector<std::uint32_t> labels;
    std::vector<Point3> points;
    labels.reserve(remaining);
    points.reserve(remaining);
    std::uint32_t i = head_;
    do {
      labels.push_back(h_[i]);
      points.push_back(p_[i]);
      i = next_[i];
    } while (i != head_);
    finish_ring(std::move(labels), std::move(points), plane_.n, bridged_, out);
  }

  struct BlockedLink {
    std::uint32_t tip;
    std::uint32_t next;
  };

  // Tips whose answer may have changed: only those the scan has passed.
  void requeue(std::uint32_t j, std::uint32_t cursor) {
    if (removed_[j] || queued_[j] || (cursor != kNone && j >= cursor)) return;
    queued_[j] = 1;
    queue_.push(j);
  }

  // The barycentric test of entry i against the corner's closed triangle.
  // Entries that are the corners, or the same vertex as one (the two ends of
  // a hole bridge are listed twice), are not tested.
  bool inside(const detail::Corner& c, std::uint32_t i) const {
    if (is_corner(c.p, c.k, c.q, i)) return false;
    return detail::corner_holds(c, p_[i]) || (bridged_ && on_cut_side(c, p_[i]));
  }
  bool inside(const detail::SideCorner& c, std::uint32_t i) const {
    return !is_corner(c.p, c.k, c.q, i) && detail::sides_hold(c, p_[i]);
  }
  bool is_corner(std::uint32_t p, std::uint32_t k, std::uint32_t q, std::uint32_t i) const {
    if (i == p || i == k || i == q) return true;
    const std::uint32_t h = h_[i];
    return h == h_[p] || h == h_[k] || h == h_[q];
  }

  // Whether tip k's triangle (corner c, of either test) is empty: the entry
  // that blocked it before its neighbour changed often still does; else
  // query(test) calls test(i) on the candidates until one returns true.
  template <class CornerTest, class Query>
  Tip answer(std::uint32_t k, const CornerTest& c, Query&& query) {
    const std::uint32_t old = blocker_[k];
    if (old != kNone && !removed_[old] && inside(c, old)) return Tip::Blocked;
    std::uint32_t found = kNone;
    // Inlined into each query's innermost loop: the grid calls it for the
    // three corners of every triangle, and a call there costs as much as
    // the test.
    auto test = [&](std::uint32_t i) __attribute__((always_inline)) {
      ++probes_;
      if (removed_[i] || !inside(c, i)) return false;
      found = i;
      return true;
    };
    query(test);
    return found == kNone ? Tip::Ear : block(k, found);
  }

  // Every entry left, in ring order from the first.
  template <class F>
  void scan(F& test) const {
    std::uint32_t i = head_;
    do {
      if (test(i)) return;
      i = next_[i];
    } while (i != head_);
  }

  // A sliver corner: the side test, answered by the run tree where the ring
  // has one (its bounds are exact for this test too), else by every entry.
  Tip evaluate_sliver(std::uint32_t k, const detail::SideCorner& c) {
    return answer(k, c, [&](auto& test) {
      if (!has_tree()) return scan(test);
      detail::RingIndex& index = tree();
      index.prepare_frame(p_, plane_.n);
      index.any_candidate(detail::side_bounds(c), test);
    });
  }

  // Records that entry `found` lies in tip k's triangle.
  Tip block(std::uint32_t k, std::uint32_t found) {
    blocker_[k] = found;
    blocked_links_.push_back({k, blocked_head_[found]});
    blocked_head_[found] = static_cast<std::uint32_t>(blocked_links_.size() - 1);
    return Tip::Blocked;
  }

  Tip evaluate(std::uint32_t k) {
    const std::uint32_t p = prev_[k];
    const std::uint32_t q = next_[k];
    const Point3 P = p_[p];
    const Point3 C = p_[k];
    const Point3 N = p_[q];
    if (!(detail::corner_turn(P, C, N, plane_.n) > 0.0)) return Tip::Reflex;
    const detail::Corner c = detail::make_corner(p, k, q, P, C, N);
    // As squared_sine(c), whose parts the grid's bounds use too.
    const Point3 x = cross(c.e, c.f);
    const double xx = dot(x, x);
    const double ee_ff = c.ee * c.ff;
    const double sine2 = xx / ee_ff;
    if ((slivers_ || bridged_) && sine2 < kStraightSine2) return Tip::Reflex;
    if (slivers_ && sine2 < kSliverSine2) {
      return evaluate_sliver(k, detail::make_side_corner(p, k, q, P, C, N, plane_.n));
    }
    return answer(k, c, [&](auto& test) { query(c, x, xx, ee_ff, sine2, test); });
  }

  // The candidates for a corner of the barycentric test: the grid, the run
  // tree or every entry (x = e x f, xx = x.x, ee_ff = ee ff, sine2 = xx / ee_ff).
  template <class F>
  void query(const detail::Corner& c, Point3 x, double xx, double ee_ff, double sine2, F& test) {
    const std::uint32_t p = c.p;
    const std::uint32_t k = c.k;
    const std::uint32_t q = c.q;
    const Point3 tilt = cross(plane_.n, x);
    // All of the plane, or the box of plane coordinates beyond which the
    // grid's margin shows no entry passes.
    Vec2 window_lo{-std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()};
    Vec2 window_hi{std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity()};
    const Vec2 a = grid_ ? uv_[p] : Vec2{};
    const Vec2 b = grid_ ? uv_[k] : Vec2{};
    const Vec2 d = grid_ ? uv_[q] : Vec2{};
    double margin = 0.0;
    // For a triangle the tree answers first: the entries the grid would test
    // for it, the tree's allowance of entry tests before the grid takes over
    // (zero when the grid cannot answer it).
    std::uint64_t grid_cost = 0;
    if (grid_ && ee_ff > kTinyProduct && sine2 >= kMinSine2 && dot(tilt, tilt) <= kMaxTilt2 * xx) {
      const double du = std::max({a.u, b.u, d.u}) - std::min({a.u, b.u, d.u});
      const double dv = std::max({a.v, b.v, d.v}) - std::min({a.v, b.v, d.v});
      // kMarginAngle / sine2, taken from xx and ee_ff with one division that
      // does not wait for sine2's (the reserve covers the rounding).
      margin = (kMarginAngle * ee_ff / xx + kMarginTilt) * (du + dv) + margin_floor_;
      const double cells = grid_->cells(du, dv, 0.5 * std::fabs(orient(a, b, d)), margin);
      // Few cells: the grid answers. A few hundred: the grid counts the
      // entries they hold; few per cell, and the grid answers, many (a crowded
      // part of the ring), and the tree answers first with that allowance. More: the
      // tree answers first (fans across the ring), with the cells as its
      // allowance, unless it has proved costly on this ring.
      bool direct = !has_tree() || cells <= kGridCellsDirect || grid_first_;
      if (!direct && cells <= kGridCells) {
        grid_cost = grid_->count_near(a, b, d, margin);
        direct = static_cast<double>(grid_cost) <= kGridEntriesPerCell * cells;
      } else if (!direct) {
        grid_cost = static_cast<std::uint64_t>(cells);
        direct = grid_is_cheaper(cells);
      }
      if (direct) {
        grid_->any_near(a, b, d, margin, test, {p, k, q});
        return;
      }
      window_lo = {std::min({a.u, b.u, d.u}) - margin, std::min({a.v, b.v, d.v}) - margin};
      window_hi = {std::max({a.u, b.u, d.u}) + margin, std::max({a.v, b.v, d.v}) + margin};
    }
    if (has_tree() && std::isfinite(c.w) && c.w != 0.0) {
      query_tree(c, window_lo, window_hi, margin, grid_cost, test);
    } else if (has_tree() && !std::isfinite(c.w)) {
      // w = 1 / 0 or NaN: every a and b is infinite or NaN, so no entry
      // passes (a + b <= 1 fails whenever both are >= 0).
    } else {
      scan(test);
    }
  }

  // The run tree's answer for a corner the grid did not take (a window of
  // plane coordinates when the grid could have, with its cost grid_cost).
  // Out of line: the grid's queries, far more common, then keep a small frame.
  template <class F>
  __attribute__((noinline)) void query_tree(const detail::Corner& c, Vec2 window_lo, Vec2 window_hi,
                                            double margin, std::uint64_t grid_cost, F& test) {
    const std::uint32_t p = c.p;
    const std::uint32_t k = c.k;
    const std::uint32_t q = c.q;
    const detail::RingIndex& index = tree();
    detail::AcceptBounds bounds;
    bounds.window_lo = window_lo;
    bounds.window_hi = window_hi;
    detail::accept_bounds(c, bounds);
    {
      if (std::isfinite(bounds.window_lo.u)) {
        // A long triangle the grid could have served: keep the tree's record,
        // and hand the triangle to the grid once the tree has tested as many
        // entries as the grid would. The tree's boxes are boxes of runs
        // along the ring; runs that go out and back (the rays of a star) have
        // wide boxes, and a ray tilted against the axes then meets the boxes
        // of thousands of its neighbours. Both answers are exact, so the
        // triangles do not depend on which one answers.
        std::uint64_t tested = 0;
        bool gave_up = false;
        index.any_candidate(bounds, [&](std::uint32_t i) {
          if (tested == grid_cost) {
            gave_up = true;
            return true;
          }
          ++tested;
          return test(i);
        });
        windowed_tested_ += tested;
        ++windowed_queries_;
        if (gave_up) grid_->any_near(uv_[p], uv_[k], uv_[q], margin, test, {p, k, q});
      } else {
        index.any_candidate(bounds, test);
      }
    }
  }

  [[nodiscard]] bool has_tree() const noexcept { return tree_applies_; }

  // The run tree, built now if this is its first query, without the entries
  // clipped so far: a ring whose triangles the grid answers alone (small ears
  // all round, as on a star of a thousand rays) never pays for it.
  detail::RingIndex& tree() {
    if (!index_) {
      index_.emplace(p_, uv_);
      for (std::uint32_t i = 0; i < m_; ++i) {
        if (removed_[i]) index_->remove(i);
      }
    }
    return *index_;
  }

  // Plane coordinates and the grid, when the ring allows the exact shortcut.
  // Returns the largest coordinate magnitude of the ring (NaN when a
  // coordinate is NaN), which also decides whether the run tree serves it.
  double prepare_grid() {
    CancelPoll poll(1u << 16);
    double largest = 0.0;
    bool nan = false;
    for (const Point3& q : p_) {
      poll.tick();
      largest = std::max({largest, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
      nan = nan || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z);
    }
    if (nan) return std::numeric_limits<double>::quiet_NaN();
    if (!(largest <= kHugeCoordinate)) return largest;
    const Point3 o = p_[0];
    uv_.resize(m_);
    double off_plane = 0.0;
    // The greatest squared distance from o: its root is the greatest distance.
    double extent2 = 0.0;
    for (std::uint32_t i = 0; i < m_; ++i) {
      poll.tick();
      const Point3 d = p_[i] - o;
      uv_[i] = {dot(d, plane_.u), dot(d, plane_.v)};
      off_plane = std::max(off_plane, std::fabs(dot(d, plane_.n)));
      extent2 = std::max(extent2, dot(d, d));
    }
    const double extent = std::sqrt(extent2);
    if (!(extent > 0.0) || !(off_plane <= kPlanarFraction * extent)) return largest;
    // Entries lie within off_plane of the plane through o on either side.
    margin_floor_ = kMarginPlane * 2.0 * off_plane + kMarginRound * extent;
    grid_.emplace(uv_);
    return largest;
  }

  // Labels (equal for entries that are the same vertex) and positions.
  const std::vector<std::uint32_t>& h_;
  const std::vector<Point3>& p_;
  const Plane plane_;
  const std::uint32_t m_;
  const bool bridged_;  // the ring lists a vertex twice (hole bridges)
  std::vector<std::uint32_t> prev_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint8_t> removed_;
  std::vector<std::uint8_t> queued_;
  std::vector<Tip> tip_;
  // The entry found in each blocked tip's triangle, and for each entry the
  // tips it blocked (a linked list through blocked_links_).
  std::vector<std::uint32_t> blocker_;
  std::vector<std::uint32_t> blocked_head_;
  std::vector<BlockedLink> blocked_links_;
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> queue_;
  // The ring's first remaining entry (the least position).
  std::uint32_t head_ = 0;
  std::vector<Vec2> uv_;
  double margin_floor_ = 0.0;
  std::optional<detail::PointGrid> grid_;
  bool tree_applies_ = false;  // the run tree serves this ring (built on first query)
  std::optional<detail::RingIndex> index_;
  bool grid_first_ = false;
  bool slivers_ = false;  // sliver corners take the side test (kSliverSine2)
  std::uint64_t windowed_tested_ = 0;
  std::uint64_t windowed_queries_ = 0;
  // Long rings take seconds: the loop polls the cancellation hook about every
  // 50 microseconds of work (no lock is held here).
  CancelPoll poll_{4096};
  std::uint64_t probes_ = 0;
  std::size_t ears_ = 0;

  // A long triangle goes to the tree, unless the tree has shown over enough
  // queries that it tests more entries per query than the grid would visit
  // cells for this one (runs whose boxes span the ring, as when points jump
  // between two radii). Both answers are exact.
  [[nodiscard]] bool grid_is_cheaper(double cells) const {
    if (windowed_queries_ < 64) return false;
    return kGridCellCost * cells * static_cast<double>(windowed_queries_) <
           static_cast<double>(windowed_tested_);
  }
};

// ---- holes --------------------------------------------------------------------
//
// Holes are joined in order of decreasing u (the hole's entry M of greatest u
// first), each by a bridge from M to a ring entry that M sees. Every hole still
// to come lies in u <= u(M), so a bridge towards +u crosses none of them.
//
// A face with few holes (or holes that touch) is joined by the ray rule, a scan
// of the ring built so far per hole (see BridgedRing::bridge_end). Past
// kScanWork the scans would cost the square of the holes, and a grid over the
// plane finds the bridge instead: R is the nearest entry further along u than
// M (cells in growing square rings about M) such that the segment M R meets no
// edge of the ring (touching counts) and M lies in the interior wedge of the
// copy of R it is joined to; past kBridgeCandidates refused entries the ray
// rule's scan answers.
//
// The grid's u and v are the plane's coordinates turned by a fixed odd angle.
// Faces drawn with rows of holes along the plane's axes would otherwise tie in
// u along whole rows; no entry of a hole's own row is then further along u,
// and the row's bridges all run to the outline, fanning out from its corners.
constexpr double kSweepCos = 0.8775825618903728;  // cos(0.5)
constexpr double kSweepSin = 0.479425538604203;   // sin(0.5)
// Entries whose bridge was refused before the grid gives up on a hole: a bridge
// to one of the nearest few is nearly always free, and the scan costs one pass
// over the ring.
constexpr std::size_t kBridgeCandidates = 64;
// Holes times ring entries up to which the ray rule's scans join every hole
// (a few milliseconds): faces with a few holes keep the bridges, and so the
// triangles, they always had; beyond it the grid joins them.
constexpr double kScanWork = 4e6;
// An entry whose distance from a side is below this fraction of the side's
// length counts as on it: the plane coordinates are turned and rounded, so
// entries exactly on one line in space come out a few units of rounding off.
constexpr double kSideNoise = 1e-9;

// One ring entry for the bridging: the vertex label, its position and plane
// coordinates.
struct Entry {
  std::uint32_t h;
  Point3 p;
  Vec2 uv;
};

double signed_area(const std::vector<Entry>& ring) {
  double s = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 a = ring[i].uv;
    const Vec2 b = ring[i + 1 == ring.size() ? 0 : i + 1].uv;
    s += a.u * b.v - b.u * a.v;
  }
  return 0.5 * s;
}

// q lies on the closed segment (a, b) (a, b, q on one line, q in its box).
bool on_segment(Vec2 a, Vec2 b, Vec2 q) {
  return orient(a, b, q) == 0.0 && q.u >= std::min(a.u, b.u) && q.u <= std::max(a.u, b.u) &&
         q.v >= std::min(a.v, b.v) && q.v <= std::max(a.v, b.v);
}

// The closed segments (a, b) and (c, d) share a point.
bool segments_touch(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const double s1 = orient(a, b, c);
  const double s2 = orient(a, b, d);
  const double s3 = orient(c, d, a);
  const double s4 = orient(c, d, b);
  if (((s1 > 0.0 && s2 < 0.0) || (s1 < 0.0 && s2 > 0.0)) &&
      ((s3 > 0.0 && s4 < 0.0) || (s3 < 0.0 && s4 > 0.0))) {
    return true;
  }
  return on_segment(a, b, c) || on_segment(a, b, d) || on_segment(c, d, a) || on_segment(c, d, b);
}

// The outer ring as a circular linked list into which holes are spliced, with
// a grid over the plane that lists the ring's entries and edges by cell.
class BridgedRing {
 public:
  // lo and hi bound the plane coordinates of every entry to come (outer ring
  // and holes); count is their number. Non-finite bounds leave the grid out.
  // An entry within kSideNoise of a bridge the ray rule chooses is taken as
  // lying on it.
  BridgedRing(std::vector<Entry> outer, Vec2 lo, Vec2 hi, std::size_t count) {
    copies_.reserve(count);
    make_grid(lo, hi, count);
    for (Entry& e : outer) push(std::move(e));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      next_[i] = i + 1 == entries_.size() ? 0 : i + 1;
      prev_[i] = i == 0 ? entries_.size() - 1 : i - 1;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) add_edge(i);
  }

  // Joins a clockwise hole whose entry 0 has the greatest u to a ring entry
  // it sees: ring ... X, M, hole..., M, X, ... Returns false (nothing
  // spliced) when none is found.
  bool splice(const std::vector<Entry>& hole) {
    if (splice_at_shared_vertex(hole)) return true;
    std::size_t x = grid_ ? near_bridge_end(hole) : kNoNode;
    if (x == kNoNode) x = bridge_end(hole[0].uv);
    if (x == kNoNode) return false;
    std::vector<Entry> walk(hole);
    walk.push_back(hole[0]);
    walk.push_back(entries_[x]);
    insert_after(x, walk);
    return true;
  }

  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

  // A hole that shares a vertex V with the ring built so far hangs from it:
  // ... P, V, hole after V ..., hole before V, V, N ... at the copy of V
  // whose interior wedge holds the hole's two sides there. A bridge from the
  // hole's top would leave V pinched twice, once on either side of the bridge,
  // and the wedges the ring sweeps about V would overlap (the ear loop then
  // cuts triangles across a hole). Returns false when the hole shares no
  // vertex, or no copy's wedge holds it.
  bool splice_at_shared_vertex(const std::vector<Entry>& hole) {
    const std::size_t k = hole.size();
    for (std::size_t i = 0; i < k; ++i) {
      const Vec2 before = hole[i == 0 ? k - 1 : i - 1].uv;
      const Vec2 after = hole[i + 1 == k ? 0 : i + 1].uv;
      for (std::size_t x = first_copy(hole[i].h); x != kNoNode; x = next_copy_[x]) {
        poll_.tick();
        if (!wedge_holds(x, before) || !wedge_holds(x, after)) continue;
        std::vector<Entry> walk;
        walk.reserve(k);
        for (std::size_t j = 1; j <= k; ++j) walk.push_back(hole[(i + j) % k]);
        insert_after(x, walk);
        return true;
      }
    }
    return false;
  }

  void emit(std::vector<std::uint32_t>& ring, std::vector<Point3>& points) const {
    std::size_t node = 0;
    do {
      ring.push_back(entries_[node].h);
      points.push_back(entries_[node].p);
      node = next_[node];
    } while (node != 0);
  }

 private:
  static constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);

  // The ring edge from node a to its successor, listed in every cell its box
  // meets; a splice retires the edge it opens.
  struct Edge {
    std::size_t a;
    std::size_t b;
    bool alive;
  };

  std::size_t push(Entry e) {
    const std::size_t node = entries_.size();
    const auto [it, added] = copies_.try_emplace(e.h, Copies{node, node});
    if (!added) {
      next_copy_[it->second.last] = node;
      it->second.last = node;
    }
    next_copy_.push_back(kNoNode);
    if (grid_) node_cells_[cell(e.uv)].push_back(static_cast<std::uint32_t>(node));
    entries_.push_back(std::move(e));
    next_.push_back(0);
    prev_.push_back(0);
    edge_from_.push_back(0);
    return node;
  }

  // Links the entries of walk, in order, between node x and its successor.
  void insert_after(std::size_t x, const std::vector<Entry>& walk) {
    const std::size_t after = next_[x];
    edges_[edge_from_[x]].alive = false;
    std::size_t last = x;
    for (const Entry& e : walk) {
      const std::size_t node = push(e);
      next_[last] = node;
      prev_[node] = last;
      add_edge(last);
      last = node;
    }
    next_[last] = after;
    prev_[after] = last;
    add_edge(last);
  }

  [[nodiscard]] std::size_t first_copy(std::uint32_t h) const {
    const auto it = copies_.find(h);
    return it == copies_.end() ? kNoNode : it->second.first;
  }

  void add_edge(std::size_t a) {
    const std::size_t b = next_[a];
    edge_from_[a] = edges_.size();
    edges_.push_back({a, b, true});
    seen_.push_back(0);
    if (!grid_) return;
    const Vec2 p = entries_[a].uv;
    const Vec2 q = entries_[b].uv;
    for_cells(p, q, [&](std::size_t c) {
      edge_cells_[c].push_back(static_cast<std::uint32_t>(edges_.size() - 1));
      return false;
    });
  }

  // About one entry per cell over the box (lo, hi).
  void make_grid(Vec2 lo, Vec2 hi, std::size_t count) {
    const double w = hi.u - lo.u;
    const double h = hi.v - lo.v;
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0.0 || h > 0.0)) return;
    const double n = static_cast<double>(std::max<std::size_t>(count, 1));
    const double side = w > 0.0 && h > 0.0 ? std::sqrt(w * h / n) : std::max(w, h) / n;
    auto cells_along = [&](double extent) {
      const double c = extent > 0.0 ? std::ceil(extent / side) : 1.0;
      return static_cast<std::size_t>(std::clamp(c, 1.0, n));
    };
    nu_ = cells_along(w);
    nv_ = cells_along(h);
    lo_ = lo;
    inv_u_ = w > 0.0 ? static_cast<double>(nu_) / w : 0.0;
    inv_v_ = h > 0.0 ? static_cast<double>(nv_) / h : 0.0;
    // Extents near the least double leave the ring to the scans.
    if (!(side > 0.0) || !std::isfinite(inv_u_) || !std::isfinite(inv_v_)) return;
    node_cells_.resize(nu_ * nv_);
    edge_cells_.resize(nu_ * nv_);
    grid_ = true;
  }

  // The cell along one axis; NaN (never met on finite rings) counts as 0.
  [[nodiscard]] static std::size_t step_of(double x, double lo, double inv, std::size_t count) {
    const double c = std::floor((x - lo) * inv);
    if (!(c > 0.0)) return 0;
    return c >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(c);
  }
  [[nodiscard]] std::size_t column(double u) const { return step_of(u, lo_.u, inv_u_, nu_); }
  [[nodiscard]] std::size_t row(double v) const { return step_of(v, lo_.v, inv_v_, nv_); }
  [[nodiscard]] std::size_t cell(Vec2 p) const { return row(p.v) * nu_ + column(p.u); }

  // Calls f on the cells the segment (p, q) passes through, and their
  // neighbours along each row, until f returns true: per row, the columns
  // between the segment's u where it enters and leaves the row, widened by a
  // cell for rounding. A long slanted edge so costs its length in cells, not
  // its box.
  template <class F>
  bool for_cells(Vec2 p, Vec2 q, F&& f) const {
    if (p.v > q.v) std::swap(p, q);
    const std::size_t c0 = column(std::min(p.u, q.u));
    const std::size_t c1 = column(std::max(p.u, q.u));
    const std::size_t r0 = row(p.v);
    const std::size_t r1 = row(q.v);
    const double slope = r0 == r1 ? 0.0 : (q.u - p.u) / (q.v - p.v);
    for (std::size_t r = r0; r <= r1; ++r) {
      std::size_t lo = c0;
      std::size_t hi = c1;
      if (r0 != r1) {
        const double v_in = std::max(p.v, lo_.v + static_cast<double>(r) / inv_v_);
        const double v_out = std::min(q.v, lo_.v + static_cast<double>(r + 1) / inv_v_);
        const double u_in = p.u + (v_in - p.v) * slope;
        const double u_out = p.u + (v_out - p.v) * slope;
        lo = std::max(c0, std::max<std::size_t>(column(std::min(u_in, u_out)), 1) - 1);
        hi = std::min(c1, column(std::max(u_in, u_out)) + 1);
      }
      for (std::size_t c = lo; c <= hi; ++c) {
        if (f(r * nu_ + c)) return true;
      }
    }
    return false;
  }

  // The copy of the entry r's vertex that M (vertex label from) may be joined
  // to, or kNoNode when the segment M R touches a ring edge (other than at its
  // ends) or no copy's interior wedge holds M.
  std::size_t visible_copy(Vec2 m, std::uint32_t from, std::size_t r) {
    const Vec2 R = entries_[r].uv;
    const std::uint32_t h = entries_[r].h;
    ++stamp_;
    const bool blocked = for_cells(m, R, [&](std::size_t c) {
      for (const std::uint32_t e : edge_cells_[c]) {
        if (!edges_[e].alive || seen_[e] == stamp_) continue;
        seen_[e] = stamp_;
        const Entry& a = entries_[edges_[e].a];
        const Entry& b = entries_[edges_[e].b];
        const bool at_a = a.h == h || a.h == from;
        const bool at_b = b.h == h || b.h == from;
        // An edge from M to R: the bridge would run along it.
        if (at_a && at_b) {
          if (a.h != b.h) return true;
          continue;
        }
        // An edge out of R, or out of M where the hole touches the ring there,
        // blocks only when its other end lies on M R.
        if (at_a || at_b) {
          if (on_segment(m, R, at_a ? b.uv : a.uv)) return true;
          continue;
        }
        if (segments_touch(m, R, a.uv, b.uv)) return true;
      }
      return false;
    });
    if (blocked) return kNoNode;
    for (std::size_t x = first_copy(h); x != kNoNode; x = next_copy_[x]) {
      if (wedge_holds(x, m)) return x;
    }
    return kNoNode;
  }

  // Whether the four tips a bridge from M to node x makes (x and M, each
  // listed twice) have no entry on or next to the side that clipping them
  // would cut: the ear loop's rounded test may accept such an ear across an
  // entry lying exactly on that side (rows of holes put corners there).
  bool clear_ears(const std::vector<Entry>& hole, std::size_t x) {
    const Entry& m = hole[0];
    const Entry& r = entries_[x];
    return clear_side(entries_[prev_[x]], m) && clear_side(r, hole[1]) &&
           clear_side(hole.back(), r) && clear_side(m, entries_[next_[x]]);
  }

  // No ring entry other than a and b (and their copies) lies within
  // kSideNoise of the segment (a, b), relative to its length.
  bool clear_side(const Entry& a, const Entry& b) {
    const double du = b.uv.u - a.uv.u;
    const double dv = b.uv.v - a.uv.v;
    const double reach = kSideNoise * (du * du + dv * dv);
    return !for_cells(a.uv, b.uv, [&](std::size_t c) {
      for (const std::uint32_t y : node_cells_[c]) {
        const Entry& q = entries_[y];
        if (q.h == a.h || q.h == b.h) continue;
        const double along = (q.uv.u - a.uv.u) * du + (q.uv.v - a.uv.v) * dv;
        if (!(along > 0.0) || !(along < du * du + dv * dv)) continue;
        if (std::fabs(orient(a.uv, b.uv, q.uv)) <= reach) return true;
      }
      return false;
    });
  }

  // The nearest entry further along u than M that M sees, by growing square
  // rings of cells about M, or kNoNode after kBridgeCandidates refusals.
  // The hole's own vertex, where holes share one, is no bridge end: the bridge
  // would have no length and its ears none.
  std::size_t near_bridge_end(const std::vector<Entry>& hole) {
    const Entry& top = hole[0];
    const Vec2 m = top.uv;
    const std::size_t ci = column(m.u);
    const std::size_t ri = row(m.v);
    const std::size_t reach = std::max(nu_, nv_);
    std::size_t refused = 0;
    std::vector<std::pair<double, std::size_t>> found;
    for (std::size_t k = 0; k <= reach; ++k) {
      found.clear();
      const std::size_t r0 = ri >= k ? ri - k : 0;
      const std::size_t r1 = std::min(nv_ - 1, ri + k);
      const std::size_t c0 = ci >= k ? ci - k : 0;
      const std::size_t c1 = std::min(nu_ - 1, ci + k);
      for (std::size_t r = r0; r <= r1; ++r) {
        const bool edge_row = r + k == ri || r == ri + k;
        // Inner rows visit only the ring's two end columns.
        const std::size_t step = edge_row || c1 == c0 ? 1 : c1 - c0;
        for (std::size_t c = c0; c <= c1; c += step) {
          if (!edge_row && c + k != ci && c != ci + k) continue;
          poll_.tick();
          for (const std::uint32_t x : node_cells_[r * nu_ + c]) {
            const Entry& e = entries_[x];
            if (!(e.uv.u > m.u) || e.h == top.h || first_copy(e.h) != x) continue;
            const double du = e.uv.u - m.u;
            const double dv = e.uv.v - m.v;
            found.push_back({du * du + dv * dv, x});
          }
        }
      }
      std::sort(found.begin(), found.end());
      for (const auto& [d, x] : found) {
        poll_.tick();
        const std::size_t copy = visible_copy(m, top.h, x);
        if (copy != kNoNode && clear_ears(hole, copy)) return copy;
        if (++refused == kBridgeCandidates) return kNoNode;
      }
    }
    return kNoNode;
  }

  // The ray rule, by a scan of the ring: a ray from M towards +u meets the
  // ring first at I on edge (A, B); the end of that edge further along u sees
  // M unless ring entries lie in the triangle (M, I, end), in which case the
  // one seen at the smallest angle from the ray (then the nearest) does. Of
  // the nodes listing that vertex, the one whose interior wedge holds M is
  // used.
  std::size_t bridge_end(Vec2 m) {
    poll_.tick(entries_.size());
    double best = std::numeric_limits<double>::infinity();
    std::size_t hit = kNoNode;
    bool at_vertex = false;
    for (std::size_t a = 0; a < entries_.size(); ++a) {
      const Vec2 A = entries_[a].uv;
      const Vec2 B = entries_[next_[a]].uv;
      if (A.v == B.v || m.v < std::min(A.v, B.v) || m.v > std::max(A.v, B.v)) continue;
      double x;
      std::size_t end;
      bool vertex = true;
      if (m.v == A.v) {
        x = A.u;
        end = a;
      } else if (m.v == B.v) {
        x = B.u;
        end = next_[a];
      } else {
        x = A.u + (m.v - A.v) * (B.u - A.u) / (B.v - A.v);
        end = A.u >= B.u ? a : next_[a];
        vertex = false;
      }
      if (!(x >= m.u)) continue;
      if (x < best || (x == best && vertex && !at_vertex)) {
        best = x;
        hit = end;
        at_vertex = vertex;
      }
    }
    if (hit == kNoNode) return kNoNode;
    if (!at_vertex) {
      const Vec2 i{best, m.v};
      const Vec2 e = entries_[hit].uv;
      const double reach = kSideNoise * ((e.u - m.u) * (e.u - m.u) + (e.v - m.v) * (e.v - m.v));
      double best_tan = std::numeric_limits<double>::infinity();
      double best_dist = best_tan;
      std::size_t seen = kNoNode;
      for (std::size_t r = 0; r < entries_.size(); ++r) {
        const Vec2 R = entries_[r].uv;
        if (!(R.u > m.u) || (R.u == e.u && R.v == e.v)) continue;
        const double s1 = orient(m, i, R);
        const double s2 = orient(i, e, R);
        double s3 = orient(e, m, R);
        // Corners of holes (touching or not) run along diagonals that the
        // plane's turned coordinates leave a few units of rounding off the
        // line: one on the side M e lies on the bridge, which must end there
        // (a bridge past it would cross the ring at that corner).
        if (std::fabs(s3) <= reach) s3 = 0.0;
        const bool in =
            (s1 >= 0.0 && s2 >= 0.0 && s3 >= 0.0) || (s1 <= 0.0 && s2 <= 0.0 && s3 <= 0.0);
        if (!in) continue;
        const double tan = std::fabs(R.v - m.v) / (R.u - m.u);
        const double dist = R.u - m.u;
        if (tan < best_tan || (tan == best_tan && dist < best_dist)) {
          best_tan = tan;
          best_dist = dist;
          seen = r;
        }
      }
      if (seen != kNoNode) hit = seen;
    }
    for (std::size_t x = first_copy(entries_[hit].h); x != kNoNode; x = next_copy_[x]) {
      if (wedge_holds(x, m)) return x;
    }
    return hit;
  }

  // M lies in the interior wedge of the counter-clockwise ring at node x.
  bool wedge_holds(std::size_t x, Vec2 m) const {
    const Vec2 a = entries_[prev_[x]].uv;
    const Vec2 b = entries_[x].uv;
    const Vec2 c = entries_[next_[x]].uv;
    const bool left_in = orient(a, b, m) >= 0.0;
    const bool left_out = orient(b, c, m) >= 0.0;
    return orient(a, b, c) >= 0.0 ? (left_in && left_out) : (left_in || left_out);
  }

  std::vector<Entry> entries_;
  std::vector<std::size_t> next_;
  std::vector<std::size_t> prev_;
  std::vector<std::size_t> edge_from_;  // the live edge leaving each node
  // The nodes listing each vertex, in node order: the first and last by label,
  // the next after each node.
  struct Copies {
    std::size_t first;
    std::size_t last;
  };
  std::unordered_map<std::uint32_t, Copies> copies_;
  std::vector<std::size_t> next_copy_;
  std::vector<Edge> edges_;
  std::vector<std::uint64_t> seen_;  // per edge: the last visibility test that met it
  std::uint64_t stamp_ = 0;
  bool grid_ = false;
  Vec2 lo_{};
  double inv_u_ = 0.0;
  double inv_v_ = 0.0;
  std::size_t nu_ = 1;
  std::size_t nv_ = 1;
  // Node and edge numbers by cell (a ring of 2^32 entries is refused later).
  std::vector<std::vector<std::uint32_t>> node_cells_;
  std::vector<std::vector<std::uint32_t>> edge_cells_;
  CancelPoll poll_{1u << 12};
};

// Whether two ring entries are one vertex (holes that touch each other or the
// outline) or a coordinate is not finite. Such rings are joined by the ray
// rule alone, on the plane's own axes; a hole that touches the ring built
// before it hangs from the vertex they share instead of taking a bridge.
bool touching_or_not_finite(const std::vector<std::vector<std::uint32_t>>& rings,
                            const std::vector<std::vector<Point3>>& positions) {
  std::vector<std::uint32_t> labels;
  for (std::size_t w = 0; w < rings.size(); ++w) {
    labels.insert(labels.end(), rings[w].begin(), rings[w].end());
    for (const Point3& q : positions[w]) {
      if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return true;
    }
  }
  std::sort(labels.begin(), labels.end());
  return std::adjacent_find(labels.begin(), labels.end()) != labels.end();
}

}  // namespace

void bridge_holes(const std::vector<std::vector<std::uint32_t>>& rings,
                  const std::vector<std::vector<Point3>>& positions, const Plane& plane,
                  std::vector<std::uint32_t>& ring, std::vector<Point3>& points) {
  const Point3 o = positions[0][0];
  std::size_t total = 0;
  for (const std::vector<std::uint32_t>& r : rings) total += r.size();
  const bool touching = touching_or_not_finite(rings, positions);
  const bool turned =
      static_cast<double>(rings.size() - 1) * static_cast<double>(total) > kScanWork && !touching;
  Vec2 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  Vec2 hi{-lo.u, -lo.v};
  std::size_t count = 0;
  auto entries_of = [&](std::size_t w) {
    std::vector<Entry> list;
    list.reserve(rings[w].size());
    CancelPoll poll(1u << 16);
    for (std::size_t i = 0; i < rings[w].size(); ++i) {
      poll.tick();
      const Point3 d = positions[w][i] - o;
      const double u = dot(d, plane.u);
      const double v = dot(d, plane.v);
      const Vec2 uv =
          turned ? Vec2{kSweepCos * u + kSweepSin * v, kSweepCos * v - kSweepSin * u} : Vec2{u, v};
      lo = {std::min(lo.u, uv.u), std::min(lo.v, uv.v)};
      hi = {std::max(hi.u, uv.u), std::max(hi.v, uv.v)};
      list.push_back({rings[w][i], positions[w][i], uv});
    }
    count += list.size();
    return list;
  };
  std::vector<Entry> outer = entries_of(0);
  if (signed_area(outer) < 0.0) std::reverse(outer.begin(), outer.end());
  struct Hole {
    std::vector<Entry> entries;
    double max_u;
    std::size_t order;  // stored position, which breaks ties
  };
  std::vector<Hole> holes;
  for (std::size_t w = 1; w < rings.size(); ++w) {
    if (rings[w].size() < 3) continue;
    std::vector<Entry> hole = entries_of(w);
    const double area = signed_area(hole);
    if (!(area != 0.0)) continue;
    if (area > 0.0) std::reverse(hole.begin(), hole.end());
    // The bridge leaves from the entry of greatest u (the first of equals).
    std::size_t top = 0;
    for (std::size_t i = 1; i < hole.size(); ++i) {
      if (hole[i].uv.u > hole[top].uv.u) top = i;
    }
    std::rotate(hole.begin(), hole.begin() + static_cast<std::ptrdiff_t>(top), hole.end());
    const double max_u = hole[0].uv.u;
    holes.push_back({std::move(hole), max_u, w});
  }
  // Holes further along +u first: the ray from a hole's top entry then meets
  // the ring built so far before any hole still to come.
  std::sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) {
    return a.max_u != b.max_u ? a.max_u > b.max_u : a.order < b.order;
  });
  // Without the grid the ray rule joins every hole.
  if (!turned) lo = {std::numeric_limits<double>::quiet_NaN(), 0.0};
  BridgedRing bridged(std::move(outer), lo, hi, count + 2 * holes.size());
  if (!touching) {
    for (const Hole& h : holes) bridged.splice(h.entries);
    bridged.emit(ring, points);
    return;
  }
  // Holes that touch splice as clusters: every hole that shares a vertex with
  // the outline, or with a hole just spliced, hangs from it at once. A cluster
  // so takes one bridge at most; two bridges into one cluster (or a bridge
  // into a cluster that touches the outline) would close a loop of ring about
  // the material between them, and the ring would cross itself at the touch.
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> holes_at;
  for (std::size_t i = 0; i < holes.size(); ++i) {
    for (const Entry& e : holes[i].entries) holes_at[e.h].push_back(i);
  }
  std::vector<char> spliced(holes.size(), 0);
  std::vector<std::size_t> work;
  CancelPoll poll(1u << 12);
  const auto hang_touching = [&](std::uint32_t h) {
    const auto it = holes_at.find(h);
    if (it == holes_at.end()) return;
    for (const std::size_t k : it->second) {
      poll.tick();
      if (spliced[k] || !bridged.splice_at_shared_vertex(holes[k].entries)) continue;
      spliced[k] = 1;
      work.push_back(k);
    }
  };
  const auto hang_cluster = [&]() {
    while (!work.empty()) {
      const std::size_t j = work.back();
      work.pop_back();
      for (const Entry& e : holes[j].entries) hang_touching(e.h);
    }
  };
  for (const std::uint32_t h : rings[0]) hang_touching(h);
  hang_cluster();
  for (std::size_t i = 0; i < holes.size(); ++i) {
    if (spliced[i]) continue;
    spliced[i] = 1;
    if (!bridged.splice(holes[i].entries)) continue;
    work.push_back(i);
    hang_cluster();
  }
  bridged.emit(ring, points);
}

std::vector<Triangle> clip_ears(const std::vector<std::uint32_t>& labels,
                                const std::vector<Point3>& points, const Plane& plane,
                                EmptinessTest test, bool cut_from_bridged, std::size_t* ears) {
  if (ears != nullptr) *ears = 0;
  const std::size_t m = labels.size();
  if (m < 3) return {};
  if (m == 3) return {{labels[0], labels[1], labels[2]}};
  if (m > kNone - 1)
    throw OverflowError("a ring of more than 4294967294 entries cannot be triangulated");
  EarLoop loop(labels, points, plane, test, cut_from_bridged);
  std::vector<Triangle> out = loop.run();
  if (ears != nullptr) *ears = loop.ears();
  return out;
}

namespace detail {

std::vector<Triangle> plain_clip_ears(std::vector<std::uint32_t> l, std::vector<Point3> p, Point3 n,
                                      bool cut_from_bridged) {
  std::vector<Triangle> out;
  if (l.size() < 3) return out;
  if (l.size() == 3) return {{l[0], l[1], l[2]}};
  const bool area = bounds_area(p, n);
  const bool slivers = l.size() >= kIndexMinimum;
  const bool bridged = cut_from_bridged || lists_a_vertex_twice(l);
  for (;;) {
    bool clipped = false;
    const std::size_t m = l.size();
    for (std::size_t k = 0; k < m && !clipped; ++k) {
      const std::size_t prev = (m - 1 + k) % m;
      const std::size_t next = k + 1 == m ? 0 : k + 1;
      if (!(corner_turn(p[prev], p[k], p[next], n) > 0.0)) continue;
      if (ear_holds_entry(l, p, prev, k, next, n, slivers, bridged)) continue;
      out.push_back({l[prev], l[k], l[next]});
      l.erase(l.begin() + static_cast<std::ptrdiff_t>(k));
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(k));
      if (l.size() == 3) {
        out.push_back({l[0], l[1], l[2]});
        return out;
      }
      clipped = true;
    }
    if (!clipped) {
      if (area) finish_ring(std::move(l), std::move(p), n, bridged, out);
      return out;
    }
  }
}

}  // namespace detail

}  // namespace quorvelid::Polygon
