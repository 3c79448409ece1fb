// Ear-clipping triangulation of a planar polygon given as plain data.
//
// A polygon is a ring of entries: a position and a vertex label each. Labels
// say which entries are the same vertex (equal labels), as the two ends of a
// hole bridge are, listed twice; a ring without holes has distinct labels.
// Triangles come back as label triples.
//
// A polygon with holes first has its rings wound consistently (outer
// counter-clockwise about the normal, holes clockwise); each hole is then
// joined to the outer ring by a bridge to a mutually visible entry (holes in
// order of decreasing greatest u of the plane's basis), which lists the
// bridge's two ends twice, and the same ear loop runs on that ring.
//
// The ear loop: scan the ring from its first entry for a tip k whose corner
// (prev, k, next) turns strictly left about the normal (on a bridged ring, by
// more than the rounding of its sides) and whose closed triangle holds no
// other ring entry (entries with the label of a corner are skipped; on a
// bridged ring an entry on the side the clip cuts, to within a few units of
// the rounding of its cross product, counts as held); clip it, emitting
// (prev, k, next), and scan again from the first entry. With three entries
// left their triangle closes the list. A scan that finds no ear leaves
// straight runs the rule cannot cut (a side carrying extra vertices); when the
// ring bounds area the remainder is finished (straight tips first, then a
// fan), so that a mesh made of the faces has no holes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/vec3.h"

namespace quorvelid::Polygon {

// Three ring labels, corners in order.
using Triangle = std::array<std::uint32_t, 3>;

// The polygon's plane: unit normal n and the in-plane unit axes u, v, with
// (u, v, n) right-handed. Plane coordinates are taken along u and v from the
// first entry of the (outer) ring.
struct Plane {
  Point3 n;
  Point3 u;
  Point3 v;
};

// How the ear loop decides that a triangle is empty.
enum class EmptinessTest {
  Indexed,  // grid or run-tree lookup where it provably gives the plain scan's answer
  Scan,     // every ring entry, always
  // As Indexed, but every triangle the grid can serve goes to the grid, however
  // long: the route a ring takes once the run tree has proved costly on it.
  GridFirst,
};

// The ear loop on a ring (labels and positions in ring order). Triangles in
// clipping order, corners in order. Fewer than 3 entries give none; exactly 3
// give that triangle with no test at all. A ring that bounds area gives its
// complete m - 2 triangles: where the ear rule stops (straight runs left over,
// a self-overlapping boundary) the remainder is finished by a relaxed rule
// (finish_ring, stalled_ring.h), which never runs on a ring the ear rule cuts
// completely. A ring without area (4 or more entries on one line) gives the
// triangles the ear rule found, usually none. Throws OverflowError beyond
// 4294967294 entries.
//
// Each scan visits only tips whose answer may have changed since they were last
// refused (a clipped neighbour, or the removal of the entry that blocked them),
// and the emptiness test asks a uniform grid over the plane (small triangles)
// or a tree of boxes over runs of ring entries (long fans) for the entries the
// rounded test could accept, so circles, stars and straight rows cost about
// O(m log m) and not O(m^3). The triangles are those of the plain scan, with
// every EmptinessTest. A ring cut from a bridged ring (cut_from_bridged: a
// cycle of clip_cycles) takes the bridged rules though it may list no vertex
// twice: its corners lie on the sides cut between the holes all the same.
//
// When `ears` is given it receives the number of leading triangles cut as
// ears: each turns strictly left about plane.n, as corner_turn measures it on
// these positions (the closing triangle and a finished remainder are not
// counted).
[[nodiscard]] std::vector<Triangle> clip_ears(const std::vector<std::uint32_t>& labels,
                                              const std::vector<Point3>& points, const Plane& plane,
                                              EmptinessTest test = EmptinessTest::Indexed,
                                              bool cut_from_bridged = false,
                                              std::size_t* ears = nullptr);

// The outer ring (rings[0], at least 3 entries) with every hole (rings[1..])
// bridged in, appended to ring and points as the ear loop's ring; positions[w]
// holds the positions of rings[w]. Holes with fewer than 3 entries or no area
// bound no material and are left out; a hole with no outer edge towards +u of
// its top entry is left out too. The result lists m_outer + sum(m_hole) + 2h
// entries for the h holes bridged; a hole that shares a vertex with the ring
// built before it (holes in order of decreasing greatest u) hangs from that
// vertex and takes no bridge, adding m_hole entries. A face with few holes, or with rings that
// share a vertex, is joined by scans of the ring (O(h m)); past a few million
// entry visits a grid over the plane finds each bridge near its hole, about
// O(m log m) for holes spread over the face. Where holes' shared corners close
// a loop, the material inside meets the rest only at corners and the ring
// crosses itself there: clip_cycles (ring_cycles.h) cuts it into rings first.
// Defined in hole_bridges.cpp.
void bridge_holes(const std::vector<std::vector<std::uint32_t>>& rings,
                  const std::vector<std::vector<Point3>>& positions, const Plane& plane,
                  std::vector<std::uint32_t>& ring, std::vector<Point3>& points);

}  // namespace quorvelid::Polygon
