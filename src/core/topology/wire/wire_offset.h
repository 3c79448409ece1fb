// Wires derived by moving or replacing the vertices of a wire in the XY plane:
// the mitred offset and the fillet. Both create new vertices and build the
// result with by_vertices and the given wire's closed flag; the given wire is
// never changed. Finite input never yields non-finite coordinates.
#pragma once

#include <cstdint>

#include "topology/store/store.h"

namespace quorvelid::Wire {

// Every vertex moved by `offset` to the left of the walk (seen from +Z): ends of
// an open wire along their edge's normal, every other vertex along the bisector
// of its two edge normals by the miter distance offset / cos, or by plain
// `offset` when that exceeds |offset * miter_threshold|. z is kept.
// An edge without XY extent takes the normal of its nearest edge that has one
// (the previous one first); opposite normals move the vertex along the normal
// of the edge that leaves it. Returns the given wire when it has fewer than 2
// vertices.
WireHandle by_offset(TopologyStore& store, WireHandle wire, double offset, double miter_threshold);

// Each corner replaced by a circular arc of `radius` with segments + 1 points
// (segments below 3 mean 2), in the plane parallel to XY at the corner's height.
// The ends of an open wire, straight joints and fold-backs (within 0.01 rad) and
// corners next to a coincident vertex are kept as they are. Returns the given
// wire when it has fewer than 3 vertices. Throws OverflowError before creating
// anything when the arcs could not fit the vertex table.
WireHandle fillet(TopologyStore& store, WireHandle wire, double radius, std::uint64_t segments);

}  // namespace quorvelid::Wire
