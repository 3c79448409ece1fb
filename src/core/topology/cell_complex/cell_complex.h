// Cell complex kernel: construction (the merge of the given cells) and
// navigation. A complex is an ordered list of cells, kept exactly as given
// (repeats included); its vertices, edges and faces are read through its cells.
// Callers hold no table lock.
#pragma once

#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::CellComplex {

// ---- construction ---------------------------------------------------------------

// The complex of the cells as given, after merging them in place:
//  - vertices of the cells with equal keys (vertex_key) are welded: the ends
//    of the cells' edges are replaced by the first vertex met with that key
//    (cells in order, within a cell the order of Cell::vertices);
//  - a face whose face key (the sorted vertex keys of its welded vertices) was
//    met before is replaced, in the stored face list of the shell where it is
//    found, by the first face with that key, which then lists that cell and
//    shell as parents;
//  - each given cell lists the new complex once per occurrence.
// Vertex records and the edge map stay as they were: a welded vertex keeps its
// edge list and the edge map keeps each rewritten edge under the pair of rows
// it was created for. Replaced faces and welded vertices stay in the store.
//
// All-or-nothing: the whole merge is planned from shared reads first; the
// complex is appended (the one allocation the store can refuse) and parent-list
// room reserved before any existing record is rewritten. A failure before that
// point has changed nothing but the appended rows, which the caller's rollback
// takes back. Cost: one hash lookup per vertex, edge and face entry.
CellComplexHandle by_cells(TopologyStore& store, std::vector<CellHandle> cells);

// Shell::box_shell, a cell on it and by_cells of that cell alone.
CellComplexHandle box(TopologyStore& store, Point3 origin, double width, double length,
                      double height);

// ---- navigation -----------------------------------------------------------------

// Copy of the cell list (order and repeats kept).
[[nodiscard]] std::vector<CellHandle> cells(const TopologyStore& store, CellComplexHandle complex);

// Cell::vertices, Cell::edges and Cell::faces of each cell in order, each
// entity once (first occurrence over the whole walk kept): a face shared by
// two cells is listed once.
[[nodiscard]] std::vector<VertexHandle> vertices(const TopologyStore& store,
                                                 CellComplexHandle complex);
[[nodiscard]] std::vector<EdgeHandle> edges(const TopologyStore& store, CellComplexHandle complex);
[[nodiscard]] std::vector<FaceHandle> faces(const TopologyStore& store, CellComplexHandle complex);

}  // namespace quorvelid::CellComplex
