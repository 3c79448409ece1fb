// Cell measures: area, volume (cached in the record), bounding box,
// compactness, centre and point containment. Callers hold no table lock:
// volume() takes the cell table exclusively to fill its cache.
#pragma once

#include <array>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Cell {

// Per shell the sum of Face::area over its faces (from -0.0), the per-shell
// sums added from -0.0: -0.0 without faces.
[[nodiscard]] double area(const TopologyStore& store, CellHandle cell);

// The cached volume, else, with v_i the sum from 0.0 of the volumes of
// shell i's components in Shell::nested_components of Cell::shells (nesting
// counted over all shells together), v_0 minus (-0.0 plus -v_i over the inner
// shells in order), stored as the cache (even 0.0 for an open shell) and
// returned. For voids that lie in the outer shell and in no other component
// this is the outer shell's volume minus the sum of the voids' volumes.
[[nodiscard]] double volume(const TopologyStore& store, CellHandle cell);

// {min x, min y, min z, max x, max y, max z} over Cell::vertices from the
// first vertex; a NaN coordinate never replaces a number. All zeros without
// vertices.
[[nodiscard]] std::array<double, 6> bounding_box(const TopologyStore& store, CellHandle cell);

// 36 pi V^2 / A^3 (volume first, then area): 1 for a sphere, smaller for any
// other shape; 0.0 when the area is below 1e-10, NaN for a NaN area.
[[nodiscard]] double compactness(const TopologyStore& store, CellHandle cell);

// Shell::center_of_mass of the outer shell: the area-weighted centre of the
// cell's outer boundary. Inner shells are ignored by definition (the centre is
// that of the outline a model is placed by, not a centroid of the material).
[[nodiscard]] Point3 center_of_mass(const TopologyStore& store, CellHandle cell);

// Ray parity over Cell::faces (all shells, repeats kept) by SolidRayCast: +X
// first, a skewed direction whenever a hit lands on an edge or vertex of the
// face it hits. False without faces.
[[nodiscard]] bool contains_point(const TopologyStore& store, CellHandle cell, Point3 p);

}  // namespace quorvelid::Cell
