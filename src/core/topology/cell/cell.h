// Cell kernel: construction and navigation. A cell is an outer shell and any
// inner shells (voids), fixed at creation; it is read through all its shells
// (a Boolean's result and the copies of a cell carry voids). Only the centre
// of mass reads the outer shell alone (Cell::center_of_mass says why).
// Callers hold no table lock.
#pragma once

#include <vector>

#include "topology/store/store.h"

namespace quorvelid::Cell {

// A cell on the shell (no inner shells); nothing is validated.
CellHandle by_shell(TopologyStore& store, ShellHandle shell);
// Shell::by_faces, then a cell on that shell.
CellHandle by_faces(TopologyStore& store, std::vector<FaceHandle> faces);

// The outer shell, read under a shared hold of the cell table.
[[nodiscard]] ShellHandle outer_shell(const TopologyStore& store, CellHandle cell);
// The outer shell, then the inner shells in stored order.
[[nodiscard]] std::vector<ShellHandle> shells(const TopologyStore& store, CellHandle cell);

// Shell::faces of each shell, concatenated (repeats kept).
[[nodiscard]] std::vector<FaceHandle> faces(const TopologyStore& store, CellHandle cell);
// Shell::edges, Shell::wires and Shell::vertices of each shell in order, each
// entity once (first occurrence over the whole walk kept).
[[nodiscard]] std::vector<EdgeHandle> edges(const TopologyStore& store, CellHandle cell);
[[nodiscard]] std::vector<WireHandle> wires(const TopologyStore& store, CellHandle cell);
[[nodiscard]] std::vector<VertexHandle> vertices(const TopologyStore& store, CellHandle cell);

}  // namespace quorvelid::Cell
