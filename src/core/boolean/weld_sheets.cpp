/*
 * Splits vertices where separate sheets of faces touch at a single point, so that each sheet gets
 * its own copy. Every half-edge is first paired with a twin walking its edge the other way: a walk
 * pair directly, and an edge walked an even number of times above two by the order of its faces
 * around it. Half-edges leaving a vertex are then chained through these twins into fans. The first
 * fan met at a vertex keeps it, and each later fan gets a new vertex at the same position. A
 * vertex touched by any unpaired half-edge is never split.
 */
#include "boolean/weld_sheets.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/union_find.h"
#include "boolean/polygon.h"
#include "boolean/weld_detail.h"

namespace quorvelid::Boolean::weld_detail {

namespace {

// Marks an unpaired twin, and a vertex or fan that has no fan or copy yet.
constexpr std::uint32_t kNone = UINT32_MAX;

// The half-edges of the rings: ring f's are [start[f], start[f + 1]).
struct HalfEdges {
  // Held by reference, so the rings must outlive this and keep their sizes while it is in use.
  const std::vector<std::vector<std::uint32_t>>& faces;
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> face_of;

  HalfEdges(const std::vector<std::vector<std::uint32_t>>& f, CancelPoll& poll) : faces(f) {
    start.assign(faces.size() + 1, 0);
    for (std::size_t r = 0; r < faces.size(); ++r) {
      poll.tick();
      start[r + 1] = start[r] + static_cast<std::uint32_t>(faces[r].size());
    }
    grow_polled(face_of, start.back(), poll);
    for (std::uint32_t r = 0; r < faces.size(); ++r) {
      poll.tick(start[r + 1] - start[r]);
      std::fill(face_of.begin() + start[r], face_of.begin() + start[r + 1], r);
    }
  }
  [[nodiscard]] std::uint32_t size() const { return start.back(); }
  [[nodiscard]] std::uint32_t entry(std::uint32_t h) const { return h - start[face_of[h]]; }
  [[nodiscard]] std::uint32_t tail(std::uint32_t h) const { return faces[face_of[h]][entry(h)]; }
  [[nodiscard]] std::uint32_t head(std::uint32_t h) const {
    const auto& ring = faces[face_of[h]];
    const std::uint32_t i = entry(h) + 1;
    return ring[i == ring.size() ? 0 : i];
  }
  // The half-edge entering h's corner.
  [[nodiscard]] std::uint32_t previous(std::uint32_t h) const {
    const std::uint32_t f = face_of[h];
    // Wraps, so the first half-edge of a ring is entered by that ring's last half-edge.
    return h == start[f] ? start[f + 1] - 1 : h - 1;
  }
};

// Pairs the walks of an edge walked more than twice by their order around it
// (see weld_sheets.h); leaves `twin` unset for them when the pairing is not
// one walk each way per pair.
void pair_around_edge(const std::vector<Point3>& positions, const HalfEdges& he,
                      const std::vector<std::uint32_t>& walks, std::vector<std::uint32_t>& twin) {
  // Ordering the ends by vertex number gives every walk the same axis d, whichever way it runs.
  const std::uint32_t lo = std::min(he.tail(walks[0]), he.head(walks[0]));
  const std::uint32_t hi = std::max(he.tail(walks[0]), he.head(walks[0]));
  const Point3 along = positions[hi] - positions[lo];
  const double len = length(along);
  // A zero-length or NaN edge has no direction, so its walks are left unpaired.
  if (!(len > 0.0)) return;
  const Point3 d = along * (1.0 / len);
  // Any unit vector across the edge, and the one a quarter turn on.
  const Point3 axis = std::fabs(d.x) < 0.6 ? Point3{1.0, 0.0, 0.0} : Point3{0.0, 1.0, 0.0};
  const Point3 c = cross(d, axis);
  const Point3 e1 = c * (1.0 / length(c));
  const Point3 e2 = cross(d, e1);
  struct Wing {
    double angle;
    std::uint32_t walk;
    int toward_solid;  // +1: the solid lies counter-clockwise about d
  };
  std::vector<Wing> wings;
  std::vector<Point3> ring;
  for (const std::uint32_t h : walks) {
    ring.clear();
    for (const std::uint32_t v : he.faces[he.face_of[h]]) ring.push_back(positions[v]);
    const std::optional<Plane> plane = ring_plane(ring);
    // One ring with no plane leaves every walk of this edge unpaired.
    if (!plane) return;
    const Point3 n = plane->normal;
    // A ring's inside lies to the left of its walk about its normal.
    const Point3 wing = cross(n, he.tail(h) == lo ? d : d * -1.0);
    const int toward = dot(cross(wing, n * -1.0), d) > 0.0 ? 1 : -1;
    // Angle of the wing about d in the (e1, e2) frame, in (-pi, pi].
    wings.push_back(Wing{std::atan2(dot(wing, e2), dot(wing, e1)), h, toward});
  }
  std::sort(wings.begin(), wings.end(), [](const Wing& a, const Wing& b) {
    // The index tie-break keeps the order the same from run to run when wings coincide.
    return a.angle < b.angle || (a.angle == b.angle && a.walk < b.walk);
  });
  const std::size_t k = wings.size();
  std::vector<std::size_t> partner(k);
  for (std::size_t i = 0; i < k; ++i) {
    // A walk pairs with its angular neighbour on the side its solid lies. With k = 4, wing 0
    // facing -1 pairs with wing 3.
    partner[i] = wings[i].toward_solid > 0 ? (i + 1) % k : (i + k - 1) % k;
  }
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint32_t a = wings[i].walk;
    const std::uint32_t b = wings[partner[i]].walk;
    // Pairs must be mutual and run opposite ways. A single failure returns before any twin of this
    // edge is set.
    if (partner[partner[i]] != i || he.tail(a) != he.head(b)) return;
  }
  for (std::size_t i = 0; i < k; ++i) twin[wings[i].walk] = wings[partner[i]].walk;
}

// Per half-edge its twin, kNone when unpaired.
std::vector<std::uint32_t> find_twins(const std::vector<Point3>& positions, const HalfEdges& he,
                                      const std::vector<std::uint32_t>& numbers,
                                      std::uint32_t edge_count, CancelPoll& poll) {
  const std::uint32_t n = he.size();
  // Counting sort of half-edges by edge number. For numbers {0, 1, 0}, from becomes {0, 2, 3} and
  // walks becomes {0, 2, 1}.
  std::vector<std::uint32_t> from(static_cast<std::size_t>(edge_count) + 1, 0);
  for (std::uint32_t h = 0; h < n; ++h) {
    poll.tick();
    ++from[numbers[h] + 1];
  }
  for (std::uint32_t e = 0; e < edge_count; ++e) {
    poll.tick();
    from[e + 1] += from[e];
  }
  std::vector<std::uint32_t> walks;
  grow_polled(walks, n, poll);
  std::vector<std::uint32_t> fill(from.begin(), from.end() - 1);
  for (std::uint32_t h = 0; h < n; ++h) {
    poll.tick();
    walks[fill[numbers[h]]++] = h;
  }
  std::vector<std::uint32_t> twin;
  grow_polled(twin, n, poll, kNone);
  std::vector<std::uint32_t> crowd;
  for (std::uint32_t e = 0; e < edge_count; ++e) {
    poll.tick();
    const std::uint32_t count = from[e + 1] - from[e];
    // Two walks running the same way stay unpaired.
    if (count == 2) {
      const std::uint32_t a = walks[from[e]];
      const std::uint32_t b = walks[from[e] + 1];
      if (he.tail(a) == he.head(b) && he.head(a) == he.tail(b)) {
        twin[a] = b;
        twin[b] = a;
      }
    } else if (count > 2 && count % 2 == 0) {
      crowd.assign(walks.begin() + from[e], walks.begin() + from[e + 1]);
      pair_around_edge(positions, he, crowd, twin);
    }
  }
  return twin;
}

}  // namespace

