#include "boolean/operand.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/cancel.h"
#include "base/hash.h"
#include "geometry/polygon_triangulate.h"
#include "topology/face/face_measure.h"
#include "topology/store/bulk.h"

namespace quorvelid::Boolean {

namespace {

struct KeyHash {
  std::size_t operator()(std::uint64_t k) const noexcept { return mix64(k); }
};

std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t lo = std::min(a, b);
  const std::uint64_t hi = std::max(a, b);
  return (lo << 32) | hi;
}

// One face of a shell: its rings as vertex rows and positions.
struct FaceRings {
  std::vector<std::vector<std::uint32_t>> rows;
  std::vector<std::vector<Point3>> points;
  Plane plane;
};

// Edges walked by two faces: (other face, whether they walk it the same way).
struct Link {
  std::uint32_t other;
  bool same_way;
};

void orient_shell(std::vector<FaceRings>& faces, bool outer, CancelPoll& poll) {
  const std::size_t n = faces.size();
  // Per undirected edge, the first two (face, forward) walks; a third marks it
  // as no link (more than two faces meet there).
  struct Walks {
    std::uint32_t face[2];
    bool forward[2];
    std::uint32_t count = 0;
  };
  tsl::robin_map<std::uint64_t, Walks, KeyHash> edges;
  for (std::uint32_t f = 0; f < n; ++f) {
    for (const auto& ring : faces[f].rows) {
      for (std::size_t i = 0; i < ring.size(); ++i) {
        poll.tick();
        const std::uint32_t a = ring[i];
        const std::uint32_t b = ring[i + 1 == ring.size() ? 0 : i + 1];
        if (a == b) continue;
        Walks& w = edges[pair_key(a, b)];
        if (w.count < 2) {
          w.face[w.count] = f;
          w.forward[w.count] = a < b;
        }
        ++w.count;
      }
    }
  }
  std::vector<std::vector<Link>> links(n);
  for (const auto& [key, w] : edges) {
    (void)key;
    if (w.count != 2 || w.face[0] == w.face[1]) continue;
    const bool same = w.forward[0] == w.forward[1];
    links[w.face[0]].push_back(Link{w.face[1], same});
    links[w.face[1]].push_back(Link{w.face[0], same});
  }
  // The map's order is fixed but arbitrary: sort each face's links so the walk
  // below depends only on the shell.
  for (auto& l : links) {
    std::sort(l.begin(), l.end(), [](const Link& x, const Link& y) { return x.other < y.other; });
  }
  constexpr std::int8_t kUnseen = 0;
  std::vector<std::int8_t> turn(n, kUnseen);  // +1 kept, -1 reversed
  std::vector<std::uint32_t> stack;
  std::vector<std::uint32_t> component;
  for (std::uint32_t start = 0; start < n; ++start) {
    if (turn[start] != kUnseen) continue;
    component.clear();
    turn[start] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::uint32_t f = stack.back();
      stack.pop_back();
      component.push_back(f);
      for (const Link& l : links[f]) {
        poll.tick();
        if (turn[l.other] != kUnseen) continue;
        turn[l.other] = static_cast<std::int8_t>(l.same_way ? -turn[f] : turn[f]);
        stack.push_back(l.other);
      }
    }
    std::sort(component.begin(), component.end());
    // Signed volume about the component's first point, for precision far from
    // the origin.
    const Point3 origin = faces[component[0]].points[0][0];
    double volume = 0.0;
    std::vector<Point3> local;
    for (std::uint32_t f : component) {
      double v = 0.0;
      for (const auto& ring : faces[f].points) {
        local.clear();
        for (const Point3& p : ring) local.push_back(p - origin);
        v += signed_volume_term(local);
      }
      volume += turn[f] > 0 ? v : -v;
    }
    const bool reverse_all = outer ? volume < 0.0 : volume > 0.0;
    for (std::uint32_t f : component) {
      const bool reverse = (turn[f] < 0) != reverse_all;
      if (!reverse) continue;
      for (auto& ring : faces[f].points) std::reverse(ring.begin(), ring.end());
      for (auto& ring : faces[f].rows) std::reverse(ring.begin(), ring.end());
      faces[f].plane = Plane{faces[f].plane.normal * -1.0, -faces[f].plane.offset};
    }
  }
}

