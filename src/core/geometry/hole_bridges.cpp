// Bridging holes into the outer ring (bridge_holes of polygon_triangulate.h).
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
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "geometry/polygon_triangulate.h"
#include "geometry/ring_rules.h"
#include "geometry/triangulate_index.h"

namespace quorvelid::Polygon {

namespace {

using detail::orient;
using detail::Vec2;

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
// (a few milliseconds): below it every face is joined by the one rule, so its
// bridges (and triangles) do not depend on the grid; beyond it the grid joins
// them.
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

}  // namespace quorvelid::Polygon
