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
// it; two holes, one hole. The rings are linked lists of their entries: a
// merge relinks two entries and retires the two that ended the shared edge,
// and a union-find over the rings keeps which ring each entry now belongs to.
// A chain of shared edges leaves a spike for drop_spikes.
void merge_shared_edges(std::vector<std::vector<std::uint32_t>>& rings,
                        std::vector<std::vector<Point3>>& positions, const Plane& plane) {
  CancelPoll poll;
  std::vector<std::uint32_t> label;
  std::vector<Point3> point;
  std::vector<std::size_t> next;
  std::vector<std::size_t> ring_of;
  for (std::size_t w = 0; w < rings.size(); ++w) {
    const double a = twice_area(positions[w], plane.n);
    const bool reverse = w == 0 ? a < 0.0 : a > 0.0;
    const std::size_t first = label.size();
    const std::size_t m = rings[w].size();
    for (std::size_t i = 0; i < m; ++i) {
      poll.tick();
      const std::size_t k = reverse ? m - 1 - i : i;
      label.push_back(rings[w][k]);
      point.push_back(positions[w][k]);
      next.push_back(i + 1 == m ? first : first + i + 1);
      ring_of.push_back(w);
    }
  }
  std::vector<std::size_t> parent(rings.size());
  for (std::size_t w = 0; w < parent.size(); ++w) parent[w] = w;
  const auto root = [&](std::size_t w) {
    while (parent[w] != w) w = parent[w] = parent[parent[w]];
    return w;
  };
  // The entry each directed edge leaves from (rings of area only).
  std::unordered_map<std::uint64_t, std::size_t> edge_at;
  for (std::size_t x = 0; x < label.size(); ++x) {
    poll.tick();
    if (rings[ring_of[x]].size() >= 3) edge_at.try_emplace(step_key(label[x], label[next[x]]), x);
  }
  std::vector<char> retired(label.size(), 0);
  for (std::size_t x = 0; x < label.size(); ++x) {
    poll.tick();
    if (retired[x] || rings[ring_of[x]].size() < 3) continue;
    const std::size_t x1 = next[x];
    const auto it = edge_at.find(step_key(label[x1], label[x]));
    if (it == edge_at.end() || retired[it->second]) continue;
    const std::size_t y = it->second;
    const std::size_t y1 = next[y];
    const std::size_t rx = root(ring_of[x]);
    const std::size_t ry = root(ring_of[y]);
    if (rx == ry) continue;
    // x steps a, b (to x1); y steps b, a (to y1): x goes on where y1 went,
    // y where x1 went, and x1, y1 retire with the shared edge.
    edge_at.erase(it);
    if (const auto own = edge_at.find(step_key(label[x], label[x1]));
        own != edge_at.end() && own->second == x) {
      edge_at.erase(own);
    }
    next[x] = next[y1];
    next[y] = next[x1];
    retired[x1] = 1;
    retired[y1] = 1;
    edge_at[step_key(label[x], label[next[x]])] = x;
    edge_at[step_key(label[y], label[next[y]])] = y;
    parent[std::max(rx, ry)] = std::min(rx, ry);
  }
  // One ring per class, in order of its least ring (the outer ring first).
  std::vector<std::size_t> start(rings.size(), label.size());
  for (std::size_t x = 0; x < label.size(); ++x) {
    const std::size_t r = root(ring_of[x]);
    if (!retired[x] && start[r] == label.size()) start[r] = x;
  }
  std::vector<std::vector<std::uint32_t>> out_rings;
  std::vector<std::vector<Point3>> out_positions;
  for (std::size_t w = 0; w < rings.size(); ++w) {
    if (root(w) != w) continue;
    out_rings.emplace_back();
    out_positions.emplace_back();
    if (start[w] == label.size()) continue;
    std::size_t x = start[w];
    do {
      poll.tick();
      out_rings.back().push_back(label[x]);
      out_positions.back().push_back(point[x]);
      x = next[x];
    } while (x != start[w]);
    drop_spikes(out_rings.back(), out_positions.back());
  }
  rings = std::move(out_rings);
  positions = std::move(out_positions);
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
  // The distinct positions by u, for the entries near an edge.
  std::vector<std::uint32_t> by_u;
  const auto sort_by_u = [&]() {
    by_u.clear();
    for (const Spot& s : spots) {
      if (weld[s.label] == s.label) by_u.push_back(slot[s.label]);
    }
    std::sort(by_u.begin(), by_u.end(), [&](std::uint32_t a, std::uint32_t b) {
      return std::tie(spots[a].uv.u, spots[a].label) < std::tie(spots[b].uv.u, spots[b].label);
    });
  };
  // Calls f(q, along) for every other distinct position q within kContactShare
  // of the edge (a, b)'s length of its line, inside the edge's range of u;
  // along is (q - a).(b - a), length2 the edge's squared length.
  const auto near_edge = [&](const Spot& a, const Spot& b, double length2, auto&& f) {
    const double du = b.uv.u - a.uv.u;
    const double dv = b.uv.v - a.uv.v;
    const double reach = tol::kContactShare * std::sqrt(length2);
    const double lo = std::min(a.uv.u, b.uv.u) - reach;
    const double hi = std::max(a.uv.u, b.uv.u) + reach;
    auto it = std::lower_bound(by_u.begin(), by_u.end(), lo,
                               [&](std::uint32_t s, double u) { return spots[s].uv.u < u; });
    for (; it != by_u.end() && spots[*it].uv.u <= hi; ++it) {
      poll.tick();
      const Spot& q = spots[*it];
      if (q.label == a.label || q.label == b.label) continue;
      if (!(std::fabs(orient(a.uv, b.uv, q.uv)) <= tol::kContactShare * length2)) continue;
      f(q, (q.uv.u - a.uv.u) * du + (q.uv.v - a.uv.v) * dv);
    }
  };
  const auto spot_of = [&](std::uint32_t h) -> const Spot& { return spots[slot[weld[h]]]; };
  const auto squared = [](Vec2 a, Vec2 b) {
    return (a.u - b.u) * (a.u - b.u) + (a.v - b.v) * (a.v - b.v);
  };
  // A position within kContactShare of an edge's length of one of its ends
  // is that end (the least label of the two stands for both): computed
  // contacts come out a few units of rounding apart.
  sort_by_u();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> near_ends;
  for (const std::vector<std::uint32_t>& r : rings) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const Spot& a = spot_of(r[i]);
      const Spot& b = spot_of(r[(i + 1) % r.size()]);
      if (a.label == b.label) continue;
      const double length2 = squared(a.uv, b.uv);
      const double reach2 = tol::kContactShare * tol::kContactShare * length2;
      near_edge(a, b, length2, [&](const Spot& q, double) {
        if (squared(q.uv, a.uv) <= reach2) near_ends.push_back({q.label, a.label});
        if (squared(q.uv, b.uv) <= reach2) near_ends.push_back({q.label, b.label});
      });
    }
  }
  if (!near_ends.empty()) {
    const auto root = [&](std::uint32_t h) {
      while (weld[h] != h) h = weld[h];
      return h;
    };
    for (const auto& [x, y] : near_ends) {
      const std::uint32_t rx = root(x);
      const std::uint32_t ry = root(y);
      weld[std::max(rx, ry)] = std::min(rx, ry);
    }
    for (std::uint32_t h = 0; h < count; ++h) {
      if (weld[h] != kUnseen) weld[h] = root(weld[h]);
    }
    sort_by_u();
  }
  std::vector<std::pair<double, std::uint32_t>> between;
  for (std::size_t w = 0; w < rings.size(); ++w) {
    std::vector<std::uint32_t> labels;
    std::vector<Point3> points;
    const std::size_t m = rings[w].size();
    for (std::size_t i = 0; i < m; ++i) {
      const Spot& a = spot_of(rings[w][i]);
      const Spot& b = spot_of(rings[w][(i + 1) % m]);
      labels.push_back(a.label);
      points.push_back(a.p);
      if (a.label == b.label) continue;
      const double length2 = squared(a.uv, b.uv);
      between.clear();
      near_edge(a, b, length2, [&](const Spot& q, double along) {
        if (along > 0.0 && along < length2) between.push_back({along, q.label});
      });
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
