#include "topology/wire/wire_offset.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "base/cancel.h"
#include "base/memory_budget.h"
#include "base/numeric.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"
#include "topology/wire/wire_shapes.h"

namespace quorvelid::Wire {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Unit left normals of the walked edges' XY projections. An edge parallel to Z
// or of zero length has none of its own: it borrows from the nearest edge in
// list order that has one (cyclically for a closed wire, previous side first),
// or gets the zero vector when no edge has one.
std::vector<Point3> edge_normals(const std::vector<WalkSegment>& segments, bool closed) {
  const std::size_t k_count = segments.size();
  std::vector<Point3> n(k_count);
  std::vector<bool> own(k_count);
  for (std::size_t k = 0; k < k_count; ++k) {
    const Point3 u = normalize_or_zero(segments[k].end - segments[k].start);
    const double w = 1.0 / std::sqrt(u.x * u.x + u.y * u.y);
    own[k] = std::isfinite(w);
    n[k] = {-u.y * w, u.x * w, 0.0 * w};
  }
  for (std::size_t k = 0; k < k_count; ++k) {
    if (own[k]) continue;
    Point3 borrowed{0.0, 0.0, 0.0};
    for (std::size_t d = 1; d < k_count; ++d) {
      std::size_t prev = k_count;
      std::size_t next = k_count;
      if (closed) {
        prev = (k + k_count - d) % k_count;
        next = (k + d) % k_count;
      } else {
        if (d <= k) prev = k - d;
        if (k + d < k_count) next = k + d;
      }
      if (prev < k_count && own[prev]) {
        borrowed = n[prev];
        break;
      }
      if (next < k_count && own[next]) {
        borrowed = n[next];
        break;
      }
    }
    n[k] = borrowed;
  }
  return n;
}

}  // namespace

WireHandle by_offset(TopologyStore& store, WireHandle wire, double offset, double miter_threshold) {
  const std::vector<Point3> points = vertex_points(store, wire);
  const std::size_t m = points.size();
  if (m < 2) return wire;
  const bool closed = is_closed(store, wire);
  const std::vector<Point3> n = edge_normals(walk_segments(store, wire), closed);
  const std::size_t k_count = n.size();
  std::vector<VertexHandle> moved;
  moved.reserve(m);
  for (std::size_t i = 0; i < m; ++i) {
    const Point3 p = points[i];
    Point3 q;
    if (!closed && (i == 0 || i == m - 1)) {
      const Point3 e = i == 0 ? n[0] : n[k_count - 1];
      q = {p.x + offset * e.x, p.y + offset * e.y, p.z + offset * e.z};
    } else {
      const Point3 a = i == 0 ? n[k_count - 1] : n[i - 1];
      const Point3 b = i == 0 ? n[0] : n[i];
      const Point3 s = a + b;
      const double len = length(s);
      Point3 g{s.x / len, s.y / len, s.z / len};
      // Opposite normals (a fold-back) have no bisector.
      if (!finite(g)) g = b;
      double c = std::fabs(dot(a, g));
      if (!(c > 0.001)) c = 0.001;
      double d = offset / c;
      // A corner too sharp for the miter moves by the plain offset.
      if (std::fabs(offset * miter_threshold) < std::fabs(d)) d = offset;
      q = {p.x + d * g.x, p.y + d * g.y, p.z + d * g.z};
    }
    moved.push_back(store.add_vertex(q.x, q.y, q.z));
  }
  return by_vertices(store, std::move(moved), closed);
}

WireHandle fillet(TopologyStore& store, WireHandle wire, double radius, std::uint64_t segments) {
  const std::uint64_t s = segments >= 3 ? segments : 2;
  const std::vector<VertexHandle> vs = vertices(store, wire);
  const std::size_t m = vs.size();
  if (m < 3) return wire;
  // Every corner may add s + 1 vertices; refuse before creating any when that
  // cannot fit the table.
  if (s >= kMaxTableRows / m) {
    throw OverflowError("the vertex table cannot hold more than 4294967296 records");
  }
  const bool closed = is_closed(store, wire);
  std::vector<Point3> p;
  p.reserve(m);
  for (const VertexHandle& v : vs) p.push_back(Vertex::point(store, v));

  // The corner at i and its angle, or nullopt when the corner stays as it is:
  // an open wire's ends, a neighbour at the corner (no direction), an angle
  // near 0 or pi.
  struct Corner {
    Point3 up;
    Point3 un;
    double theta;
  };
  auto corner_at = [&](std::size_t i) -> std::optional<Corner> {
    if (!closed && (i == 0 || i == m - 1)) return std::nullopt;
    const Point3 k = p[i];
    const Point3 to_prev = p[i == 0 ? m - 1 : i - 1] - k;
    const Point3 to_next = p[i == m - 1 ? 0 : i + 1] - k;
    const double lp = length(to_prev);
    const double ln = length(to_next);
    const Point3 up{to_prev.x / lp, to_prev.y / lp, to_prev.z / lp};
    const Point3 un{to_next.x / ln, to_next.y / ln, to_next.z / ln};
    if (!finite(up) || !finite(un)) return std::nullopt;
    const double theta = std::acos(std::clamp(dot(up, un), -1.0, 1.0));
    if (theta < 0.01 || std::fabs(kPi - theta) < 0.01) return std::nullopt;
    return Corner{up, un, theta};
  };
  // Count first and reserve the rows: a fillet too large for memory fails
  // before its first vertex.
  std::uint64_t arcs = 0;
  CancelPoll poll;
  for (std::size_t i = 0; i < m; ++i) {
    poll.tick();
    if (corner_at(i)) ++arcs;
  }
  std::vector<VertexHandle> out =
      reserve_points(store, wire_rows(saturated_add(m, saturated_mul(arcs, s))));

  const double steps = static_cast<double>(s);
  for (std::size_t i = 0; i < m; ++i) {
    poll.tick();
    const std::optional<Corner> corner = corner_at(i);
    if (!corner) {
      out.push_back(vs[i]);
      continue;
    }
    const Point3 k = p[i];
    const Point3 up = corner->up;
    const Point3 un = corner->un;
    const double theta = corner->theta;
    const double t = radius / std::tan(theta / 2.0);
    const Point3 t1{k.x + up.x * t, k.y + up.y * t, k.z + up.z * t};
    const Point3 t2{k.x + un.x * t, k.y + un.y * t, k.z + un.z * t};
    const Point3 b = up + un;
    const double lb = length(b);
    const double h = radius / std::sin(theta / 2.0);
    const Point3 o{k.x + h * b.x / lb, k.y + h * b.y / lb, k.z + h * b.z / lb};
    const double a1 = std::atan2(t1.y - o.y, t1.x - o.x);
    const double a2 = std::atan2(t2.y - o.y, t2.x - o.x);
    double sweep = a2 - a1;
    // The shorter way round.
    if (std::fabs(sweep) > kPi) sweep = sweep > 0.0 ? sweep - kTwoPi : sweep + kTwoPi;
    for (std::uint64_t j = 0; j <= s; ++j) {
      poll.tick();
      const double phi = (static_cast<double>(j) / steps) * sweep + a1;
      out.push_back(
          store.add_vertex(o.x + radius * std::cos(phi), o.y + radius * std::sin(phi), k.z));
    }
  }
  return by_vertices(store, std::move(out), closed);
}

}  // namespace quorvelid::Wire
