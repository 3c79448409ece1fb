/*
 * Builds cells on a shell and reads back their shells, faces, edges, wires and vertices. Every
 * reader starts from shells(), which lists the outer shell first and then the inner shells.
 * faces() concatenates the per-shell lists and keeps repeats. Edges, wires and vertices go through
 * collect(), which hands back a lone shell's list directly and otherwise merges the per-shell
 * lists, keeping each entity's first occurrence. Construction always adds the cell with an empty
 * list of inner shells.
 */
#include "topology/cell/cell.h"

#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/store/handle_set.h"

namespace quorvelid::Cell {

namespace {

// Part is a per-shell reader such as Shell::edges, called as part(store, shell); K names the
// handle kind it returns.
template <TopologyKind K, class Part>
std::vector<Handle<K>> collect(const TopologyStore& store, CellHandle cell, Part&& part) {
  const std::vector<ShellHandle> ss = shells(store, cell);
  // One shell (the primitives, by_shell, by_faces and a cell without voids,
  // however made): its list is already free of repeats. A cell with voids (a
  // Boolean's, or a copy of one) walks all its shells.
  if (ss.size() == 1) return part(store, ss.front());
  // The same per-shell reader runs for each shell in shells() order, so the outer shell's entities
  // come first in the merged list.
  return first_seen_over<K>(ss, [&](ShellHandle s) { return part(store, s); });
}

}  // namespace

// The empty braces give the new cell no inner shells.
CellHandle by_shell(TopologyStore& store, ShellHandle shell) { return store.add_cell(shell, {}); }

CellHandle by_faces(TopologyStore& store, std::vector<FaceHandle> faces) {
  const ShellHandle shell = Shell::by_faces(store, std::move(faces));
  return store.add_cell(shell, {});
}

ShellHandle outer_shell(const TopologyStore& store, CellHandle cell) {
  return store.cells.read(cell, [](const CellRecord& r) { return r.outer_shell; });
}

std::vector<ShellHandle> shells(const TopologyStore& store, CellHandle cell) {
  // The copy is built inside the read callback, so outer and inner shells come from one consistent
  // read of the record.
  return store.cells.read(cell, [](const CellRecord& r) {
    std::vector<ShellHandle> out;
    out.reserve(r.inner_shells.size() + 1);
    out.push_back(r.outer_shell);
    out.insert(out.end(), r.inner_shells.begin(), r.inner_shells.end());
    return out;
  });
}

std::vector<FaceHandle> faces(const TopologyStore& store, CellHandle cell) {
  std::vector<FaceHandle> out;
  for (const ShellHandle& s : shells(store, cell)) {
    const std::vector<FaceHandle> part = Shell::faces(store, s);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

std::vector<EdgeHandle> edges(const TopologyStore& store, CellHandle cell) {
  return collect<TopologyKind::Edge>(store, cell, Shell::edges);
}

std::vector<WireHandle> wires(const TopologyStore& store, CellHandle cell) {
  return collect<TopologyKind::Wire>(store, cell, Shell::wires);
}

std::vector<VertexHandle> vertices(const TopologyStore& store, CellHandle cell) {
  return collect<TopologyKind::Vertex>(store, cell, Shell::vertices);
}

}  // namespace quorvelid::Cell
