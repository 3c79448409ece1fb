#include "boolean/operand.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/numeric.h"
#include "base/tolerances.h"
#include "base/worker_pool.h"
#include "boolean/run_both.h"
#include "geometry/polygon_triangulate.h"
#include "geometry/ring_normal.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_measure.h"
#include "topology/face/face_measure.h"
#include "topology/shell/shell.h"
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

// Each face's links, sorted by the other face: face f's are
// [from[f], from[f + 1]) of links.
struct FaceLinks {
  std::vector<std::uint32_t> from;
  std::vector<Link> links;
};

// Records in `map` every edge walk of the shell's faces and gathers from it
// the links of faces that share an edge walked by exactly those two. They are
// gathered in map order, which decides the order of tied links (two faces
// sharing two edges); without ties the sort alone decides it. Returns false
// when some links tie.
bool gather_links(const FlatRings& flat, const std::vector<FaceRings>& faces, CancelPoll& poll,
                  EdgeWalks& map, FaceLinks& out) {
  const std::size_t n = faces.size();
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
  std::vector<std::uint32_t>& link_from = out.from;
  std::vector<Link>& links = out.links;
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
}

// The shell's edge walks (left in `edges`) and its faces' links. A closed
// surface walks each edge twice: a map sized for that fills without growing.
// Its order may differ from that of a map grown while it fills, which is the
// order that decides tied links (fixed for the shell): when links tie they are
// gathered again from such a map.
FaceLinks link_faces(const FlatRings& flat, const std::vector<FaceRings>& faces, CancelPoll& poll,
                     EdgeWalks& edges) {
  std::size_t entries = 0;
  for (const FaceRings& face : faces) {
    if (face.ring_count == 0) continue;
    entries += flat.to(face.first_ring + face.ring_count - 1) - flat.from(face.first_ring);
  }
  FaceLinks links;
  edges.clear();
  edges.reserve(entries / 2 + 1);
  if (!gather_links(flat, faces, poll, edges, links)) {
    EdgeWalks grown;
    (void)gather_links(flat, faces, poll, grown, links);
  }
  return links;
}

// The signed volume of a component's faces as `turn` would stand them, taken
// about the component's first point for precision far from the origin.
double component_volume(const FlatRings& flat, const std::vector<FaceRings>& faces,
                        const std::vector<std::uint32_t>& component,
                        const std::vector<std::int8_t>& turn) {
  const Point3 origin = flat.points[flat.from(faces[component[0]].first_ring)];
  std::vector<Point3> local;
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
  return volume;
}

// Walks each component of linked faces from its first face, turning faces
// that walk a shared edge the same way to agree, then turns the component
// outward (or into the void of an inner shell). Leaves in `reversed` whether
// each face was turned; returns the number of components.
std::size_t turn_components(FlatRings& flat, std::vector<FaceRings>& faces, const FaceLinks& links,
                            bool outer, CancelPoll& poll, std::vector<std::uint8_t>& reversed) {
  const std::size_t n = faces.size();
  reversed.assign(n, 0);
  constexpr std::int8_t kUnseen = 0;
  std::vector<std::int8_t> turn(n, kUnseen);  // +1 kept, -1 reversed
  std::vector<std::uint32_t> stack;
  std::vector<std::uint32_t> component;
  std::size_t components = 0;
  for (std::uint32_t start = 0; start < n; ++start) {
    if (turn[start] != kUnseen) continue;
    ++components;
    component.clear();
    turn[start] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::uint32_t f = stack.back();
      stack.pop_back();
      component.push_back(f);
      for (std::uint32_t k = links.from[f]; k < links.from[f + 1]; ++k) {
        poll.tick();
        const Link& l = links.links[k];
        if (turn[l.other] != kUnseen) continue;
        turn[l.other] = static_cast<std::int8_t>(l.same_way ? -turn[f] : turn[f]);
        stack.push_back(l.other);
      }
    }
    std::sort(component.begin(), component.end());
    const double volume = component_volume(flat, faces, component, turn);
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
  return components;
}

