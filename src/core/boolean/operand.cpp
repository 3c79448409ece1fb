#include "boolean/operand.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/worker_pool.h"
#include "geometry/polygon_triangulate.h"
#include "topology/face/face_measure.h"
#include "topology/store/bulk.h"

namespace quorvelid::Boolean {

namespace {

// The rings of one operand, flat (the bulk reader's layout): ring r is the
// entries [entries[r], entries[r + 1]) of rows (vertex rows) and points. The
// orientation steps turn rings in place, so no face owns a list of its own.
struct FlatRings {
  const std::vector<std::uint32_t>& entries;
  std::vector<std::uint32_t> rows;
  std::vector<Point3>& points;

  [[nodiscard]] std::uint32_t from(std::uint32_t r) const { return entries[r]; }
  [[nodiscard]] std::uint32_t to(std::uint32_t r) const { return entries[r + 1]; }
  void reverse(std::uint32_t r) {
    std::reverse(rows.begin() + from(r), rows.begin() + to(r));
    std::reverse(points.begin() + from(r), points.begin() + to(r));
  }
};

// One face of a shell: its rings [first_ring, first_ring + ring_count), the
// outer ring first.
struct FaceRings {
  std::uint32_t first_ring = 0;
  std::uint32_t ring_count = 0;
  Plane plane;
};

// Edges walked by two faces: (other face, whether they walk it the same way).
struct Link {
  std::uint32_t other;
  bool same_way;
};

// Per undirected edge of a shell, its first two walks (face, whether from
// the lower row) and the number of walks; `at` is the ring entry the first
// walk starts from, as the rings stood before orient_shell turned them.
struct Walks {
  std::uint32_t face[2];
  bool forward[2];
  std::uint32_t count = 0;
  std::uint32_t at = 0;
};
using EdgeWalks = tsl::robin_map<std::uint64_t, Walks, Mix64Hash>;

// Turns the shell's faces to agree and to face out (or into a void): see the
// phases above. Leaves in `edges` the shell's edge walks and in `reversed`
// whether each face was turned.
void orient_shell(FlatRings& flat, std::vector<FaceRings>& faces, bool outer, CancelPoll& poll,
                  EdgeWalks& edges, std::vector<std::uint8_t>& reversed) {
  const std::size_t n = faces.size();
  std::size_t entries = 0;
  for (const FaceRings& face : faces) {
    if (face.ring_count == 0) continue;
    entries += flat.to(face.first_ring + face.ring_count - 1) - flat.from(face.first_ring);
  }
  std::vector<std::uint32_t> link_from;
  std::vector<Link> links;
  // Each face's links, sorted by the other face: face f's are
  // [link_from[f], link_from[f + 1]). They are gathered in map order, which
  // decides the order of tied links (two faces sharing two edges); without
  // ties the sort alone decides it.
  const auto link_faces = [&](EdgeWalks& map) {
    for (std::uint32_t f = 0; f < n; ++f) {
      for (std::uint32_t r = faces[f].first_ring; r < faces[f].first_ring + faces[f].ring_count;
           ++r) {
        const std::uint32_t from = flat.from(r);
        const std::uint32_t to = flat.to(r);
        for (std::uint32_t i = from; i < to; ++i) {
          poll.tick();
          const std::uint32_t a = flat.rows[i];
          const std::uint32_t b = flat.rows[i + 1 == to ? from : i + 1];
          if (a == b) continue;
          Walks& w = map[pair_key(a, b)];
          if (w.count == 0) w.at = i;
          if (w.count < 2) {
            w.face[w.count] = f;
            w.forward[w.count] = a < b;
          }
          ++w.count;
        }
      }
    }
    link_from.assign(n + 1, 0);
    for (const auto& [key, w] : map) {
      (void)key;
      if (w.count != 2 || w.face[0] == w.face[1]) continue;
      ++link_from[w.face[0] + 1];
      ++link_from[w.face[1] + 1];
    }
    for (std::size_t f = 0; f < n; ++f) link_from[f + 1] += link_from[f];
    links.assign(link_from[n], Link{});
    std::vector<std::uint32_t> fill(link_from.begin(), link_from.end() - 1);
    for (const auto& [key, w] : map) {
      (void)key;
      if (w.count != 2 || w.face[0] == w.face[1]) continue;
      const bool same = w.forward[0] == w.forward[1];
      links[fill[w.face[0]]++] = Link{w.face[1], same};
      links[fill[w.face[1]]++] = Link{w.face[0], same};
    }
    bool tied = false;
    for (std::size_t f = 0; f < n; ++f) {
      std::sort(links.begin() + link_from[f], links.begin() + link_from[f + 1],
                [](const Link& x, const Link& y) { return x.other < y.other; });
      for (std::uint32_t k = link_from[f] + 1; k < link_from[f + 1]; ++k) {
        tied = tied || links[k].other == links[k - 1].other;
      }
    }
    return !tied;
  };
  // A closed surface walks each edge twice: a map sized for that fills
  // without growing. Its order may differ from that of a map grown while it
  // fills, which is the order that decides tied links (fixed for the shell):
  // when links tie they are gathered again from such a map.
  edges.clear();
  edges.reserve(entries / 2 + 1);
  if (!link_faces(edges)) {
    EdgeWalks grown;
    (void)link_faces(grown);
  }
  reversed.assign(n, 0);
  constexpr std::int8_t kUnseen = 0;
  std::vector<std::int8_t> turn(n, kUnseen);  // +1 kept, -1 reversed
  std::vector<std::uint32_t> stack;
  std::vector<std::uint32_t> component;
  std::vector<Point3> local;
  for (std::uint32_t start = 0; start < n; ++start) {
    if (turn[start] != kUnseen) continue;
    component.clear();
    turn[start] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::uint32_t f = stack.back();
      stack.pop_back();
      component.push_back(f);
      for (std::uint32_t k = link_from[f]; k < link_from[f + 1]; ++k) {
        poll.tick();
        const Link& l = links[k];
        if (turn[l.other] != kUnseen) continue;
        turn[l.other] = static_cast<std::int8_t>(l.same_way ? -turn[f] : turn[f]);
        stack.push_back(l.other);
      }
    }
    std::sort(component.begin(), component.end());
    // Signed volume about the component's first point, for precision far from
    // the origin.
    const Point3 origin = flat.points[flat.from(faces[component[0]].first_ring)];
    double volume = 0.0;
    for (std::uint32_t f : component) {
      double v = 0.0;
      for (std::uint32_t r = faces[f].first_ring; r < faces[f].first_ring + faces[f].ring_count;
           ++r) {
        local.clear();
        for (std::uint32_t i = flat.from(r); i < flat.to(r); ++i) {
          local.push_back(flat.points[i] - origin);
        }
        v += signed_volume_term(local);
      }
      volume += turn[f] > 0 ? v : -v;
    }
    const bool reverse_all = outer ? volume < 0.0 : volume > 0.0;
    for (std::uint32_t f : component) {
      const bool reverse = (turn[f] < 0) != reverse_all;
      if (!reverse) continue;
      reversed[f] = 1;
      for (std::uint32_t r = faces[f].first_ring; r < faces[f].first_ring + faces[f].ring_count;
           ++r) {
        flat.reverse(r);
      }
      faces[f].plane = Plane{faces[f].plane.normal * -1.0, -faces[f].plane.offset};
    }
  }
}

// The convexity test of Operand::convex on one shell's oriented faces, with
// the shell's edge walks and turned faces as orient_shell left them. Cost
// linear in the total ring length.
bool is_convex(const FlatRings& flat, const std::vector<FaceRings>& faces, const EdgeWalks& edges,
               const std::vector<std::uint8_t>& reversed, CancelPoll& poll) {
  for (const FaceRings& face : faces) {
    if (face.ring_count != 1) return false;
    const std::uint32_t from = flat.from(face.first_ring);
    const std::size_t m = flat.to(face.first_ring) - from;
    const Point3* ring = flat.points.data() + from;
    const std::uint32_t* rows = flat.rows.data() + from;
    for (std::size_t i = 0; i < m; ++i) {
      poll.tick();
      if (rows[i] == rows[i + 1 == m ? 0 : i + 1]) return false;
      // A corner turning against the face's normal makes the face non-convex.
      const Point3 e0 = ring[i] - ring[i == 0 ? m - 1 : i - 1];
      const Point3 e1 = ring[i + 1 == m ? 0 : i + 1] - ring[i];
      const double l0 = length(e0);
      const double l1 = length(e1);
      if (!(l0 > 0.0 && l1 > 0.0)) return false;
      if (dot(cross(e0, e1), face.plane.normal) < -kConvexTolerance * l0 * l1) return false;
    }
  }
  // Every edge is walked once from its lower row (by the forward face) and
  // once from its higher row, as the faces now stand.
  for (const auto& [key, w] : edges) {
    (void)key;
    poll.tick();
    if (w.count != 2) return false;
    const bool first_forward = w.forward[0] != (reversed[w.face[0]] != 0);
    const bool second_forward = w.forward[1] != (reversed[w.face[1]] != 0);
    if (first_forward == second_forward) return false;
    const FaceRings& forward = faces[first_forward ? w.face[0] : w.face[1]];
    const FaceRings& backward = faces[first_forward ? w.face[1] : w.face[0]];
    // The edge from its lower row's point to its higher row's, read from the
    // first walk's ring: its entry `at` and the next one, moved to where the
    // ring's turning put them.
    const FaceRings& walker = faces[w.face[0]];
    const std::uint32_t from = flat.from(walker.first_ring);
    const std::uint32_t to = flat.to(walker.first_ring);
    const std::uint32_t next = w.at + 1 == to ? from : w.at + 1;
    const auto now = [&](std::uint32_t e) { return reversed[w.face[0]] ? from + to - 1 - e : e; };
    const Point3& lower = flat.points[now(w.forward[0] ? w.at : next)];
    const Point3& higher = flat.points[now(w.forward[0] ? next : w.at)];
    const Point3 along = higher - lower;
    // The forward face's inside lies to the left of its walk about its
    // normal: that side must not rise above the other face's plane.
    const Point3 inward = cross(forward.plane.normal, along);
    const Point3 other = backward.plane.normal;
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
  return read_operand(Bulk::read_cell_rings(store, cell));
}

namespace {

// Faces below which an operand's planes are found on the calling thread: a
// face costs about a tenth of a microsecond, so smaller operands would spend
// more on the hand-over than they save.
constexpr std::size_t kParallelPlaneFaces = 2048;
// Faces per piece of that loop.
constexpr std::size_t kPlaneGrain = 256;

}  // namespace

Operand read_operand(Bulk::CellRings cr, bool on_worker) {
  Operand out;
  CancelPoll poll(1024, on_worker);
  out.convex = cr.shell_count() == 1;
  FlatRings flat{cr.ring_entries, {}, cr.ring_points};
  flat.rows.reserve(cr.ring_vertices.size());
  for (const VertexHandle& v : cr.ring_vertices) flat.rows.push_back(v.index);
  const std::size_t face_count = cr.face_rings.size() - 1;
  out.polygons.reserve(face_count);
  // Each face's plane, its holes turned to walk against its outer ring (as
  // the orientation step expects): faces own their rings, so large operands
  // do this on the pool, each face alike whatever the thread.
  std::vector<std::optional<Plane>> planes(face_count);
  const auto plane_faces = [&](std::size_t begin, std::size_t end) {
    // Each ring read in place.
    const auto plane_of = [&](std::uint32_t r) {
      return ring_plane(
          std::span<const Point3>(flat.points.data() + flat.from(r), flat.to(r) - flat.from(r)));
    };
    for (std::size_t f = begin; f != end; ++f) {
      const std::uint32_t first = cr.face_rings[f];
      const std::uint32_t last = cr.face_rings[f + 1];
      if (first == last) continue;
      planes[f] = plane_of(first);
      if (!planes[f]) continue;
      for (std::uint32_t h = first + 1; h < last; ++h) {
        const std::optional<Plane> hp = plane_of(h);
        if (hp && dot(hp->normal, planes[f]->normal) > 0.0) flat.reverse(h);
      }
    }
  };
  if (face_count >= kParallelPlaneFaces && !WorkerPool::serial_only()) {
    // Pieces stop once the operation is cancelled (the flag is this
    // operation's: the pool lowers it when the caller hands the loop over).
    WorkerPool::parallel_for(face_count, kPlaneGrain, [&](std::size_t begin, std::size_t end) {
      if (!cancel_requested()) plane_faces(begin, end);
    });
    if (cancel_requested()) throw Cancelled{};
  } else {
    plane_faces(0, face_count);
  }
  std::vector<FaceRings> faces;
  EdgeWalks edges;
  std::vector<std::uint8_t> reversed;
  for (std::size_t s = 0; s < cr.shell_count(); ++s) {
    faces.clear();
    faces.reserve(cr.shell_faces[s + 1] - cr.shell_faces[s]);
    for (std::uint32_t f = cr.shell_faces[s]; f < cr.shell_faces[s + 1]; ++f) {
      poll.tick();
      if (!planes[f]) {
        out.convex = false;
        continue;
      }
      FaceRings fr;
      fr.first_ring = cr.face_rings[f];
      fr.ring_count = cr.face_rings[f + 1] - cr.face_rings[f];
      fr.plane = *planes[f];
      faces.push_back(fr);
    }
    orient_shell(flat, faces, s == 0, poll, edges, reversed);
    if (out.convex) out.convex = !faces.empty() && is_convex(flat, faces, edges, reversed, poll);
    for (const FaceRings& fr : faces) {
      const auto ring_begin = [&](std::uint32_t r) { return flat.points.begin() + flat.from(r); };
      const auto ring_end = [&](std::uint32_t r) { return flat.points.begin() + flat.to(r); };
      Polygon p;
      p.plane = fr.plane;
      if (fr.ring_count == 1) {
        p.points.assign(ring_begin(fr.first_ring), ring_end(fr.first_ring));
      } else {
        std::vector<std::vector<Point3>> holes;
        holes.reserve(fr.ring_count - 1);
        for (std::uint32_t h = fr.first_ring + 1; h < fr.first_ring + fr.ring_count; ++h) {
          holes.emplace_back(ring_begin(h), ring_end(h));
        }
        p.points = bridge_holes(
            std::vector<Point3>(ring_begin(fr.first_ring), ring_end(fr.first_ring)), holes);
      }
      out.polygons.push_back(std::move(p));
    }
  }
  out.vertices.reserve(cr.vertices.size());
  for (std::size_t i = 0; i < cr.vertices.size(); ++i)
    out.vertices.emplace_back(cr.vertices[i], cr.points[i]);
  return out;
}

}  // namespace quorvelid::Boolean
