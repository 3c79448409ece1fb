// Ear-clipping triangulation of a face.
//
// A face without holes is cut along its ring Face::vertices (the outer wire's
// distinct vertices in walk order). A face with holes has its hole rings
// bridged into the outer ring first. The face supplies the rings, their
// positions and its normal; the polygon code in geometry/polygon_triangulate.h
// (which names the phases) does the cutting on vertex labels, one label per
// distinct vertex, and the triangles are mapped back to vertex handles.
#pragma once

#include <array>
#include <vector>

#include "topology/store/store.h"

namespace quorvelid::Face {

using Triangle = std::array<VertexHandle, 3>;

// Triangles in clipping order, corners in order. Fewer than 3 ring vertices
// give none; exactly 3 give that triangle with no test at all; without a
// normal, none. A face whose ring bounds area is triangulated completely: m - 2
// triangles for m ring vertices without holes, m_outer + sum(m_hole) + 2h - 2
// with h holes bridged, straight sides with extra vertices included (so the
// faces of a closed solid mesh without holes). A ring on one line (4 or more
// vertices) gives none.
//
// Circles, stars and straight rows cost about O(m log m) and not O(m^3) (see
// Polygon::clip_ears); the triangles are those of the plain ear loop.
[[nodiscard]] std::vector<Triangle> triangulate(const TopologyStore& store, FaceHandle face);

}  // namespace quorvelid::Face
