// Pinch vertices: notation as in ring_cycles.h. sigma maps each ring position
// to the position whose departure an arrival there takes; it is the identity
// except at re-paired vertices, and the cycles are those of p -> next(sigma(p)).
#include "geometry/ring_cycles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <tuple>

#include "base/cancel.h"
#include "geometry/triangulate_index.h"

namespace quorvelid::Polygon {

namespace {

using detail::Vec2;

// One edge at a pinch vertex: its direction's angle, whether the ring leaves
// along it (else arrives), and the visit (ring position) it belongs to.
struct Side {
  double angle;
  bool departs;
  std::uint32_t visit;
};

// Counter-clockwise order; at one angle an arrival comes before a departure.
// A bridge walked both ways puts the arrival from its far end and the
// departure to it at one angle, and the sector between them (the bridge's
// cut) is no material.
bool before(const Side& a, const Side& b) {
  return std::tie(a.angle, a.departs, a.visit) < std::tie(b.angle, b.departs, b.visit);
}

// Twice the signed area of the positions at the cycle's ring positions.
double twice_area(const std::vector<std::uint32_t>& cycle, const std::vector<Vec2>& uv) {
  double s = 0.0;
  for (std::size_t i = 0; i < cycle.size(); ++i) {
    const Vec2 a = uv[cycle[i]];
    const Vec2 b = uv[cycle[i + 1 == cycle.size() ? 0 : i + 1]];
    s += a.u * b.v - b.u * a.v;
  }
  return s;
}

class PinchSplit {
 public:
  PinchSplit(const std::vector<std::uint32_t>& labels, const std::vector<Point3>& points,
             const Plane& plane)
      : labels_(labels), m_(static_cast<std::uint32_t>(labels.size())) {
    uv_.reserve(m_);
    const Point3 o = points[0];
    for (const Point3& p : points) {
      poll_.tick();
      const Point3 d = p - o;
      uv_.push_back({dot(d, plane.u), dot(d, plane.v)});
    }
  }

  std::vector<std::vector<std::uint32_t>> run() {
    std::vector<std::uint32_t> whole(m_);
    std::iota(whole.begin(), whole.end(), 0u);
    // A finite area means finite positions, and so angles that order.
    const double area = twice_area(whole, uv_);
    if (!std::isfinite(area) || area == 0.0) return {std::move(whole)};
    // Mirrored, a clockwise ring is counter-clockwise: its material on the left.
    if (area < 0.0) {
      for (Vec2& q : uv_) q.v = -q.v;
    }
    sigma_ = whole;
    if (!repair_visits()) return {std::move(whole)};
    std::vector<std::vector<std::uint32_t>> cycles = trace();
    for (const std::vector<std::uint32_t>& c : cycles) {
      if (c.size() < 3 || !(twice_area(c, uv_) > 0.0)) return {std::move(whole)};
    }
    return cycles;
  }

 private:
  [[nodiscard]] std::uint32_t next(std::uint32_t i) const { return i + 1 == m_ ? 0 : i + 1; }
  [[nodiscard]] std::uint32_t prev(std::uint32_t i) const { return i == 0 ? m_ - 1 : i - 1; }

  // Re-pairs every vertex the ring visits more than once; whether any pairing
  // changed.
  bool repair_visits() {
    std::vector<std::uint64_t> keys(m_);
    for (std::uint32_t i = 0; i < m_; ++i) keys[i] = (std::uint64_t{labels_[i]} << 32) | i;
    poll_.tick(m_);
    std::sort(keys.begin(), keys.end());
    bool changed = false;
    std::vector<std::uint32_t> visits;
    for (std::size_t a = 0; a < keys.size();) {
      std::size_t b = a + 1;
      while (b < keys.size() && keys[b] >> 32 == keys[a] >> 32) ++b;
      if (b - a > 1) {
        visits.clear();
        for (std::size_t j = a; j < b; ++j) visits.push_back(static_cast<std::uint32_t>(keys[j]));
        changed = repair(visits) || changed;
      }
      a = b;
    }
    return changed;
  }

  // Pairs each arrival at the visits' vertex with the departure next to it
  // clockwise, when arrivals and departures alternate about it.
  bool repair(const std::vector<std::uint32_t>& visits) {
    sides_.clear();
    for (const std::uint32_t i : visits) {
      poll_.tick();
      const Vec2 c = uv_[i];
      const Vec2 from = uv_[prev(i)];
      const Vec2 to = uv_[next(i)];
      if ((from.u == c.u && from.v == c.v) || (to.u == c.u && to.v == c.v)) return false;
      sides_.push_back({std::atan2(from.v - c.v, from.u - c.u), false, i});
      sides_.push_back({std::atan2(to.v - c.v, to.u - c.u), true, i});
    }
    std::sort(sides_.begin(), sides_.end(), before);
    const std::size_t n = sides_.size();
    for (std::size_t s = 0; s < n; ++s) {
      if (sides_[s].departs == sides_[(s + 1) % n].departs) return false;
    }
    bool changed = false;
    for (std::size_t s = sides_[0].departs ? 0 : 1; s < n; s += 2) {
      const Side& out = sides_[s];
      const Side& in = sides_[(s + 1) % n];
      sigma_[in.visit] = out.visit;
      changed = changed || in.visit != out.visit;
    }
    return changed;
  }

  std::vector<std::vector<std::uint32_t>> trace() {
    std::vector<std::vector<std::uint32_t>> cycles;
    std::vector<char> seen(m_, 0);
    for (std::uint32_t p = 0; p < m_; ++p) {
      if (seen[p]) continue;
      std::vector<std::uint32_t> cycle;
      std::uint32_t q = p;
      do {
        poll_.tick();
        seen[q] = 1;
        cycle.push_back(q);
        q = next(sigma_[q]);
      } while (q != p);
      cycles.push_back(std::move(cycle));
    }
    return cycles;
  }

  const std::vector<std::uint32_t>& labels_;
  std::uint32_t m_;
  std::vector<Vec2> uv_;
  std::vector<std::uint32_t> sigma_;
  std::vector<Side> sides_;
  CancelPoll poll_{1u << 14};
};

}  // namespace

std::vector<std::vector<std::uint32_t>> pinch_cycles(const std::vector<std::uint32_t>& labels,
                                                     const std::vector<Point3>& points,
                                                     const Plane& plane) {
  // Rings past 32-bit positions are refused by the ear loop itself.
  if (labels.size() >= std::numeric_limits<std::uint32_t>::max()) return {};
  if (labels.size() < 3) {
    std::vector<std::uint32_t> whole(labels.size());
    std::iota(whole.begin(), whole.end(), 0u);
    return {std::move(whole)};
  }
  return PinchSplit(labels, points, plane).run();
}

std::vector<Triangle> clip_cycles(const std::vector<std::uint32_t>& labels,
                                  const std::vector<Point3>& points, const Plane& plane) {
  const std::vector<std::vector<std::uint32_t>> cycles = pinch_cycles(labels, points, plane);
  if (cycles.size() <= 1) return clip_ears(labels, points, plane);
  std::vector<Triangle> out;
  std::vector<std::uint32_t> l;
  std::vector<Point3> p;
  for (const std::vector<std::uint32_t>& c : cycles) {
    l.clear();
    p.clear();
    for (const std::uint32_t i : c) {
      l.push_back(labels[i]);
      p.push_back(points[i]);
    }
    const std::vector<Triangle> t = clip_ears(l, p, plane, EmptinessTest::Indexed, true);
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

}  // namespace quorvelid::Polygon
