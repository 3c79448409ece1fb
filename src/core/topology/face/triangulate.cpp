#include "topology/face/triangulate.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>

#include "base/cancel.h"
#include "base/hash.h"
#include "geometry/polygon_triangulate.h"
#include "geometry/ring_cycles.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
#include "topology/vertex/vertex.h"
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

// A triangle is wound against the face when its corner turns right by a sine
// above this: the straight runs of a welded face scatter about zero by
// rounding (the ear loop's finish takes tips bent in by up to 1e-9), a fold
// is far beyond it.
constexpr double kFoldSine = 1e-9;
// Flip passes over the folded triangles; each flip removes a fold or lifts
// the worse of two turns, and a fold rarely needs more than one.
constexpr int kFlipPasses = 8;

// The turn at the middle corner of the triangle over the product of its two
// sides there: the sine of its winding about n.
double winding(const Polygon::Triangle& t, const std::vector<Point3>& at, Point3 n) {
  const Point3 e = at[t[1]] - at[t[0]];
  const Point3 f = at[t[2]] - at[t[1]];
  const double scale = length(e) * length(f);
  return scale > 0.0 ? dot(n, cross(e, f)) / scale : 0.0;
}

std::uint64_t step_key(std::uint32_t from, std::uint32_t to) {
  return (std::uint64_t{from} << 32) | to;
}

// Unfolds triangles the ear loop wound against the face. Its emptiness test
// is rounded: on a sliver, an entry lying on the chord of an ear to within
// rounding is not seen, the ear is cut across it and the last triangle there
// comes out wound backwards, so the face's mesh walks the chord both ways and
// cannot pair with its neighbour's. Such a triangle and its neighbour across
// one of its sides form a quadrilateral; its other diagonal is taken when
// that is no edge yet and lifts the worse of the two windings. The ring's
// own edges never change, so the face still meets its neighbours edge for
// edge; only faces with a fold change (at[label] is the label's position).
void unfold(std::vector<Polygon::Triangle>& tris, const std::vector<Point3>& at, Point3 n) {
  // Most triangles turn left: their sides are measured only when one does not.
  const auto folded = [&](const Polygon::Triangle& t) {
    const Point3 e = at[t[1]] - at[t[0]];
    const Point3 f = at[t[2]] - at[t[1]];
    const double turn = dot(n, cross(e, f));
    return turn < 0.0 && turn < -kFoldSine * length(e) * length(f);
  };
  if (std::none_of(tris.begin(), tris.end(), folded)) return;
  tsl::robin_map<std::uint64_t, std::uint32_t, Mix64Hash> side;
  const auto enter = [&](std::uint32_t k, bool add) {
    for (std::size_t e = 0; e < 3; ++e) {
      const std::uint64_t key = step_key(tris[k][e], tris[k][(e + 1) % 3]);
      if (add) {
        side[key] = k;
      } else {
        side.erase(key);
      }
    }
  };
  for (std::uint32_t k = 0; k < tris.size(); ++k) enter(k, true);
  for (int pass = 0; pass < kFlipPasses; ++pass) {
    bool flipped = false;
    for (std::uint32_t k = 0; k < tris.size(); ++k) {
      for (std::size_t e = 0; e < 3 && folded(tris[k]); ++e) {
        const std::uint32_t a = tris[k][e];
        const std::uint32_t b = tris[k][(e + 1) % 3];
        const std::uint32_t c = tris[k][(e + 2) % 3];
        const auto across = side.find(step_key(b, a));
        if (across == side.end()) continue;
        const std::uint32_t j = across->second;
        std::uint32_t d = tris[j][0];
        for (std::uint32_t v : tris[j]) {
          if (v != a && v != b) d = v;
        }
        if (d == c || side.count(step_key(c, d)) != 0 || side.count(step_key(d, c)) != 0) continue;
        const Polygon::Triangle x{c, a, d};
        const Polygon::Triangle y{d, b, c};
        const double before = std::fmin(winding(tris[k], at, n), winding(tris[j], at, n));
        if (!(std::fmin(winding(x, at, n), winding(y, at, n)) > before)) continue;
        enter(k, false);
        enter(j, false);
        tris[k] = x;
        tris[j] = y;
        enter(k, true);
        enter(j, true);
        flipped = true;
      }
    }
    if (!flipped) break;
  }
}

