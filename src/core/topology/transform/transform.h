// TopologyTransform: copies of entities under a Matrix4.
//
// A copy is built on new vertices at the transformed positions (MatrixUtil::apply,
// division by w included) and rebuilt through the ordinary constructors; the
// source is never changed and shares nothing with its copy, and every record
// of the copy starts with an empty dictionary and no cached normal or volume.
//
// Phases of every copy but the vertex's and the edge's:
//  1. plan (reads only): the source's distinct vertices in order of first
//     meeting, each given a slot through a VertexMap (source handle -> slot),
//     and each wire described by slots: its walk (Wire::vertices), rebuilt by
//     Wire::by_vertices, or, for a lone wire and for a face wire whose walk has
//     fewer than 2 vertices, its stored edges with their orientation flags and
//     its closed flag, copied edge for edge;
//  2. positions: the matrix applied to each slot's vertex;
//  3. append, in a fixed order that fixes the order of the new ids: every new
//     vertex in slot order, then face by face the outer wire (edges in walk
//     order, then the wire), each hole the same, the face; then the shells
//     (a cell's outer shell first, then its inner shells in stored order),
//     then the cell; a cell complex appends its cells one after the other and
//     merges them with CellComplex::by_cells last.
// Nothing is appended before phase 3, whose rows are reserved first, so a plan
// that fails (a stale row, memory, cancellation) creates nothing.
//
// One VertexMap serves a whole face, wire, shell or cell (all its shells): vertices shared
// within the source stay shared in the copy, and since TopologyStore::add_edge
// returns the edge already made for a pair of new vertices, so do edges (edge
// identity follows vertex pairs: two source edges on the same two vertices
// become one). Coincident but distinct source vertices stay distinct. A closed
// shell whose faces share their vertices therefore comes out closed.
//
// Callers hold the outer store lock shared and no table lock. Plans and appends
// poll the cancellation hook between steps, never under a table lock. Handles
// must denote existing rows (a stale one throws StaleHandleError).
#pragma once

#include "geometry/matrix4.h"
#include "topology/store/store.h"

namespace quorvelid::TopologyTransform {

// A new vertex at the transformed position; never reuses one at that place.
VertexHandle transform_vertex(TopologyStore& store, VertexHandle vertex, const Matrix4& m);

// A new edge in the source's direction between two new vertices (start's copy
// made first): a self-loop becomes an edge between two coincident vertices.
EdgeHandle transform_edge(TopologyStore& store, EdgeHandle edge, const Matrix4& m);

// A faithful copy: the same number of edges in the same order, each between the
// copies of its ends (shared vertices stay shared), the source's orientation
// flags (a flag missing from a short flag list reads as forward) and its closed
// flag. A wire without edges gives an empty wire with the source's closed flag.
WireHandle transform_wire(TopologyStore& store, WireHandle wire, const Matrix4& m);

// Each wire rebuilt on the mapped copy of its walk with its own closed flag;
// a wire whose walk has fewer than 2 vertices (no edges, or a closed wire of
// one edge) copied edge for edge as transform_wire does.
FaceHandle transform_face(TopologyStore& store, FaceHandle face, const Matrix4& m);

// The faces rebuilt on one VertexMap (filled for all faces before any face is
// rebuilt), then Shell::by_faces, which derives the closed flag afresh.
ShellHandle transform_shell(TopologyStore& store, ShellHandle shell, const Matrix4& m);

// Every shell of the cell copied as transform_shell does, on one VertexMap,
// and a cell on the copies: the copy of the outer shell is its outer shell,
// the copies of the inner shells (voids) its inner shells in the same order.
// A face that an earlier shell of the cell lists is not copied again.
CellHandle transform_cell(TopologyStore& store, CellHandle cell, const Matrix4& m);

// Each cell copied on its own as transform_cell does (voids included), in
// stored order (copies of two cells share nothing), then CellComplex::by_cells
// of the copies, which merges them.
CellComplexHandle transform_cell_complex(TopologyStore& store, CellComplexHandle complex,
                                         const Matrix4& m);

// The copy of any entity but a cluster, by kind; a cluster is a precondition
// violation (DomainError "clusters are not transformed"): callers refuse it first.
TopologyHandle transform(TopologyStore& store, TopologyHandle entity, const Matrix4& m);

}  // namespace quorvelid::TopologyTransform
