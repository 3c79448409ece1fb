/*
 * Routes navigation from any entity to the entities of one target kind. Each function switches on
 * the handle's kind and does one of three things: hands off to that kind's own collector, wraps
 * the handle itself as a one-entry list, or reads a parent list straight from the store record.
 * Kinds with no path fall through to an empty list. Only a cell complex's wires and shells are
 * assembled here: merged_over_cells walks the complex's cells and keeps first occurrences, so
 * these two lists are the only ones whose repeat rule Navigate sets itself.
 */
#include "topology/navigation/navigate.h"

#include "topology/cell/cell.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/cluster/cluster.h"
#include "topology/edge/edge.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/store/handle_set.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::Navigate {

namespace {

using Kind = TopologyKind;

// Reinterprets the handle as kind K without checking it, so the case label that calls this must
// match K.
template <Kind K>
std::vector<Handle<K>> itself(TopologyHandle h) {
  return {h.as<K>()};
}

// part(cell) over the complex's cells in stored order, each entity kept the
// first time it is met (one hash set over the whole walk).
template <Kind K, class Part>
std::vector<Handle<K>> merged_over_cells(const TopologyStore& store, CellComplexHandle complex,
                                         Part&& part) {
  // The lambda binds store so first_seen_over sees a one-argument function of the cell. For
  // example, cells A then B sharing wire w give w once, at its place in A's list.
  return first_seen_over<K>(CellComplex::cells(store, complex),
                            [&](CellHandle c) { return part(store, c); });
}

}  // namespace

std::vector<VertexHandle> vertices(const TopologyStore& store, TopologyHandle h) {
  switch (h.kind) {
    case Kind::Vertex:
      return itself<Kind::Vertex>(h);
    case Kind::Edge: {
      // Nothing is merged here, so a self-loop edge lists its one vertex twice.
      const auto [s, e] = Edge::vertices(store, h.as<Kind::Edge>());
      return {s, e};
    }
    case Kind::Wire:
      return Wire::vertices(store, h.as<Kind::Wire>());
    case Kind::Face:
      return Face::vertices(store, h.as<Kind::Face>());
    case Kind::Shell:
      return Shell::vertices(store, h.as<Kind::Shell>());
    case Kind::Cell:
      return Cell::vertices(store, h.as<Kind::Cell>());
    case Kind::CellComplex:
      return CellComplex::vertices(store, h.as<Kind::CellComplex>());
    case Kind::Cluster:
      return Cluster::vertices(store, h.as<Kind::Cluster>());
  }
  // Reached only for a kind value outside the enumerators, because every case above returns.
  return {};
}

std::vector<EdgeHandle> edges(const TopologyStore& store, TopologyHandle h) {
  switch (h.kind) {
    case Kind::Vertex:
      return Vertex::edges(store, h.as<Kind::Vertex>());
    case Kind::Edge:
      return itself<Kind::Edge>(h);
    case Kind::Wire:
      return Wire::edges(store, h.as<Kind::Wire>());
    case Kind::Face:
      return Face::edges(store, h.as<Kind::Face>());
    case Kind::Shell:
      return Shell::edges(store, h.as<Kind::Shell>());
    case Kind::Cell:
      return Cell::edges(store, h.as<Kind::Cell>());
    case Kind::CellComplex:
      return CellComplex::edges(store, h.as<Kind::CellComplex>());
    case Kind::Cluster:
      return Cluster::edges(store, h.as<Kind::Cluster>());
  }
  return {};
}

std::vector<WireHandle> wires(const TopologyStore& store, TopologyHandle h) {
  switch (h.kind) {
    case Kind::Edge:
      return Edge::wires(store, h.as<Kind::Edge>());
    case Kind::Wire:
      return itself<Kind::Wire>(h);
    case Kind::Face:
      return Face::wires(store, h.as<Kind::Face>());
    case Kind::Shell:
      return Shell::wires(store, h.as<Kind::Shell>());
    case Kind::Cell:
      return Cell::wires(store, h.as<Kind::Cell>());
    case Kind::CellComplex:
      // A wire on a face shared by two cells of the complex would appear in both cells' lists; the
      // merge keeps it once.
      return merged_over_cells<Kind::Wire>(store, h.as<Kind::CellComplex>(), Cell::wires);
    // Vertex and Cluster have no wire relation here and give an empty list.
    default:
      return {};
  }
}

std::vector<FaceHandle> faces(const TopologyStore& store, TopologyHandle h) {
  switch (h.kind) {
    case Kind::Edge:
      return Edge::faces(store, h.as<Kind::Edge>());
    case Kind::Wire:
      return Wire::faces(store, h.as<Kind::Wire>());
    case Kind::Face:
      return itself<Kind::Face>(h);
    case Kind::Shell:
      return Shell::faces(store, h.as<Kind::Shell>());
    case Kind::Cell:
      return Cell::faces(store, h.as<Kind::Cell>());
    case Kind::CellComplex:
      return CellComplex::faces(store, h.as<Kind::CellComplex>());
    case Kind::Cluster:
      return Cluster::faces(store, h.as<Kind::Cluster>());
    // Only Vertex reaches this default among the enumerated kinds.
    default:
      return {};
  }
}

std::vector<ShellHandle> shells(const TopologyStore& store, TopologyHandle h) {
  switch (h.kind) {
    case Kind::Face:
      return Face::shells(store, h.as<Kind::Face>());
    case Kind::Shell:
      return itself<Kind::Shell>(h);
    case Kind::Cell:
      return Cell::shells(store, h.as<Kind::Cell>());
    case Kind::CellComplex:
      // Shells of different cells are merged the same way as wires, keeping first occurrences
      // across the whole walk.
      return merged_over_cells<Kind::Shell>(store, h.as<Kind::CellComplex>(), Cell::shells);
    default:
      return {};
  }
}

std::vector<CellHandle> cells(const TopologyStore& store, TopologyHandle h) {
  switch (h.kind) {
    case Kind::Face:
      return Face::cells(store, h.as<Kind::Face>());
    case Kind::Shell:
      // Shell has no collector of its own here; the list is the shell record's parent list, read
      // through the member pointer.
      return store.parents_of(h.as<Kind::Shell>(), &ShellRecord::cells);
    case Kind::Cell:
      return itself<Kind::Cell>(h);
    case Kind::CellComplex:
      return CellComplex::cells(store, h.as<Kind::CellComplex>());
    case Kind::Cluster:
      return Cluster::cells(store, h.as<Kind::Cluster>());
    default:
      return {};
  }
}

std::vector<CellComplexHandle> cell_complexes(const TopologyStore& store, TopologyHandle h) {
  switch (h.kind) {
    case Kind::Cell:
      // Read from the cell record's own parent list, so order and repeats are as the record keeps
      // them.
      return store.parents_of(h.as<Kind::Cell>(), &CellRecord::cell_complexes);
    case Kind::CellComplex:
      return itself<Kind::CellComplex>(h);
    default:
      return {};
  }
}

}  // namespace quorvelid::Navigate
