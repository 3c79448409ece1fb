// Rings that touch by position (ring_contacts.h).
#include "geometry/ring_contacts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/tolerances.h"
#include "geometry/ring_rules.h"

namespace quorvelid::Polygon {

namespace {

using detail::orient;
using detail::Vec2;

constexpr std::uint32_t kUnseen = 0xFFFFFFFFu;

// Twice the ring's signed area about n (cross products taken from its first
// entry, so far coordinates do not round the small ones away).
double twice_area(const std::vector<Point3>& ring, Point3 n) {
  if (ring.size() < 3) return 0.0;
  const Point3 o = ring[0];
  double s = 0.0;
  for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
    s += dot(n, cross(ring[i] - o, ring[i + 1] - o));
  }
  return s;
}

// One labelled entry for the contact search: label, position, plane
// coordinates.
struct Spot {
  std::uint32_t label;
  Point3 p;
  Vec2 uv;
};

// The rings, outer counter-clockwise about n and holes clockwise (material
// on the left of every ring), with every two that share an edge (one steps
// a, b where the other steps b, a) merged into one: the ring round both, the
// shared edge left out. A hole so merged into the outer ring makes part of
// it; two holes, one hole. Merged rings keep their spikes (chains of shared
// edges) for drop_spikes.
void merge_shared_edges(std::vector<std::vector<std::uint32_t>>& rings,
                        std::vector<std::vector<Point3>>& positions, const Plane& plane) {
  CancelPoll poll;
  for (std::size_t w = 0; w < rings.size(); ++w) {
    const double a = twice_area(positions[w], plane.n);
    if (w == 0 ? a < 0.0 : a > 0.0) {
      std::reverse(rings[w].begin(), rings[w].end());
      std::reverse(positions[w].begin(), positions[w].end());
    }
  }
  std::vector<char> gone(rings.size(), 0);
  for (bool merged = true; merged;) {
    merged = false;
    // The ring and position of every directed edge of a ring of area.
    std::unordered_map<std::uint64_t, std::pair<std::size_t, std::size_t>> edge_at;
    for (std::size_t w = 0; w < rings.size(); ++w) {
      const std::size_t m = rings[w].size();
      if (gone[w] || m < 3) continue;
      for (std::size_t i = 0; i < m; ++i) {
        poll.tick();
        edge_at.try_emplace(step_key(rings[w][i], rings[w][(i + 1) % m]), w, i);
      }
    }
    for (std::size_t r = 0; r < rings.size() && !merged; ++r) {
      const std::size_t m = rings[r].size();
      if (gone[r] || m < 3) continue;
      for (std::size_t i = 0; i < m; ++i) {
        poll.tick();
        const auto it = edge_at.find(step_key(rings[r][(i + 1) % m], rings[r][i]));
        if (it == edge_at.end() || it->second.first == r) continue;
        const auto [s, j] = it->second;
        // r steps a (at i), b; s steps b (at j), a: r up to a, s after a
        // round to b, r after b.
        const std::size_t k = rings[s].size();
        std::vector<std::uint32_t> labels;
        std::vector<Point3> points;
        for (std::size_t x = 0; x <= i; ++x) {
          labels.push_back(rings[r][x]);
          points.push_back(positions[r][x]);
        }
        for (std::size_t x = 2; x <= k; ++x) {
          labels.push_back(rings[s][(j + x) % k]);
          points.push_back(positions[s][(j + x) % k]);
        }
        for (std::size_t x = i + 2; x < m; ++x) {
          labels.push_back(rings[r][x]);
          points.push_back(positions[r][x]);
        }
        // The outer ring stays first.
        const std::size_t keep = std::min(r, s);
        gone[std::max(r, s)] = 1;
        rings[keep] = std::move(labels);
        positions[keep] = std::move(points);
        drop_spikes(rings[keep], positions[keep]);
        merged = true;
        break;
      }
    }
  }
  std::size_t kept = 0;
  for (std::size_t w = 0; w < rings.size(); ++w) {
    if (gone[w]) continue;
    if (kept != w) {
      rings[kept] = std::move(rings[w]);
      positions[kept] = std::move(positions[w]);
    }
    ++kept;
  }
  rings.resize(kept);
  positions.resize(kept);
}

}  // namespace

double material_area(const std::vector<std::vector<Point3>>& positions, Point3 n) {
  if (positions.empty()) return 0.0;
  double area = 0.5 * std::fabs(twice_area(positions[0], n));
  for (std::size_t w = 1; w < positions.size(); ++w) {
    area -= 0.5 * std::fabs(twice_area(positions[w], n));
  }
  return area;
}

bool tiles_face(const std::vector<Triangle>& tris, const std::vector<Point3>& at, Point3 n,
                double area) {
  CancelPoll poll;
  double sum = 0.0;
  for (const Triangle& t : tris) {
    poll.tick();
    const Point3 a = at[t[0]];
    sum += std::fabs(dot(n, cross(at[t[1]] - a, at[t[2]] - a)));
  }
  return std::fabs(0.5 * sum - area) <= tol::kTilingShare * std::fabs(area);
}

