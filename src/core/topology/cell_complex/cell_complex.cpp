/*
 * Builds a one-box complex and reads a complex's cells, vertices, edges and faces. The cell list
 * is copied under a read of the complex table. The other lists walk the cells in order, and each
 * entity is kept only at its first appearance.
 */
#include "topology/cell_complex/cell_complex.h"

#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_shapes.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/store/handle_set.h"

namespace quorvelid::CellComplex {

namespace {

// Runs part(cell) over the cells in order and keeps each handle once.
template <TopologyKind K, class Part>
std::vector<Handle<K>> collect(const TopologyStore& store, CellComplexHandle complex, Part&& part) {
  // Keeping only first occurrences means a repeated cell adds nothing new, and a face merged into
  // two cells appears once.
  return first_seen_over<K>(cells(store, complex), [&](CellHandle c) { return part(store, c); });
}

}  // namespace

CellComplexHandle box(TopologyStore& store, Point3 origin, double width, double length,
                      double height) {
  // by_cells still runs its merge for this single cell: with a zero size, corners land on equal
  // keys and are welded.
  const CellHandle c = Cell::box_cell(store, origin, width, length, height);
  return by_cells(store, {c});
}

std::vector<CellHandle> cells(const TopologyStore& store, CellComplexHandle complex) {
  // Returns a copy, so the caller can keep it after the read ends.
  return store.cell_complexes.read(complex, [](const CellComplexRecord& r) { return r.cells; });
}

std::vector<VertexHandle> vertices(const TopologyStore& store, CellComplexHandle complex) {
  return collect<TopologyKind::Vertex>(store, complex, Cell::vertices);
}

std::vector<EdgeHandle> edges(const TopologyStore& store, CellComplexHandle complex) {
  return collect<TopologyKind::Edge>(store, complex, Cell::edges);
}

std::vector<FaceHandle> faces(const TopologyStore& store, CellComplexHandle complex) {
  return collect<TopologyKind::Face>(store, complex, Cell::faces);
}

}  // namespace quorvelid::CellComplex
