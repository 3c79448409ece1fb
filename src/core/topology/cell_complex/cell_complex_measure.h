// Cell complex measures: the summed cell volume and the boundary area.
// Callers hold no table lock (cell volumes and face normals may be cached).
#pragma once

#include "topology/store/store.h"

namespace quorvelid::CellComplex {

// -0.0 plus Cell::volume of each cell of cells() in order (repeats counted):
// -0.0 without cells.
[[nodiscard]] double volume(const TopologyStore& store, CellComplexHandle complex);

// The area of the complex's boundary: over faces() in order, the faces of
// which exactly one entry of Face::cells belongs to the complex, their
// Face::area summed from -0.0. A face two cells share after the merge lists
// both and is left out. Cost: one set lookup per parent entry.
[[nodiscard]] double area(const TopologyStore& store, CellComplexHandle complex);

}  // namespace quorvelid::CellComplex