void join_contacts(std::vector<std::vector<std::uint32_t>>& rings,
                   std::vector<std::vector<Point3>>& positions, const Plane& plane) {
  CancelPoll poll;
  // Every label once, with its position.
  std::uint32_t count = 0;
  for (const std::vector<std::uint32_t>& r : rings) {
    for (const std::uint32_t h : r) count = std::max(count, h + 1);
  }
  std::vector<std::uint32_t> slot(count, kUnseen);
  std::vector<Spot> spots;
  const Point3 o = positions[0][0];
  for (std::size_t w = 0; w < rings.size(); ++w) {
    for (std::size_t i = 0; i < rings[w].size(); ++i) {
      poll.tick();
      const std::uint32_t h = rings[w][i];
      if (slot[h] != kUnseen) continue;
      slot[h] = static_cast<std::uint32_t>(spots.size());
      const Point3 d = positions[w][i] - o;
      spots.push_back({h, positions[w][i], {dot(d, plane.u), dot(d, plane.v)}});
    }
  }
  // Entries at one position take the least label there.
  std::vector<std::uint32_t> order(spots.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto at = [&](std::uint32_t i) {
    const Point3& p = spots[i].p;
    return std::make_tuple(p.x, p.y, p.z, spots[i].label);
  };
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return at(a) < at(b); });
  std::vector<std::uint32_t> weld(count, kUnseen);
  for (std::size_t i = 0; i < order.size(); ++i) {
    poll.tick();
    const Spot& s = spots[order[i]];
    const bool same = i > 0 && spots[order[i - 1]].p.x == s.p.x &&
                      spots[order[i - 1]].p.y == s.p.y && spots[order[i - 1]].p.z == s.p.z;
    weld[s.label] = same ? weld[spots[order[i - 1]].label] : s.label;
  }
  // The distinct positions by u, for the entries on an edge.
  std::vector<std::uint32_t> by_u;
  for (const Spot& s : spots) {
    if (weld[s.label] == s.label) by_u.push_back(slot[s.label]);
  }
  std::sort(by_u.begin(), by_u.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::tie(spots[a].uv.u, spots[a].label) < std::tie(spots[b].uv.u, spots[b].label);
  });
  std::vector<std::pair<double, std::uint32_t>> between;
  for (std::size_t w = 0; w < rings.size(); ++w) {
    std::vector<std::uint32_t> labels;
    std::vector<Point3> points;
    const std::size_t m = rings[w].size();
    for (std::size_t i = 0; i < m; ++i) {
      const Spot& a = spots[slot[weld[rings[w][i]]]];
      const Spot& b = spots[slot[weld[rings[w][(i + 1) % m]]]];
      labels.push_back(a.label);
      points.push_back(a.p);
      if (a.label == b.label) continue;
      const double du = b.uv.u - a.uv.u;
      const double dv = b.uv.v - a.uv.v;
      const double length2 = du * du + dv * dv;
      const double reach = tol::kContactShare * std::sqrt(length2);
      const double lo = std::min(a.uv.u, b.uv.u) - reach;
      const double hi = std::max(a.uv.u, b.uv.u) + reach;
      auto it = std::lower_bound(by_u.begin(), by_u.end(), lo,
                                 [&](std::uint32_t s, double u) { return spots[s].uv.u < u; });
      between.clear();
      for (; it != by_u.end() && spots[*it].uv.u <= hi; ++it) {
        poll.tick();
        const Spot& q = spots[*it];
        if (q.label == a.label || q.label == b.label) continue;
        const double along = (q.uv.u - a.uv.u) * du + (q.uv.v - a.uv.v) * dv;
        if (!(along > 0.0) || !(along < length2)) continue;
        if (!(std::fabs(orient(a.uv, b.uv, q.uv)) <= tol::kContactShare * length2)) continue;
        between.push_back({along, q.label});
      }
      std::sort(between.begin(), between.end());
      for (const auto& [along, h] : between) {
        labels.push_back(h);
        points.push_back(spots[slot[h]].p);
      }
    }
    // A label twice in a row (entries welded, or inserted at both ends) once.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (kept > 0 && labels[kept - 1] == labels[i]) continue;
      labels[kept] = labels[i];
      points[kept] = points[i];
      ++kept;
    }
    while (kept > 1 && labels[kept - 1] == labels[0]) --kept;
    labels.resize(kept);
    points.resize(kept);
    rings[w] = std::move(labels);
    positions[w] = std::move(points);
  }
  merge_shared_edges(rings, positions, plane);
}

void drop_spikes(std::vector<std::uint32_t>& ring, std::vector<Point3>& points) {
  CancelPoll poll;
  std::vector<std::uint32_t> labels;
  std::vector<Point3> kept;
  labels.reserve(ring.size());
  kept.reserve(ring.size());
  const auto push = [&](std::uint32_t h, Point3 p) {
    // a, b then a: b and the second a go; a then a: the second goes.
    if (!labels.empty() && labels.back() == h) return;
    if (labels.size() >= 2 && labels[labels.size() - 2] == h) {
      labels.pop_back();
      kept.pop_back();
      return;
    }
    labels.push_back(h);
    kept.push_back(p);
  };
  for (std::size_t i = 0; i < ring.size(); ++i) {
    poll.tick();
    push(ring[i], points[i]);
  }
  // Spikes across the ring's seam: its last entries against its first.
  std::size_t first = 0;
  for (bool changed = true; changed && labels.size() - first > 3;) {
    poll.tick();
    changed = false;
    const std::size_t n = labels.size();
    if (labels[n - 1] == labels[first]) {
      labels.pop_back();
      kept.pop_back();
      changed = true;
    } else if (labels[n - 2] == labels[first]) {
      labels.pop_back();
      kept.pop_back();
      changed = true;
    } else if (labels[n - 1] == labels[first + 1]) {
      ++first;
      changed = true;
    }
  }
  ring.assign(labels.begin() + static_cast<std::ptrdiff_t>(first), labels.end());
  points.assign(kept.begin() + static_cast<std::ptrdiff_t>(first), kept.end());
}

}  // namespace quorvelid::Polygon
