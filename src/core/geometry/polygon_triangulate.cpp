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
// noise, so its answers near the triangle are noise too (a squashed shape would
// get triangles turned over), and the run tree, bounding that noise, would
// visit nearly every run of a ring a millionth as thick as it is long. The
// side test decides by the points; the tree answers it from the few runs near
// the triangle, within a window of plane coordinates that bounds how far the
// sides' rounding reaches past the corners (each side line alone would let
// through the boxes of a row of teeth beside a fan along the comb's base).
//
// When a scan finds no ear on a ring that bounds area, the remainder (in ring
// order from its first entry) is finished by finish_ring, the same for the
// plain loop; a ring the ear rule cuts completely never reaches it.
//
// The phases, one file each:
//   hole_bridges.cpp   bridge_holes: the holes joined into the outer ring
//   ring_cycles.cpp    clip_cycles: a ring pinched at shared corners cut into
//                      the cycles that each bound one piece of material
//   this file          the ear loop (clip_ears)
//   stalled_ring.cpp   finish_ring: a ring the ear rule leaves uncut finished
//   unfold.cpp         triangles the rounded loop wound against the face
//                      turned back by flipping a diagonal
//   ring_contacts.cpp  a holed face those leave untiled (holes that touch the
//                      outline or each other by position) made to meet at
//                      shared vertices and triangulated again
// and ring_rules.h, the rules the ear loop, the finish and the plain loop of
// the tests (tests/core/geometry/plain_ear_loop.h) share.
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
#include "base/tolerances.h"
#include "geometry/ring_rules.h"
#include "geometry/stalled_ring.h"
#include "geometry/triangulate_index.h"

namespace quorvelid::Polygon {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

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
using tol::kMinSine2;
constexpr double kMaxTilt2 = 1e-6;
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

// The rules shared with the finish and the plain loop of the tests.
using detail::bounds_area;
using detail::kIndexMinimum;
using detail::kSliverSine2;
using detail::kStraightSine2;
using detail::lists_a_vertex_twice;
using detail::on_cut_side;
using detail::orient;
using detail::Vec2;

// ---- the ear loop -------------------------------------------------------------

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
    detail::finish_ring(std::move(labels), std::move(points), plane_.n, bridged_, out);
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
  // Out of line: most rings have few slivers, and evaluate stays small enough
  // to be inlined into the loop.
  __attribute__((noinline)) Tip evaluate_sliver(std::uint32_t k, const detail::SideCorner& c) {
    return answer(k, c, [&](auto& test) {
      if (!has_tree()) return scan(test);
      detail::RingIndex& index = tree();
      index.prepare_frame(p_, plane_.n);
      detail::SideBounds bounds = detail::side_bounds(c);
      if (grid_)
        detail::side_window(c, uv_[c.p], uv_[c.k], uv_[c.q], extent1_, margin_floor_, bounds);
      index.any_candidate(bounds, test);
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
    // As detail::squared_sine(c), whose parts the grid's bounds use too.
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
    Point3 lo = o;
    Point3 hi = o;
    double off_plane = 0.0;
    // The greatest squared distance from o: its root is the greatest distance.
    double extent2 = 0.0;
    for (std::uint32_t i = 0; i < m_; ++i) {
      poll.tick();
      const Point3 d = p_[i] - o;
      uv_[i] = {dot(d, plane_.u), dot(d, plane_.v)};
      off_plane = std::max(off_plane, std::fabs(dot(d, plane_.n)));
      extent2 = std::max(extent2, dot(d, d));
      lo = {std::min(lo.x, p_[i].x), std::min(lo.y, p_[i].y), std::min(lo.z, p_[i].z)};
      hi = {std::max(hi.x, p_[i].x), std::max(hi.y, p_[i].y), std::max(hi.z, p_[i].z)};
    }
    extent1_ = (hi.x - lo.x) + (hi.y - lo.y) + (hi.z - lo.z);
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
  // The sum of the sides of the ring's box: |x - y|_1 for any two entries is
  // at most this.
  double extent1_ = 0.0;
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

}  // namespace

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

}  // namespace quorvelid::Polygon
