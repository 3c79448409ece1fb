// The seams of a cell's mesh: the faces are triangulated one by one, and a
// diagonal one face cuts can run between two corners that another face joins
// too (by a side of its own or a diagonal of its own). The faces of a Boolean
// result can fold over each other within the merge step (a sliver face lying
// on its neighbour, two faces overlapping near a welded corner), and there
// such diagonals meet: the mesh then uses that edge four times, and it cannot
// read back as a closed surface although every face is cut completely and the
// shells are closed.
#pragma once

#include <cstddef>
#include <vector>

#include "mesh/position_weld.h"
#include "mesh/triangle_mesh.h"

namespace quorvelid::MeshSeams {

// Gives every diagonal that another face also uses (corners matched by
// position, w being the mesh's weld) the other diagonal of the quadrilateral
// it splits, where that one joins two positions no triangle of the mesh joins
// yet (first flipping a neighbouring side of the quadrilateral when that
// frees it). A face still crowded then, when its triangles cut a ring without
// holes of at most 64 corners, is cut afresh: of its ring's
// triangulations whose diagonals no other triangle uses, the one whose
// thinnest triangle turns most about the face. Either way the face keeps its
// corners, its sides and its triangle count, and its edges still cancel in
// pairs but for its sides. Face k owns triangles [face_start[k],
// face_start[k + 1]) and no mesh vertex of another face. Faces whose
// diagonals meet no other face's edge keep their triangles bit for bit, and
// a mesh in which no edge is used more than twice is only counted (no map).
// Polls the cancellation hook.
void part_diagonals(TriangleMesh& mesh, MeshWeld::Welded& w,
                    const std::vector<std::size_t>& face_start);

}  // namespace quorvelid::MeshSeams
