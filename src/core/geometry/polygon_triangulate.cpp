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

// Whether some entry of the ring (l, p) other than the corner's, and not the
// same vertex as one of them, lies in the closed triangle of the tip k.
bool holds_other_entry(const std::vector<std::uint32_t>& l, const std::vector<Point3>& p,
                       std::size_t prev, std::size_t k, std::size_t next) {
  const detail::Corner c =
      detail::make_corner(static_cast<std::uint32_t>(prev), static_cast<std::uint32_t>(k),
                          static_cast<std::uint32_t>(next), p[prev], p[k], p[next]);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i == prev || i == k || i == next) continue;
    if (l[i] == l[prev] || l[i] == l[k] || l[i] == l[next]) continue;
    if (detail::corner_holds(c, p[i])) return true;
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

// Finishes a ring (labels l, positions p in ring order, more than 3 entries)
// on which the ear rule found no ear. The rule never takes a straight tip and
// refuses a tip whose closed triangle holds another entry, so on the straight
// runs that remain once a face's area is cut away (a side carrying extra
// vertices, as the welded faces of Boolean results do) it stalls, and the
// triangles along those runs would be missing from a mesh. First the scan
// takes a tip that turns left or is straight (within kStraightSine) and whose
// triangle holds no other entry, clips it and goes on (from the first entry on
// a short remainder, from the entry before the tip on a long one); when that
// finds none, or spends kFinishBudget, the rest is cut as a fan from its first
// entry. Every clip removes one entry, so the ring gives its full count, and
// the triangles' edges cancel in pairs but for the ring's own: the mesh closes
// against the neighbouring faces whatever shape the remainder has.
void finish_ring(std::vector<std::uint32_t> l, std::vector<Point3> p, Point3 n,
                 std::vector<Triangle>& out) {
  CancelPoll poll(1u << 16);
  std::uint64_t budget = kFinishBudget;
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
      if (turn >= -reach && !holds_other_entry(l, p, prev, k, next)) tip = k;
    }
    if (tip == m) break;
    const std::size_t prev = (m - 1 + tip) % m;
    const std::size_t next = tip + 1 == m ? 0 : tip + 1;
    out.push_back({l[prev], l[tip], l[next]});
    l.erase(l.begin() + static_cast<std::ptrdiff_t>(tip));
    p.erase(p.begin() + static_cast<std::ptrdiff_t>(tip));
    start = l.size() <= kFinishScan || tip == 0 ? 0 : tip - 1;
  }
  for (std::size_t i = 1; i + 1 < l.size(); ++i) {
    poll.tick();
    out.push_back({l[0], l[i], l[i + 1]});
  }
}

// ---- the ear loop -------------------------------------------------------------

