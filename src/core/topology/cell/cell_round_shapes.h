// The faceted round solids: the sphere (latitude rings between two poles), the
// torus (a tube of quads around a major circle about any axis) and the cone (a
// pyramid over a circle face), with the pyramid builder they and the hip roof
// share. As for the extruded solids, every solid is built on new vertices
// shared by its own faces, so each inner edge belongs to exactly two faces and
// the shell comes out closed.
//
// Angles are radians, each computed as (index * constant) / count with
// pi = 3.141592653589793 and 2 pi = 6.283185307179586. Orientation: torus,
// cone and pyramid faces point out of the solid (positive sizes); sphere faces
// point towards the centre.
//
// Segment counts that the tables cannot hold fail (std::bad_alloc or
// OutOfMemory) before the first vertex; callers hold no table lock.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Cell {

// u = max(u_segments, 4), v = max(v_segments, 2): the south pole, rings
// k = 1 .. v - 1 from the south (each from +X, counter-clockwise seen from +Z),
// the north pole; faces: the south cap triangles, the band quads ring by ring,
// the north cap triangles. 2 + u (v - 1) vertices, u v faces.
CellHandle sphere(TopologyStore& store, Point3 centre, double radius, std::uint64_t u_segments,
                  std::uint64_t v_segments);

// u = max(u_segments, 4) tube rings around the axis, v = max(v_segments, 4)
// vertices per ring. The axis is `direction` ([dx, dy, dz], missing trailing
// components dy = 0 and dz = 1, extra ones ignored; none or empty: +Z) divided
// by its length, unguarded: a zero axis gives NaN coordinates. u v quads.
CellHandle torus(TopologyStore& store, Point3 centre, double major_radius, double minor_radius,
                 std::uint64_t u_segments, std::uint64_t v_segments,
                 const std::optional<std::vector<double>>& direction);

// The pyramid over a face: the apex lies height above (along +Z, whatever the
// face's orientation) the mean of the base vertices. Faces: the flipped base,
// then the triangles [b_(i-1), b_(i mod k), apex] for i = 1 .. k. A face with
// holes is built over its outer boundary only (its flipped outer wire without
// the holes is the bottom), so the shell closes. One distinct vertex gives the
// triangle [b_0, b_0, apex]; none, a cell of the flipped base alone.
CellHandle pyramid_roof(TopologyStore& store, FaceHandle base, double height);

// Wire::circle(centre, max(segments, 3), radius), a face on it (left in the
// store, outside the cell) and pyramid_roof of that face: n + 1 faces.
CellHandle cone(TopologyStore& store, Point3 centre, std::uint64_t segments, double radius,
                double height);

}  // namespace quorvelid::Cell
