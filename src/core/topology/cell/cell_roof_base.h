// Pieces shared by the pyramid builder, the round solids and the roofs: the
// base of a pyramid or roof (the outer ring of the base face and its
// positions; holes are left out, so a roof over a face with holes covers its
// whole outer boundary and closes) and the closed face through a ring.
#pragma once

#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Cell {

struct RoofBase {
  // The outer wire's distinct vertices in walking order (Face::vertices for a
  // face without holes) and their positions.
  std::vector<VertexHandle> vertices;
  std::vector<Point3> points;
  bool has_holes = false;

  // Mean of the positions, summed from +0.0 in order as Face::center_of_mass
  // does; the origin without vertices.
  [[nodiscard]] Point3 mean() const;
};

// Reads the base (shared holds only; creates nothing).
[[nodiscard]] RoofBase roof_base(const TopologyStore& store, FaceHandle base);

// The bottom of a roof: Face::flip of the base, or, for a base with holes, a
// face on its reversed outer wire alone.
FaceHandle flip_outer(TopologyStore& store, FaceHandle base, const RoofBase& b);

// A face without holes on the closed wire through the vertices (edges shared
// through the edge map).
FaceHandle closed_face(TopologyStore& store, std::vector<VertexHandle> ring);

}  // namespace quorvelid::Cell