// The convexity test of Operand::convex on one shell's oriented faces. Cost
// linear in the total ring length.
bool is_convex(const std::vector<FaceRings>& faces, CancelPoll& poll) {
  // Per edge, the faces walking it from its lower row (forward) and from its
  // higher row, and the edge as the forward face walks it.
  struct Sides {
    std::int64_t forward = -1;
    std::int64_t backward = -1;
    Point3 along;
  };
  tsl::robin_map<std::uint64_t, Sides, KeyHash> edges;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    const FaceRings& face = faces[f];
    if (face.rows.size() != 1) return false;
    const std::vector<Point3>& ring = face.points[0];
    const std::vector<std::uint32_t>& rows = face.rows[0];
    const std::size_t m = ring.size();
    for (std::size_t i = 0; i < m; ++i) {
      poll.tick();
      const std::uint32_t a = rows[i];
      const std::uint32_t b = rows[i + 1 == m ? 0 : i + 1];
      if (a == b) return false;
      // A corner turning against the face's normal makes the face non-convex.
      const Point3 e0 = ring[i] - ring[i == 0 ? m - 1 : i - 1];
      const Point3 e1 = ring[i + 1 == m ? 0 : i + 1] - ring[i];
      const double l0 = length(e0);
      const double l1 = length(e1);
      if (!(l0 > 0.0 && l1 > 0.0)) return false;
      if (dot(cross(e0, e1), face.plane.normal) < -kConvexTolerance * l0 * l1) return false;
      Sides& s = edges[pair_key(a, b)];
      std::int64_t& slot = a < b ? s.forward : s.backward;
      if (slot >= 0) return false;
      slot = f;
      if (a < b) s.along = e1;
    }
  }
  for (const auto& [key, s] : edges) {
    (void)key;
    poll.tick();
    if (s.forward < 0 || s.backward < 0) return false;
    // The forward face's inside lies to the left of its walk about its
    // normal: that side must not rise above the other face's plane.
    const Point3 inward = cross(faces[static_cast<std::size_t>(s.forward)].plane.normal, s.along);
    const Point3 other = faces[static_cast<std::size_t>(s.backward)].plane.normal;
    if (dot(other, inward) > kConvexTolerance * length(inward)) return false;
  }
  return true;
}

}  // namespace

std::vector<Point3> bridge_holes(std::vector<Point3> outer,
                                 const std::vector<std::vector<Point3>>& holes) {
  if (holes.empty()) return outer;
  const std::optional<Plane> plane = ring_plane(outer);
  // A ring with no plane bounds nothing to bridge into.
  if (!plane) return outer;
  const Face::PlaneBasis basis = Face::plane_basis(plane->normal);
  // The outer ring winds counter-clockwise about its own normal, so the
  // bridging keeps its direction and winds the holes against it.
  const quorvelid::Polygon::Plane frame{plane->normal, basis.u, basis.v};
  std::vector<std::vector<Point3>> positions;
  positions.reserve(holes.size() + 1);
  positions.push_back(std::move(outer));
  positions.insert(positions.end(), holes.begin(), holes.end());
  std::vector<std::vector<std::uint32_t>> labels(positions.size());
  std::uint32_t next = 0;
  for (std::size_t w = 0; w < positions.size(); ++w) {
    labels[w].resize(positions[w].size());
    for (std::uint32_t& l : labels[w]) l = next++;
  }
  std::vector<std::uint32_t> ring;
  std::vector<Point3> points;
  quorvelid::Polygon::bridge_holes(labels, positions, frame, ring, points);
  return points;
}

Operand read_operand(const TopologyStore& store, CellHandle cell) {
  Operand out;
  CancelPoll poll(1024);
  Bulk::CellRings cr = Bulk::read_cell_rings(store, cell);
  out.convex = cr.shell_count() == 1;
  for (std::size_t s = 0; s < cr.shell_count(); ++s) {
    std::vector<FaceRings> faces;
    faces.reserve(cr.shell_faces[s + 1] - cr.shell_faces[s]);
    for (std::uint32_t f = cr.shell_faces[s]; f < cr.shell_faces[s + 1]; ++f) {
      poll.tick();
      FaceRings fr;
      const std::uint32_t ring_count = cr.face_rings[f + 1] - cr.face_rings[f];
      fr.points.reserve(ring_count);
      fr.rows.reserve(ring_count);
      for (std::uint32_t r = cr.face_rings[f]; r < cr.face_rings[f + 1]; ++r) {
        const std::uint32_t from = cr.ring_entries[r];
        const std::uint32_t to = cr.ring_entries[r + 1];
        std::vector<std::uint32_t> rows;
        rows.reserve(to - from);
        for (std::uint32_t i = from; i < to; ++i) rows.push_back(cr.ring_vertices[i].index);
        fr.points.emplace_back(cr.ring_points.begin() + from, cr.ring_points.begin() + to);
        fr.rows.push_back(std::move(rows));
      }
      const std::optional<Plane> plane =
          fr.points.empty() ? std::nullopt : ring_plane(fr.points[0]);
      if (!plane) {
        out.convex = false;
        continue;
      }
      fr.plane = *plane;
      // Holes walk against the outer ring, as the orientation step expects.
      for (std::size_t h = 1; h < fr.points.size(); ++h) {
        const std::optional<Plane> hp = ring_plane(fr.points[h]);
        if (hp && dot(hp->normal, plane->normal) > 0.0) {
          std::reverse(fr.points[h].begin(), fr.points[h].end());
          std::reverse(fr.rows[h].begin(), fr.rows[h].end());
        }
      }
      faces.push_back(std::move(fr));
    }
    orient_shell(faces, s == 0, poll);
    if (out.convex) out.convex = !faces.empty() && is_convex(faces, poll);
    for (FaceRings& fr : faces) {
      std::vector<std::vector<Point3>> holes(fr.points.begin() + 1, fr.points.end());
      Polygon p;
      p.points = bridge_holes(std::move(fr.points[0]), holes);
      p.plane = fr.plane;
      out.polygons.push_back(std::move(p));
    }
  }
  out.vertices.reserve(cr.vertices.size());
  for (std::size_t i = 0; i < cr.vertices.size(); ++i)
    out.vertices.emplace_back(cr.vertices[i], cr.points[i]);
  return out;
}

}  // namespace quorvelid::Boolean
