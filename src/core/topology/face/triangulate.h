// Ear-clipping triangulation of a face.
//
// A face without holes is cut along its ring Face::vertices (the outer wire's
// distinct vertices in walk order). A face with holes first has its rings wound
// consistently (outer counter-clockwise about the normal, holes clockwise);
// each hole is then joined to the outer ring by a bridge to a mutually visible
// vertex (holes in order of decreasing greatest u of the in-plane basis), which
// lists the bridge's two ends twice, and the same ear loop runs on that ring.
//
// The ear loop: scan the ring from its first entry for a tip k whose corner
// (prev, k, next) turns strictly left about the face normal and whose closed
// triangle holds no other ring entry (entries that are the same vertex as a
// corner are skipped); clip it, emitting (prev, k, next), and scan again from
// the first entry. With three entries left their triangle closes the list. A
// scan that finds no ear ends the loop with the triangles found so far.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Face {

using Triangle = std::array<VertexHandle, 3>;

// Triangles in clipping order, corners in order. Fewer than 3 ring vertices
// give none; exactly 3 give that triangle with no test at all; without a
// normal, none. A complete triangulation of a face without holes has m - 2
// triangles for m ring vertices; one with h holes has m_outer + sum(m_hole) +
// 2h - 2. A ring that stops yielding ears (self-overlapping or collinear
// boundaries) gives the triangles found before it stopped.
//
// Each scan visits only tips whose answer may have changed since they were last
// refused (a clipped neighbour, or the removal of the entry that blocked them),
// and the emptiness test asks a uniform grid over the plane (small triangles)
// or a tree of boxes over runs of ring entries (long fans) for the entries the
// rounded test could accept, so circles, stars and straight rows cost about
// O(m log m) and not O(m^3). The triangles are those of the plain scan.
[[nodiscard]] std::vector<Triangle> triangulate(const TopologyStore& store, FaceHandle face);

namespace detail {

// How the ear loop decides that a triangle is empty.
enum class EmptinessTest {
  Indexed,  // grid or run-tree lookup where it provably gives the plain scan's answer
  Scan,     // every ring entry, always
  // As Indexed, but every triangle the grid can serve goes to the grid, however
  // long: the route a ring takes once the run tree has proved costly on it.
  GridFirst,
};

// The ear loop on an explicit ring (positions in ring order, unit normal n).
[[nodiscard]] std::vector<Triangle> clip_ears(const std::vector<VertexHandle>& ring,
                                              const std::vector<Point3>& points, Point3 n,
                                              EmptinessTest test = EmptinessTest::Indexed);

}  // namespace detail

}  // namespace quorvelid::Face
