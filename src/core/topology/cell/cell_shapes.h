// The extruded solid primitives: the axis-aligned box, the prism over a face
// and the cylinder. Every solid is built on new vertices shared by all its
// faces (a prism's base vertices belong to the given face), so the edge map
// hands each inner edge to exactly two faces and the shell comes out closed.
// Faces wind counter-clockwise seen from outside for positive sizes.
//
// Creation is all-or-nothing: everything that can be refused is checked, and
// every position computed, before the first entity is appended; then entities
// are appended in a fixed order (vertices, then per face its new edges, wire
// and face, then the shell and the cell). Callers hold no table lock.
#pragma once

#include <cstdint>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Shell {

// The closed six-face box with corners c0 = origin .. c6 = origin + (w, l, h):
// 8 vertices, 12 edges, 6 wires, 6 faces (bottom, top, -Y, +Y, -X, +X), 1 shell.
// Sizes are used as given (zero, negative and NaN accepted).
ShellHandle box_shell(TopologyStore& store, Point3 origin, double width, double length,
                      double height);

}  // namespace quorvelid::Shell

namespace quorvelid::Cell {

// Shell::box_shell, then a cell on it.
CellHandle box_cell(TopologyStore& store, Point3 origin, double width, double length,
                    double height);

// The extrusion of a face by height along its unit normal ((0, 0, 1) without
// one). Faces: the flipped given face (bottom), the top face, then the side
// quads [b_i, b_j, t_j, t_i] of the outer ring and of each hole ring in turn.
// Each wire of the face is extruded as its own loop: the top face keeps the
// holes, and a hole ring that winds like the outer ring about the normal is
// walked backwards so its side quads face into the hole. The given face is
// not part of the prism and is left unchanged (its normal may be cached).
// Throws DomainError kWireTooShort, before anything is created, when a wire of
// the face has fewer than 2 distinct vertices.
CellHandle prism(TopologyStore& store, FaceHandle face, double height);

// Wire::circle(centre, segments, radius) (at least 3 segments), a face on it
// and the prism of that face: bottom at centre.z, top at centre.z + height.
// The circle face stays in the store and is not part of the cell.
CellHandle cylinder(TopologyStore& store, Point3 centre, double radius, double height,
                    std::uint64_t segments);

}  // namespace quorvelid::Cell
