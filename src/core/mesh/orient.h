// The outward winding of a solid's triangle mesh, worked out piece by piece
// from where the solid lies, not from how its faces happen to be stored.
#pragma once

#include "mesh/edge_file.h"
#include "mesh/triangle_mesh.h"

namespace quorvelid::MeshOrient {

// Winds the triangles of a solid's mesh so that every piece faces out of the
// solid: a piece lying inside an odd number of other pieces (a void; an island
// in a void lies inside two) has negative signed volume, any other piece
// positive, and within a piece each edge two triangles share is walked once
// each way. Corners are matched by exact position (-0.0 as 0.0), so meshes
// whose faces list their corners apart (one mesh vertex per face) are read as
// one surface.
//
// A piece is what is connected across edges that exactly two triangles use.
// An edge of three or more triangles (sheets touching along it, a face listed
// twice) links none of them: which of the sheets meet there is a question of
// the geometry around the edge, and where they are one piece its triangles
// are reached over their other edges. A triangle with two corners at one
// position (null: no area and no edge of its own) joins no piece and is wound
// as the triangle before it (else after it), the triangles of a face lying
// together and being wound alike. A surface that cannot be wound consistently
// keeps the winding each triangle was first given.
//
// A triangle is turned by swapping its corners 1 and 2: the vertices, their
// order, the triangle order and each triangle's corner set never change, and a
// mesh whose pieces are each wound consistently changes only by whole pieces
// turned (not at all when they face out already).
//
// Cost: O(n log d) for n triangles, d the most edges at one position. With
// several pieces, each piece whose bounding box lies within another's is
// tested by winding numbers about that other's triangles. Polls the
// cancellation hook; throws OverflowError past 4294967294 vertices or
// triangles.
void orient_outward(TriangleMesh& mesh);

// The same, with edges the mesh's edges filed (MeshEdges::file on its weld).
void orient_outward(TriangleMesh& mesh, const MeshEdges::Filed& edges);

}  // namespace quorvelid::MeshOrient
