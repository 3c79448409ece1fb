// The finish of a ring the ear rule cannot cut completely (the stalled ring
// of polygon_triangulate.cpp): straight tips first, then cuts along
// diagonals, then a fan, so that a ring that bounds area gives all its
// triangles.
#pragma once

#include <cstdint>
#include <vector>

#include "base/vec3.h"
#include "geometry/polygon_triangulate.h"

namespace quorvelid::Polygon::detail {

// Finishes a ring (labels and points in ring order, more than 3 entries)
// on which the ear rule found no ear. The rule never takes a straight tip and
// refuses a tip whose closed triangle holds another entry, so on the straight
// runs that remain once a face's area is cut away (a side carrying extra
// vertices, as the welded faces of Boolean results do) it stalls, and the
// triangles along those runs would be missing from a mesh. First the scan
// takes a tip that turns left or is straight (within kStraightSine) and whose
// triangle holds no other entry, clips it and goes on (from the first entry on
// a short remainder, from the entry before the tip on a long one). When that
// finds none (the corners of holes on the sides of every ear, as rows of holes
// turned in their plane leave them), the ring is cut in two along a diagonal,
// and each piece is finished the same way; where no diagonal is found, or once
// kFinishBudget is spent, the rest is cut as a fan from its first entry. Every
// clip removes one entry and a cut adds none, so the ring gives its full
// count, and the triangles' edges cancel in pairs but for the ring's own: the
// mesh closes against the neighbouring faces whatever shape the remainder has.
void finish_ring(std::vector<std::uint32_t> labels, std::vector<Point3> points, Point3 n,
                 bool bridged, std::vector<Triangle>& out);

}  // namespace quorvelid::Polygon::detail
