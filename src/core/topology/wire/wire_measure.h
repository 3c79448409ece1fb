// Wire measures and queries. Nothing is cached: every call reads the
// coordinates again. Edges are read along the walk (each from its walk start to
// its walk end); the vertex-list measures use vertices().
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"
#include "topology/wire/wire.h"

namespace quorvelid::Wire {

// Sum of the edge lengths in list order, from -0.0 (so -0.0 without edges).
// Never rounded.
[[nodiscard]] double length(const TopologyStore& store, WireHandle wire);

// Unit Newell normal of the vertex loop (an open wire is closed implicitly),
// read about the first vertex so that it holds far from the origin; none for fewer than 3 vertices
// or a Newell vector shorter than 1e-10, a threshold that shrinks with the square of the loop's
// reach from its first vertex below tol::kNormalExtent (ring_normal).
[[nodiscard]] std::optional<Point3> normal(const TopologyStore& store, WireHandle wire);

// Enclosed area projected on normal(), the cross products taken about the
// first vertex (exact for a unit square at 1e12); 0.0 for an open wire, fewer than 3
// vertices or no normal.
[[nodiscard]] double area(const TopologyStore& store, WireHandle wire);

// True when every vertex lies within 1e-10 of the plane through the first vertex
// spanned by its first non-degenerate triple; a wire with fewer than 4 vertices,
// or with no such triple (all points on one line), is planar.
[[nodiscard]] bool is_planar(const TopologyStore& store, WireHandle wire);

// Per-axis minimum and maximum of the vertex positions (a NaN coordinate never
// replaces a number); both corners at the origin without edges.
[[nodiscard]] std::pair<Point3, Point3> bounding_box(const TopologyStore& store, WireHandle wire);

// True when each walk end is the next entry's walk start (and, for a closed
// wire, the last walk end is the first walk start). False below 2 edges.
[[nodiscard]] bool is_manifold(const TopologyStore& store, WireHandle wire);

// Unsigned angle in degrees at each joint of walk directions: 180 for a straight
// continuation, 0 for a full reversal, 90 next to a zero-length edge. A closed
// wire of n edges gives n entries, the first at the joint of its last and first
// edges; an open wire gives its n - 1 joints then the last one again. Empty
// below 2 edges.
[[nodiscard]] std::vector<double> interior_angles(const TopologyStore& store, WireHandle wire);
// 180 minus each interior angle.
[[nodiscard]] std::vector<double> exterior_angles(const TopologyStore& store, WireHandle wire);

// True when the interior angles of the two wires agree within ang_tolerance
// degrees under some cyclic shift (tried from 0 up). False for different counts
// or when both are empty.
[[nodiscard]] bool is_similar(const TopologyStore& store, WireHandle wire_a, WireHandle wire_b,
                              double ang_tolerance);

// The point at fraction u (clamped to [0, 1]) of the length along the walk, as a
// new vertex; a new vertex at the origin without edges. A NaN u returns the
// walk's end vertex itself and creates nothing.
VertexHandle vertex_by_parameter(TopologyStore& store, WireHandle wire, double u);

// The point at a distance along the walk (clamped to the ends). A wire shorter
// than 1e-10 returns its start vertex (a new vertex at the origin without edges).
VertexHandle vertex_by_distance(TopologyStore& store, WireHandle wire, double distance);

// The parameter in [0, 1] of p along the walk: the first edge whose walk start
// lies within tolerance (strictly), else 1.0 at the walk's end, else the
// parameter of the closest point on the wire. 0.0 for a wire shorter than 1e-10.
[[nodiscard]] double parameter_at_point(const TopologyStore& store, WireHandle wire, Point3 p,
                                        double tolerance);
// parameter_at_point at the vertex's position.
[[nodiscard]] double parameter_at_vertex(const TopologyStore& store, WireHandle wire,
                                         VertexHandle vertex, double tolerance);

}  // namespace quorvelid::Wire
