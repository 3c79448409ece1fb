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
#include <cstdint>
#include <vector>

#include "base/vec3.h"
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

// What triangulate computes before it maps labels to handles. Label l stands
// for vertices[l] at points[l]; a label is the position of its vertex's first
// visit (the outer walk, then the vertices the holes add), so a ring that
// passes a vertex again lists it again at that visit, under no label. Each
// vertex has exactly one label, so labels number vertices as handle equality
// does. The positions are those the triangles were cut on, read once.
struct LabelledTriangles {
  std::vector<VertexHandle> vertices;
  std::vector<Point3> points;
  // Label triples, in triangulate's order with its corner order.
  std::vector<std::array<std::uint32_t, 3>> triangles;
};

// triangulate's triangles as labels, with the vertices and positions behind
// them; a ring of fewer than 3 vertices, or a face without a normal, lists
// nothing. Reads each vertex once, with the wire walk.
[[nodiscard]] LabelledTriangles triangulate_labelled(const TopologyStore& store, FaceHandle face);

}  // namespace quorvelid::Face
