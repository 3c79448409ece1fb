// Centres of an entity of any kind, as points and as new vertices.
//
// The centroid is one rule for every kind: the plain mean of the positions
// Navigate::vertices lists (repeats weigh as often as they are listed). The
// centre of mass follows the kind: a vertex its position, an edge its
// midpoint, wires, faces and clusters the mean of their vertices, a shell the
// area-weighted mean of its face centres, a cell its outer shell's centre, a
// complex the volume-weighted mean of its cells' centres. Sums start at +0.0
// and run in list order; nothing is rounded. Callers hold no table lock: a
// cell volume or face normal met on the way may be cached.
#pragma once

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Centre {

// ---- centres of entities ----------------------------------------------------------

// Mean of the positions of Navigate::vertices; the origin when it lists none.
[[nodiscard]] Point3 centroid_point(const TopologyStore& store, TopologyHandle h);

// The centre of mass by the entity's kind (see above); the origin for an
// entity without vertices, a shell or cell without area, a complex without
// cells or with a total volume not above 1e-10. NaN and infinite coordinates
// propagate.
[[nodiscard]] Point3 center_of_mass_point(const TopologyStore& store, TopologyHandle h);

// Per cell of CellComplex::cells in stored order (a repeated cell counts
// again): v = Cell::volume, c = its outer shell's centre; sum(v * c) / sum(v)
// when sum(v) > 1e-10 (a NaN total fails), else the origin. The c are summed
// as offsets from the first cell's centre, then added back to it.
[[nodiscard]] Point3 complex_center_of_mass(const TopologyStore& store, CellComplexHandle complex);

// A new vertex at centroid_point / center_of_mass_point: one vertex per call,
// also at the origin fallback or on an existing vertex's position.
VertexHandle centroid(TopologyStore& store, TopologyHandle h);
VertexHandle center_of_mass(TopologyStore& store, TopologyHandle h);

}  // namespace quorvelid::Centre
