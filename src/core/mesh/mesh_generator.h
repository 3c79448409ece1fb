// Triangle meshes made from store entities.
#pragma once

#include <cstdint>

#include "mesh/triangle_mesh.h"
#include "topology/store/store.h"

namespace quorvelid::MeshGenerator {

// The mesh of Face::triangulate of the face: mesh vertices are the distinct
// store vertices used by the triangles, in order of first use (a face vertex in
// no triangle is left out); each triangle keeps its corner order. Normals are
// computed. A face that triangulates to nothing gives the empty mesh (normals
// present and empty). Reads the store only (the face's normal may be cached);
// the caller holds no table lock. Cost: one hash lookup per corner.
[[nodiscard]] TriangleMesh from_face(const TopologyStore& store, FaceHandle face);

}  // namespace quorvelid::MeshGenerator