// Each wire's walk (Wire::vertices), a last entry that repeats the first and
// steps that stay on one vertex dropped. A ring that visits a vertex twice (a
// hole joined to its outer boundary by a bridge walked both ways, as a Boolean
// keeps a face no cut crossed) keeps both visits: vertex_rings would keep the
// first only and fold the ring across the hole.
std::vector<std::vector<VertexHandle>> walks(const TopologyStore& store, FaceHandle face) {
  std::vector<std::vector<VertexHandle>> out;
  for (const WireHandle& w : wires(store, face)) {
    std::vector<VertexHandle> walk;
    for (const VertexHandle& v : Wire::vertices(store, w)) {
      if (walk.empty() || !(walk.back() == v)) walk.push_back(v);
    }
    while (walk.size() > 1 && walk.back() == walk.front()) walk.pop_back();
    out.push_back(std::move(walk));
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
    // Per row, one more than the position of its first visit (0: not met).
    std::vector<std::uint32_t> first_visit(rows, 0);
    bool row_reused = false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      std::uint32_t& at = first_visit[ring[i].index - lo];
      if (at == 0) {
        at = static_cast<std::uint32_t>(i + 1);
      } else if (ring[at - 1] == ring[i]) {
        return true;
      } else {
        // One row with two ids (a stale handle beside a live one): the set
        // decides by the whole handle.
        row_reused = true;
        break;
      }
    }
    if (!row_reused) return false;
  }
  detail::HandleSet<TopologyKind::Vertex> seen;
  seen.reserve(ring.size());
  for (const VertexHandle& v : ring) {
    if (!seen.insert(v).second) return true;
  }
  return false;
}

}  // namespace

// Every phase of a long face takes tens of milliseconds: each one polls, and
// no table lock is held between them, so the hook may run at every poll.
std::vector<Triangle> triangulate(const TopologyStore& store, FaceHandle face) {
  const std::vector<std::vector<VertexHandle>> rings = walks(store, face);
  check_cancel();
  // The outer walk, then the vertices the holes add. A vertex's label is the
  // position of its first visit there, so a vertex visited twice or listed in
  // several rings (holes may share vertices with the outer ring or with each
  // other) gets one label, as handle equality decides.
  std::vector<VertexHandle> vertices = rings.empty() ? std::vector<VertexHandle>{} : rings[0];
  std::vector<std::vector<std::uint32_t>> labels;
  const bool revisited = rings.size() == 1 && revisits(rings[0]);
  // Some vertex is visited more than once: a ring passes it twice, or rings
  // share it. Only then can material meet the rest at a single point.
  bool pinched = false;
  if (rings.size() > 1 || revisited) {
    tsl::robin_map<VertexHandle, std::uint32_t, detail::HandleHash> label_of;
    label_of.reserve(vertices.size());
    labels.resize(rings.size());
    CancelPoll poll;
    for (const VertexHandle& v : rings[0]) {
      poll.tick();
      const auto label = static_cast<std::uint32_t>(labels[0].size());
      labels[0].push_back(label_of.try_emplace(v, label).first->second);
    }
    for (std::size_t w = 1; w < rings.size(); ++w) {
      labels[w].reserve(rings[w].size());
      for (const VertexHandle& v : rings[w]) {
        poll.tick();
        const auto [it, added] =
            label_of.try_emplace(v, static_cast<std::uint32_t>(vertices.size()));
        if (added) vertices.push_back(v);
        labels[w].push_back(it->second);
      }
    }
    std::size_t visits = 0;
    for (const std::vector<VertexHandle>& r : rings) visits += r.size();
    pinched = label_of.size() < visits;
  }
  const std::size_t m = vertices.size();
  if (m < 3) return {};
  if (m == 3) return {{vertices[0], vertices[1], vertices[2]}};
  const std::optional<Point3> n = normal(store, face);
  if (!n) return {};
  check_cancel();
  const PlaneBasis basis = plane_basis(*n);
  const Polygon::Plane plane{*n, basis.u, basis.v};
  if (rings.size() == 1 || rings[0].size() < 3) {
    // Without holes (or without an outer ring to bridge them into) the ring is
    // the outer walk, every visit labelled by its vertex's first.
    std::vector<std::uint32_t> ring(m);
    if (revisited) {
      ring = labels[0];
    } else {
      std::iota(ring.begin(), ring.end(), 0u);
    }
    const std::vector<Point3> points = Vertex::points(store, vertices);
    check_cancel();
    std::vector<Polygon::Triangle> tris = pinched ? Polygon::clip_cycles(ring, points, plane)
                                                  : Polygon::clip_ears(ring, points, plane);
    unfold(tris, points, *n);
    return to_handles(tris, vertices);
  }
  std::vector<std::vector<Point3>> positions;
  positions.reserve(rings.size());
  for (const std::vector<VertexHandle>& r : rings) {
    positions.push_back(Vertex::points(store, r));
    check_cancel();
  }
  std::vector<std::uint32_t> ring;
  std::vector<Point3> points;
  Polygon::bridge_holes(labels, positions, plane, ring, points);
  // Holes whose shared corners close a loop leave material that meets the rest
  // only at those corners: the ring is cut into a cycle per such piece there.
  // Rings that share no vertex meet only at their bridges: one ring, as built.
  std::vector<Polygon::Triangle> tris =
      pinched ? Polygon::clip_cycles(ring, points, plane) : Polygon::clip_ears(ring, points, plane);
  // The bridged ring lists the two ends of each bridge twice: positions by label.
  std::vector<Point3> at(vertices.size());
  for (std::size_t i = 0; i < ring.size(); ++i) at[ring[i]] = points[i];
  unfold(tris, at, *n);
  return to_handles(tris, vertices);
}

}  // namespace quorvelid::Face