// Turns the shell's faces to agree and to face out (or into a void): see the
// steps in operand.h. Leaves in `edges` the shell's edge walks and in
// `reversed` whether each face was turned; returns the number of components
// of faces linked across shared edges.
std::size_t orient_shell(FlatRings& flat, std::vector<FaceRings>& faces, bool outer,
                         CancelPoll& poll, EdgeWalks& edges, std::vector<std::uint8_t>& reversed) {
  const FaceLinks links = link_faces(flat, faces, poll, edges);
  return turn_components(flat, faces, links, outer, poll, reversed);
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
      if (dot(cross(e0, e1), face.plane.normal) < -tol::kFlatSine * l0 * l1) return false;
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
    if (dot(other, inward) > tol::kFlatSine * length(inward)) return false;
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

namespace {

// Faces below which an operand's planes are found on the calling thread: a
// face costs about a tenth of a microsecond, so smaller operands would spend
// more on the hand-over than they save.
constexpr std::size_t kParallelPlaneFaces = 2048;
// Faces per piece of that loop.
constexpr std::size_t kPlaneGrain = 256;

}  // namespace

namespace {

// Each face's plane from its outer ring, its holes turned to walk against that
// ring (as orient_shell expects); none for a face without a plane. Faces own
// their rings, so large operands do this on the pool, each face alike
// whatever the thread.
std::vector<std::optional<Plane>> find_planes(const Bulk::CellRings& cr, FlatRings& flat) {
  const std::size_t face_count = cr.face_rings.size() - 1;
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
  // Small operands in one piece on this thread.
  WorkerPool::parallel_pieces(
      face_count, face_count >= kParallelPlaneFaces ? kPlaneGrain : face_count, plane_faces);
  return planes;
}

// The polygon of one oriented face: its outer ring, holes bridged in.
Polygon face_polygon(const FlatRings& flat, const FaceRings& fr) {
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
    p.points = bridge_holes(std::vector<Point3>(ring_begin(fr.first_ring), ring_end(fr.first_ring)),
                            holes);
  }
  return p;
}

}  // namespace

Operand read_operand(Bulk::CellRings cr) {
  Operand out;
  CancelPoll poll(1024);
  out.convex = cr.shell_count() == 1;
  FlatRings flat{cr.ring_entries, {}, cr.ring_points};
  flat.rows.reserve(cr.ring_vertices.size());
  for (const VertexHandle& v : cr.ring_vertices) flat.rows.push_back(v.index);
  out.polygons.reserve(cr.face_rings.size() - 1);
  const std::vector<std::optional<Plane>> planes = find_planes(cr, flat);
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
    // Convex at every edge makes one connected closed surface convex; a shell
    // of several components (solids that a union left apart, or that touch
    // only at a vertex) is convex piece by piece, never as a whole.
    const std::size_t components = orient_shell(flat, faces, s == 0, poll, edges, reversed);
    if (out.convex) {
      out.convex = components == 1 && is_convex(flat, faces, edges, reversed, poll);
    }
    for (const FaceRings& fr : faces) out.polygons.push_back(face_polygon(flat, fr));
  }
  out.vertices.reserve(cr.vertices.size());
  for (std::size_t i = 0; i < cr.vertices.size(); ++i)
    out.vertices.emplace_back(cr.vertices[i], cr.points[i]);
  return out;
}

