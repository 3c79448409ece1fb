// The seams of a cell's mesh: the faces are triangulated one by one, and a
// diagonal one face cuts can run between two corners that another face joins
// too (by a side of its own or a diagonal of its own). The faces of a Boolean
// result can fold over each other within the merge step (a sliver face lying
// on its neighbour, two faces overlapping near a welded corner), and there
// such diagonals meet: the mesh then uses that edge four times, and it cannot
// read back as a closed surface although every face is cut completely and the
// shells are closed. A face can also keep two corners at one position (the
// weld merged a point into one of them but left both), and a triangle joining
// them has an edge from a position to itself, which pairs with nothing.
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
// frees it): the face keeps its corners and its triangle count. A face still
// crowded then, or with a triangle on two corners at one position, is cut
// afresh when its triangles cut a ring without holes: the ring is split into
// loops at the positions it passes twice, and each loop of 3 or more corners
// takes, of its triangulations whose diagonals no other triangle uses (up to
// 64 corners), the one whose thinnest triangle turns most about the face, or
// else a fan from a new mesh vertex at the mean of its positions (appended to
// the mesh and to w). Such a face's triangles fill its own slots first; more
// are appended at the end of the mesh, fewer leave the mesh shorter. Either
// way the sides of the face stay as they were (a side between two corners at
// one position, or a spike out and back, as the pair of steps it was). Face k
// owns triangles [face_start[k], face_start[k + 1]) and no mesh vertex of
// another face. Faces whose diagonals meet no other face's edge, and which
// have no triangle on two corners at one position, keep their triangles bit
// for bit: a mesh whose edges MeshEdges::file finds not crowded needs no
// call. Polls the cancellation hook.
void part_diagonals(TriangleMesh& mesh, MeshWeld::Welded& w,
                    const std::vector<std::size_t>& face_start);

}  // namespace quorvelid::MeshSeams