// Whether some other entry of the ring (l, p) lies in the tip k's triangle by
// the test the ear loop gives that corner: the side test for a sliver when
// the ring takes it (slivers), the barycentric test otherwise.
bool ear_holds_entry(const std::vector<std::uint32_t>& l, const std::vector<Point3>& p,
                     std::size_t prev, std::size_t k, std::size_t next, Point3 n, bool slivers) {
  if (!slivers ||
      !(squared_sine(detail::make_corner(0, 0, 0, p[prev], p[k], p[next])) < kSliverSine2)) {
    return holds_other_entry(l, p, prev, k, next);
  }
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
          const Plane& plane, EmptinessTest test)
      : h_(labels), p_(points), plane_(plane), m_(static_cast<std::uint32_t>(labels.size())) {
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
      prepare_grid();
      check_cancel();
      tree_applies_ = detail::RingIndex::applies(points);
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
    finish_ring(std::move(labels), std::move(points), plane_.n, out);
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
    return !is_corner(c.p, c.k, c.q, i) && detail::corner_holds(c, p_[i]);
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
    auto test = [&](std::uint32_t i) {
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
    bool answered = false;
    detail::AcceptBounds bounds;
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
      margin = (kMarginAngle / sine2 + kMarginTilt) * (du + dv) + margin_floor_;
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
        grid_->any_near(a, b, d, margin, test);
        answered = true;
      } else {
        bounds.window_lo = {std::min({a.u, b.u, d.u}) - margin, std::min({a.v, b.v, d.v}) - margin};
        bounds.window_hi = {std::max({a.u, b.u, d.u}) + margin, std::max({a.v, b.v, d.v}) + margin};
      }
    }
    if (answered) {
    } else if (has_tree() && std::isfinite(c.w) && c.w != 0.0) {
      const detail::RingIndex& index = tree();
      detail::accept_bounds(c, bounds);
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
        if (gave_up) grid_->any_near(a, b, d, margin, test);
      } else {
        index.any_candidate(bounds, test);
      }
    } else if (has_tree() && !std::isfinite(c.w)) {
      // w = 1 / 0 or NaN: every a and b is infinite or NaN, so no entry
      // passes (a + b <= 1 fails whenever both are >= 0).
    } else {
      scan(test);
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
  void prepare_grid() {
    CancelPoll poll(1u << 16);
    for (const Point3& q : p_) {
      poll.tick();
      if (!(std::fabs(q.x) <= kHugeCoordinate && std::fabs(q.y) <= kHugeCoordinate &&
            std::fabs(q.z) <= kHugeCoordinate)) {
        return;
      }
    }
    const Point3 o = p_[0];
    uv_.resize(m_);
    double off_plane = 0.0;
    double extent = 0.0;
    for (std::uint32_t i = 0; i < m_; ++i) {
      poll.tick();
      const Point3 d = p_[i] - o;
      uv_[i] = {dot(d, plane_.u), dot(d, plane_.v)};
      off_plane = std::max(off_plane, std::fabs(dot(d, plane_.n)));
      extent = std::max(extent, length(d));
    }
    if (!(extent > 0.0) || !(off_plane <= kPlanarFraction * extent)) return;
    // Entries lie within off_plane of the plane through o on either side.
    margin_floor_ = kMarginPlane * 2.0 * off_plane + kMarginRound * extent;
    grid_.emplace(uv_);
  }

  // Labels (equal for entries that are the same vertex) and positions.
  const std::vector<std::uint32_t>& h_;
  const std::vector<Point3>& p_;
  const Plane plane_;
  const std::uint32_t m_;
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

// The outer ring as a circular linked list into which holes are spliced.
class BridgedRing {
 public:
  explicit BridgedRing(std::vector<Entry> outer) {
    for (Entry& e : outer) push(std::move(e));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      next_[i] = i + 1 == entries_.size() ? 0 : i + 1;
      prev_[i] = i == 0 ? entries_.size() - 1 : i - 1;
    }
  }

  // Joins a clockwise hole whose entry 0 has the greatest u to a visible ring
  // entry: ring ... X, M, hole..., M, X, ... Returns false (nothing spliced)
  // when no ring edge lies towards +u of M.
  bool splice(const std::vector<Entry>& hole) {
    const std::size_t x = bridge_end(hole[0].uv);
    if (x == kNoNode) return false;
    const std::size_t after = next_[x];
    std::size_t last = x;
    auto link = [&](const Entry& e) {
      const std::size_t node = push(e);
      next_[last] = node;
      prev_[node] = last;
      last = node;
    };
    for (const Entry& e : hole) link(e);
    link(hole[0]);
    link(entries_[x]);
    next_[last] = after;
    prev_[after] = last;
    return true;
  }

  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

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

  std::size_t push(Entry e) {
    entries_.push_back(std::move(e));
    next_.push_back(0);
    prev_.push_back(0);
    return entries_.size() - 1;
  }

  // The ring node that M is joined to. A ray from M towards +u meets the ring
  // first at I on edge (A, B); the end of that edge further along u sees M
  // unless ring entries lie in the triangle (M, I, end), in which case the one
  // seen at the smallest angle from the ray (then the nearest) does. Of the
  // nodes listing that vertex, the one whose interior wedge holds M is used.
  std::size_t bridge_end(Vec2 m) const {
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
      double best_tan = std::numeric_limits<double>::infinity();
      double best_dist = best_tan;
      std::size_t seen = kNoNode;
      for (std::size_t r = 0; r < entries_.size(); ++r) {
        const Vec2 R = entries_[r].uv;
        if (!(R.u > m.u) || (R.u == e.u && R.v == e.v)) continue;
        const double s1 = orient(m, i, R);
        const double s2 = orient(i, e, R);
        const double s3 = orient(e, m, R);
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
    const std::uint32_t v = entries_[hit].h;
    for (std::size_t x = 0; x < entries_.size(); ++x) {
      if (entries_[x].h == v && wedge_holds(x, m)) return x;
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
};

}  // namespace

void bridge_holes(const std::vector<std::vector<std::uint32_t>>& rings,
                  const std::vector<std::vector<Point3>>& positions, const Plane& plane,
                  std::vector<std::uint32_t>& ring, std::vector<Point3>& points) {
  const Point3 o = positions[0][0];
  auto entries_of = [&](std::size_t w) {
    std::vector<Entry> list;
    list.reserve(rings[w].size());
    CancelPoll poll(1u << 16);
    for (std::size_t i = 0; i < rings[w].size(); ++i) {
      poll.tick();
      const Point3 d = positions[w][i] - o;
      list.push_back({rings[w][i], positions[w][i], {dot(d, plane.u), dot(d, plane.v)}});
    }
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
  BridgedRing bridged(std::move(outer));
  // Each splice scans the ring built so far: many holes cost their square.
  CancelPoll poll(1u << 16);
  for (const Hole& h : holes) {
    poll.tick(bridged.size());
    bridged.splice(h.entries);
  }
  bridged.emit(ring, points);
}

std::vector<Triangle> clip_ears(const std::vector<std::uint32_t>& labels,
                                const std::vector<Point3>& points, const Plane& plane,
                                EmptinessTest test) {
  const std::size_t m = labels.size();
  if (m < 3) return {};
  if (m == 3) return {{labels[0], labels[1], labels[2]}};
  if (m > kNone - 1)
    throw OverflowError("a ring of more than 4294967294 entries cannot be triangulated");
  return EarLoop(labels, points, plane, test).run();
}

namespace detail {

std::vector<Triangle> plain_clip_ears(std::vector<std::uint32_t> l, std::vector<Point3> p,
                                      Point3 n) {
  std::vector<Triangle> out;
  if (l.size() < 3) return out;
  if (l.size() == 3) return {{l[0], l[1], l[2]}};
  const bool area = bounds_area(p, n);
  const bool slivers = l.size() >= kIndexMinimum;
  for (;;) {
    bool clipped = false;
    const std::size_t m = l.size();
    for (std::size_t k = 0; k < m && !clipped; ++k) {
      const std::size_t prev = (m - 1 + k) % m;
      const std::size_t next = k + 1 == m ? 0 : k + 1;
      if (!(corner_turn(p[prev], p[k], p[next], n) > 0.0)) continue;
      if (ear_holds_entry(l, p, prev, k, next, n, slivers)) continue;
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
      if (area) finish_ring(std::move(l), std::move(p), n, out);
      return out;
    }
  }
}

}  // namespace detail

}  // namespace quorvelid::Polygon
