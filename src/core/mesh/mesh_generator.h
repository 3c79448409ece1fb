// Triangle meshes made from store entities.
#pragma once

#include <cstdint>

#include "mesh/triangle_mesh.h"
#include "topology/store/store.h"

namespace quorvelid::MeshGenerator {

// The mesh of Face::triangulate of the face: mesh vertices are the distinct
// store vertices used by the triangles, in order of first use (a face vertex in
// no triangle is left out); each triangle keeps its corner order. Normals are
// owed (worked out when read: most meshes are counted, measured or written as
// STL). A face that triangulates to nothing gives the empty mesh (normals owed,
// none). Reads the store only (the face's normal may be cached); the caller
// holds no table lock. Reads each vertex once; numbering costs one table read
// per corner.
[[nodiscard]] TriangleMesh from_face(const TopologyStore& store, FaceHandle face);

// The meshes of the faces of the cell's shells, the outer shell first, then
// the inner shells (voids) in stored order, appended in shell order with their
// indices offset: faces share no mesh vertices, so a store vertex of k faces is
// listed k times and its normal comes from its own face's triangles. A
// repeated face is meshed per occurrence. Where two faces' cuts meet (the
// faces of a result folded over each other within its merge step, a face
// keeping two corners at one position), MeshSeams::part_diagonals parts their
// diagonals; a face folded so that no cut of its ring alone can be parted is
// cut as a fan from a mesh vertex of no store vertex at its centre. The
// triangles are then wound by MeshOrient::orient_outward, piece by piece over
// all the shells, whatever the winding of the faces they come from: the outer
// surface faces out of the solid and a void's surface into the void, so the
// mesh's signed volume is the cell's volume (a cell whose pieces are each
// wound outward already meshes as its faces do). Normals are owed, over the
// result (the faces' own are never worked out). Polls the cancellation hook
// between faces and while winding; the caller holds no table lock.
[[nodiscard]] TriangleMesh from_cell(const TopologyStore& store, CellHandle cell);

}  // namespace quorvelid::MeshGenerator