bool separate_sheets(std::vector<Point3>& positions,
                     std::vector<std::optional<VertexHandle>>& existing,
                     std::vector<std::vector<std::uint32_t>>& faces,
                     const std::vector<std::uint32_t>& numbers, std::uint32_t edge_count,
                     CancelPoll& poll) {
  const HalfEdges he(faces, poll);
  const std::uint32_t n = he.size();
  const std::vector<std::uint32_t> twin = find_twins(positions, he, numbers, edge_count, poll);
  // A vertex at an unpaired walk is left whole: its fans do not close.
  std::vector<std::uint8_t> whole(positions.size(), 0);
  std::vector<std::uint32_t> parent;
  union_find::reset(parent, n);
  poll.tick(n);
  for (std::uint32_t h = 0; h < n; ++h) {
    poll.tick();
    if (twin[h] == kNone) {
      whole[he.tail(h)] = 1;
      whole[he.head(h)] = 1;
      continue;
    }
    // previous(h) ends at h's tail, so its twin also leaves that vertex. That twin is h's
    // neighbour around the vertex, and uniting the two chains one fan.
    const std::uint32_t t = twin[he.previous(h)];
    if (t != kNone) {
      union_find::unite_by_rank(parent, h, t, [](std::uint32_t root) { return root; });
    }
  }
  // Each vertex's first fan (in half-edge order) keeps it; the others get
  // copies in the order they are met.
  std::vector<std::uint32_t> first_fan(positions.size(), kNone);
  std::vector<std::uint32_t> copy_of_fan;
  grow_polled(copy_of_fan, n, poll, kNone);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> moves;  // (half-edge, new vertex)
  for (std::uint32_t h = 0; h < n; ++h) {
    poll.tick();
    const std::uint32_t v = he.tail(h);
    if (whole[v] != 0) continue;
    const std::uint32_t fan = union_find::find_root(parent, h);
    if (first_fan[v] == kNone) first_fan[v] = fan;
    if (first_fan[v] == fan) continue;
    // Each fan gets one copy, shared by all of its half-edges.
    if (copy_of_fan[fan] == kNone) {
      copy_of_fan[fan] = static_cast<std::uint32_t>(positions.size());
      const Point3 at = positions[v];
      positions.push_back(at);
      // A copy has no operand vertex behind it.
      existing.emplace_back(std::nullopt);
    }
    moves.emplace_back(h, copy_of_fan[fan]);
  }
  // Writing only after the scan keeps every tail() read above on the vertex numbers as they were
  // on entry.
  for (const auto& [h, v] : moves) faces[he.face_of[h]][he.entry(h)] = v;
  return !moves.empty();
}

}  // namespace quorvelid::Boolean::weld_detail
