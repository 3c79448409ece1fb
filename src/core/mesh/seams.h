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
// yet: the face keeps its corners, its sides and its triangle count, and its
// edges still cancel in pairs but for its sides, now with each diagonal used
// by that face alone. Face k owns triangles [face_start[k], face_start[k + 1])
// and no mesh vertex of another face. Faces whose diagonals meet no other
// face's edge keep their triangles bit for bit, and so does a mesh in which
// no edge is used more than twice. Polls the cancellation hook.
void part_diagonals(TriangleMesh& mesh, const MeshWeld::Welded& w,
                    const std::vector<std::size_t>& face_start);

}  // namespace quorvelid::MeshSeams
