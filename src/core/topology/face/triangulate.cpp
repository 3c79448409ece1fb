#include "topology/face/triangulate.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>

#include "base/cancel.h"
#include "geometry/polygon_triangulate.h"
#include "geometry/ring_contacts.h"
#include "geometry/ring_cycles.h"
#include "geometry/unfold.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
#include "topology/store/handle_set.h"
#include "topology/wire/wire.h"

namespace quorvelid::Face {

namespace {

// Label l stands for vertices[l].
std::vector<Triangle> to_handles(const std::vector<Polygon::Triangle>& labelled,
                                 const std::vector<VertexHandle>& vertices) {
  std::vector<Triangle> out;
  out.reserve(labelled.size());
  CancelPoll poll;
  for (const Polygon::Triangle& t : labelled) {
    poll.tick();
    out.push_back({vertices[t[0]], vertices[t[1]], vertices[t[2]]});
  }
  return out;
}

// Rings up to this size are checked pairwise: cheaper than a set.
constexpr std::size_t kPairwiseRevisits = 16;
// Rows per visit (and a few more) up to which a table over the ring's rows
// finds a revisit.
constexpr std::size_t kDenseRowsPerVisit = 4;
constexpr std::size_t kDenseSlack = 64;

// Whether the ring visits some vertex twice.
bool revisits(const std::vector<VertexHandle>& ring) {
  if (ring.size() <= kPairwiseRevisits) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      for (std::size_t j = i + 1; j < ring.size(); ++j) {
        if (ring[i] == ring[j]) return true;
      }
    }
    return false;
  }
  // A face's vertices are usually created together: when their rows span
  // little more than the ring, a table over the rows answers with one read per
  // visit where the set costs a hash and a probe.
  std::uint32_t lo = ring[0].index;
  std::uint32_t hi = lo;
  for (const VertexHandle& v : ring) {
    lo = std::min(lo, v.index);
    hi = std::max(hi, v.index);
  }
  const std::size_t rows = std::size_t{hi} - lo + 1;
  if (rows <= kDenseRowsPerVisit * ring.size() + kDenseSlack) {
    // A row met twice is a revisit, or one row with two ids (a stale handle
    // beside a live one): the set decides by the whole handle.
    std::vector<std::uint8_t> met(rows, 0);
    bool row_met_twice = false;
    for (const VertexHandle& v : ring) {
      std::uint8_t& m = met[v.index - lo];
      if (m != 0) {
        row_met_twice = true;
        break;
      }
      m = 1;
    }
    if (!row_met_twice) return false;
  }
  HandleSet<TopologyKind::Vertex> seen;
  seen.reserve(ring.size());
  for (const VertexHandle& v : ring) {
    if (!seen.insert(v).second) return true;
  }
  return false;
}

// The triangles of a holed face whose rings touch by position
// (ring_contacts.h): the rings joined at shared vertices and merged along
// shared sides, bridged, the spikes left dropped, cut at pinches. `at` holds
// every label's position.
std::vector<Polygon::Triangle> touching_route(std::vector<std::vector<std::uint32_t>> labels,
                                              std::vector<std::vector<Point3>> positions,
                                              const Polygon::Plane& plane,
                                              const std::vector<Point3>& at) {
  Polygon::join_contacts(labels, positions, plane);
  check_cancel();
  if (labels.empty() || labels[0].size() < 3) return {};
  std::vector<std::uint32_t> ring;
  std::vector<Point3> points;
  Polygon::bridge_holes(labels, positions, plane, ring, points);
  Polygon::drop_spikes(ring, points);
  check_cancel();
  std::vector<Polygon::Triangle> tris = Polygon::clip_cycles(ring, points, plane);
  Polygon::unfold(tris, at, plane.n, 0);
  return tris;
}

}  // namespace