namespace {

// Below this many faces in the two operands' outer shells together, their
// rings are read in turn: at about four ring points a face, reading 4,096
// points costs less than a few hand-overs to the pool (tens of microseconds
// each; reading runs at about a tenth of a microsecond a point).
constexpr std::size_t kParallelReadFaces = std::size_t{1} << 10;

// CellRead::axis_aligned_box from the rings.
bool is_axis_aligned_box(const Bulk::CellRings& cr) {
  if (cr.face_rings.size() != 7) return false;
  static constexpr std::array<Point3, 6> kAxes = {Point3{1.0, 0.0, 0.0}, Point3{-1.0, 0.0, 0.0},
                                                  Point3{0.0, 1.0, 0.0}, Point3{0.0, -1.0, 0.0},
                                                  Point3{0.0, 0.0, 1.0}, Point3{0.0, 0.0, -1.0}};
  std::array<bool, 6> seen{};
  for (std::size_t f = 0; f < 6; ++f) {
    const std::uint32_t outer = cr.face_rings[f];
    if (outer == cr.face_rings[f + 1]) return false;
    const std::uint32_t from = cr.ring_entries[outer];
    const std::optional<Point3> n = newell_normal(
        std::span<const Point3>(cr.ring_points.data() + from, cr.ring_entries[outer + 1] - from));
    if (!n) return false;
    const Point3 u = normalize_or_zero(*n);
    bool matched = false;
    for (std::size_t k = 0; k < kAxes.size(); ++k) {
      if (std::fabs(u.x - kAxes[k].x) <= tol::kDegenerate &&
          std::fabs(u.y - kAxes[k].y) <= tol::kDegenerate &&
          std::fabs(u.z - kAxes[k].z) <= tol::kDegenerate) {
        seen[k] = true;
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  for (bool s : seen) {
    if (!s) return false;
  }
  return true;
}

// Cell::faces, and how many of them its outer shell holds.
void read_faces(const TopologyStore& store, CellHandle cell, CellRead& out) {
  const std::vector<ShellHandle> shells = Cell::shells(store, cell);
  for (std::size_t s = 0; s < shells.size(); ++s) {
    const std::vector<FaceHandle> part = Shell::faces(store, shells[s]);
    out.faces.insert(out.faces.end(), part.begin(), part.end());
    if (s == 0) {
      out.outer_faces = part.size();
      out.closed = Shell::is_closed(store, shells[s]);
    }
  }
  // An open shell reads 0 and is refused before the volume is asked.
  out.volume = out.closed ? std::fabs(Cell::volume(store, cell)) : 0.0;
}

// The area of the rings: per face its outer ring's Newell area less its
// holes'.
double rings_area(const Bulk::CellRings& cr) {
  double area = 0.0;
  for (std::size_t f = 0; f + 1 < cr.face_rings.size(); ++f) {
    double face = 0.0;
    for (std::uint32_t r = cr.face_rings[f]; r < cr.face_rings[f + 1]; ++r) {
      const std::uint32_t from = cr.ring_entries[r];
      const double a = 0.5 * length(ring_cross_sum(std::span<const Point3>(
                                 cr.ring_points.data() + from, cr.ring_entries[r + 1] - from)));
      face += r == cr.face_rings[f] ? a : -a;
    }
    area += face;
  }
  return area;
}

void read_rings(const TopologyStore& store, CellHandle cell, CellRead& out) {
  out.rings = Bulk::read_cell_rings(store, cell);
  out.box = ring_box(out.rings.points);
  out.axis_aligned_box = is_axis_aligned_box(out.rings);
  out.finite = std::all_of(out.rings.points.begin(), out.rings.points.end(), [](const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  });
  out.area = rings_area(out.rings);
}

}  // namespace

void check_counts(std::uint64_t faces, std::uint64_t points, std::uint64_t limit) {
  if (faces > limit) throw cannot_allocate(faces, TopologyKind::Face);
  if (points > limit) throw cannot_allocate(points, TopologyKind::Vertex);
}

std::pair<CellRead, CellRead> read_cells(const TopologyStore& store, CellHandle a, CellHandle b) {
  std::pair<CellRead, CellRead> out;
  read_faces(store, a, out.first);
  read_faces(store, b, out.second);
  // Large operands are read on a worker each (the store is read under shared
  // holds).
  if (!WorkerPool::serial_only() &&
      out.first.outer_faces + out.second.outer_faces >= kParallelReadFaces) {
    run_both([&] { read_rings(store, a, out.first); }, [&] { read_rings(store, b, out.second); });
  } else {
    read_rings(store, a, out.first);
    read_rings(store, b, out.second);
  }
  return out;
}

}  // namespace quorvelid::Boolean
