// Roofs over a base face (a footprint or a top floor): flat (the prism), shed,
// hip (the pyramid) and gable. A roof is made of new vertices, faces, a shell
// and a cell; the base face itself is not part of it (its flipped copy is).
// Shed, hip and gable roofs rise along +Z and, over a face with holes, cover
// its outer boundary only, so the solid is closed. Callers hold no table lock.
#pragma once

#include <string_view>

#include "topology/store/store.h"

namespace quorvelid::Cell {

enum class RoofType { Flat, Shed, Hip, Gable };

// The roof named by a text, compared after full Unicode lower-casing: "flat",
// "shed", "hip" or "hipped"; anything else (gable, gabled, dome, ...) is a
// gable roof.
[[nodiscard]] RoofType roof_type(std::string_view text) noexcept;

// The ridge roof over the base's outer ring b_0 .. b_(n-1) (pyramid_roof below
// 4 vertices). The ridge runs at the mean base height plus height across the
// whole plan extent, along X unless the base is deeper along Y, from rA (the
// low end) to rB. Each base vertex takes its plan-nearer ridge end (ties and
// NaN distances to rB); an edge whose ends take the same ridge end gets the
// triangle [b_i, b_j, r], any other the quad [b_i, b_j, r_j, r_i]. Faces: the
// flipped base, then one per base edge in order. A rectangle gives two gable
// triangles and two slope quads: a closed shell of volume w l h / 2.
CellHandle gable_roof(TopologyStore& store, FaceHandle base, double height);

// The shed roof over the outer ring b_0 .. b_(n-1) (Cell::prism below 3
// vertices): new top vertices t_i, raised by height for i < n / 2 and at b_i's
// position otherwise. Faces: the flipped base, the top face over t, then the
// side quads [b_i, b_j, t_j, t_i] (zero area between unraised vertices).
CellHandle shed_roof(TopologyStore& store, FaceHandle base, double height);

// The roof of the type: Cell::prism, shed_roof, pyramid_roof or gable_roof.
CellHandle roof(TopologyStore& store, FaceHandle base, double height, RoofType type);

}  // namespace quorvelid::Cell
