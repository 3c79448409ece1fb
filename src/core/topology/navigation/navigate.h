// Navigation from an entity of any kind to the entities of one kind that it
// contains or that contain it.
//
// One function per target kind, dispatching on the source's kind to the
// per-kind collectors or to the source record's own parent list; each keeps
// its collector's order and rule on repeats. Navigate itself removes repeats
// only where it merges the lists of several cells (the wires and shells of a
// cell complex), keeping first occurrences. A kind with no relation to the
// target gives an empty list. The source itself is a one-entry list. Callers
// hold no table lock; nothing is written.
#pragma once

#include <vector>

#include "topology/store/store.h"

namespace quorvelid::Navigate {

// Vertex: itself. Edge: its start, then its end (both for a self-loop). Wire:
// Wire::vertices (walk order, repeats kept). Face, Shell, Cell, CellComplex,
// Cluster: their vertex collectors (each vertex once).
[[nodiscard]] std::vector<VertexHandle> vertices(const TopologyStore& store, TopologyHandle h);
// Vertex: the edges made on it. Wire and Face: their edge lists (repeats kept).
// Shell, Cell, CellComplex, Cluster: each edge once.
[[nodiscard]] std::vector<EdgeHandle> edges(const TopologyStore& store, TopologyHandle h);
// Edge: the wires made with it (one entry per occurrence). Face: outer wire,
// then holes. Shell, Cell: each wire once. CellComplex: Cell::wires of each
// cell, merged. Vertex, Cluster: none.
[[nodiscard]] std::vector<WireHandle> wires(const TopologyStore& store, TopologyHandle h);
// Edge, Wire: the faces using it. Shell, Cell: their face lists (a cell's keeps
// repeats). CellComplex, Cluster: each face once. Vertex: none.
[[nodiscard]] std::vector<FaceHandle> faces(const TopologyStore& store, TopologyHandle h);
// Face: the shells made with it. Cell: outer, then inner shells. CellComplex:
// Cell::shells of each cell, merged. Vertex, Edge, Wire, Cluster: none.
[[nodiscard]] std::vector<ShellHandle> shells(const TopologyStore& store, TopologyHandle h);
// Face: the cells listing it. Shell: its recorded cells (creation order,
// repeats kept). CellComplex: its cell list. Cluster: each cell once.
[[nodiscard]] std::vector<CellHandle> cells(const TopologyStore& store, TopologyHandle h);
// Cell: its recorded complexes (creation order, repeats kept). Others: none.
[[nodiscard]] std::vector<CellComplexHandle> cell_complexes(const TopologyStore& store,
                                                            TopologyHandle h);

}  // namespace quorvelid::Navigate