// Every phase of a long face takes tens of milliseconds: each one polls, and
// no table lock is held between them, so the hook may run at every poll.
LabelledTriangles triangulate_labelled(const TopologyStore& store, FaceHandle face) {
  std::vector<Walk> rings = walks(store, face);
  check_cancel();
  LabelledTriangles out;
  // The outer walk, then the vertices the holes add. A vertex's label is the
  // position of its first visit there, so a vertex visited twice or listed in
  // several rings (holes may share vertices with the outer ring or with each
  // other) gets one label, as handle equality decides.
  std::vector<std::vector<std::uint32_t>> labels;
  const bool revisited = rings.size() == 1 && revisits(rings[0].vertices);
  // Some vertex is visited more than once: a ring passes it twice, or rings
  // share it. Only then can material meet the rest at a single point.
  bool pinched = false;
  if (rings.size() > 1 || revisited) {
    out.vertices = rings[0].vertices;
    out.points = rings[0].points;
    tsl::robin_map<VertexHandle, std::uint32_t, HandleHash> label_of;
    label_of.reserve(out.vertices.size());
    labels.resize(rings.size());
    CancelPoll poll;
    for (const VertexHandle& v : rings[0].vertices) {
      poll.tick();
      const auto label = static_cast<std::uint32_t>(labels[0].size());
      labels[0].push_back(label_of.try_emplace(v, label).first->second);
    }
    for (std::size_t w = 1; w < rings.size(); ++w) {
      labels[w].reserve(rings[w].vertices.size());
      for (std::size_t i = 0; i < rings[w].vertices.size(); ++i) {
        poll.tick();
        const VertexHandle v = rings[w].vertices[i];
        const auto [it, added] =
            label_of.try_emplace(v, static_cast<std::uint32_t>(out.vertices.size()));
        if (added) {
          out.vertices.push_back(v);
          out.points.push_back(rings[w].points[i]);
        }
        labels[w].push_back(it->second);
      }
    }
    std::size_t visits = 0;
    for (const Walk& r : rings) visits += r.vertices.size();
    pinched = label_of.size() < visits;
  } else if (!rings.empty()) {
    out.vertices = std::move(rings[0].vertices);
    out.points = std::move(rings[0].points);
  }
  const std::size_t m = out.vertices.size();
  if (m < 3) return {};
  if (m == 3) {
    out.triangles = {{0, 1, 2}};
    return out;
  }
  const std::optional<Point3> n = normal(store, face);
  if (!n) return {};
  check_cancel();
  const PlaneBasis basis = plane_basis(*n);
  const Polygon::Plane plane{*n, basis.u, basis.v};
  // The leading triangles the ear loop cut as ears on the positions unfold
  // reads (a cycle of clip_cycles is cut on its own ring: none counted).
  std::size_t ears = 0;
  if (rings.size() == 1 || rings[0].vertices.size() < 3) {
    // Without holes (or without an outer ring to bridge them into) the ring is
    // the outer walk, every visit labelled by its vertex's first; entry i of
    // the ring lies at out.points[i].
    std::vector<std::uint32_t> ring(m);
    if (revisited) {
      ring = labels[0];
    } else {
      std::iota(ring.begin(), ring.end(), 0u);
    }
    check_cancel();
    // Unpinched, entry i has label i: the loop's positions are unfold's.
    out.triangles = pinched ? Polygon::clip_cycles(ring, out.points, plane)
                            : Polygon::clip_ears(ring, out.points, plane,
                                                 Polygon::EmptinessTest::Indexed, false, &ears);
    Polygon::unfold(out.triangles, out.points, *n, ears);
    return out;
  }
  std::vector<std::vector<Point3>> positions;
  positions.reserve(rings.size());
  for (Walk& r : rings) positions.push_back(std::move(r.points));
  std::vector<std::uint32_t> ring;
  std::vector<Point3> points;
  Polygon::bridge_holes(labels, positions, plane, ring, points);
  // Holes whose shared corners close a loop leave material that meets the rest
  // only at those corners: the ring is cut into a cycle per such piece there.
  // Rings that share no vertex meet only at their bridges: one ring, as built.
  // The bridged ring lists the two ends of each bridge twice, each entry at
  // the position read for its label's vertex: unfold's positions by label are
  // the loop's.
  out.triangles = pinched ? Polygon::clip_cycles(ring, points, plane)
                          : Polygon::clip_ears(ring, points, plane, Polygon::EmptinessTest::Indexed,
                                               false, &ears);
  Polygon::unfold(out.triangles, out.points, *n, ears);
  check_cancel();
  const double area = Polygon::material_area(positions, *n);
  if (!Polygon::tiles_face(out.triangles, out.points, *n, area)) {
    // Holes that touch the outline or each other by position: the rings made
    // to meet at shared vertices, kept where that tiles the face.
    std::vector<Polygon::Triangle> joined = touching_route(labels, positions, plane, out.points);
    if (Polygon::tiles_face(joined, out.points, *n, area)) out.triangles = std::move(joined);
  }
  return out;
}

std::vector<Triangle> triangulate(const TopologyStore& store, FaceHandle face) {
  const LabelledTriangles t = triangulate_labelled(store, face);
  return to_handles(t.triangles, t.vertices);
}

}  // namespace quorvelid::Face
