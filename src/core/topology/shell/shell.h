// Shell kernel: construction and navigation.
//
// A shell is a list of faces kept exactly as given (order and repeats), with a
// closed flag fixed once at creation by the edge rule: closed when every edge
// handle met in the faces' edge lists occurs there exactly twice. Edges are
// compared by handle, never by position, so faces built on separate vertices
// at the same places share nothing. Callers hold no table lock.
#pragma once

#include <vector>

#include "topology/store/store.h"

namespace quorvelid::Shell {

// The shell of the faces as given (nothing checked), listed on each face once
// per occurrence. The edges are counted before any lock is taken; an empty
// list, or faces without edges, gives a closed shell. Cost: one hash lookup per
// edge entry.
ShellHandle by_faces(TopologyStore& store, std::vector<FaceHandle> faces);

// The closed flag fixed at creation.
[[nodiscard]] bool is_closed(const TopologyStore& store, ShellHandle shell);

// Copy of the face list in stored order (repeats kept).
[[nodiscard]] std::vector<FaceHandle> faces(const TopologyStore& store, ShellHandle shell);

// Face::edges, Face::wires and Face::vertices of each face in order, each
// entity once (first occurrence over the whole walk kept).
[[nodiscard]] std::vector<EdgeHandle> edges(const TopologyStore& store, ShellHandle shell);
[[nodiscard]] std::vector<WireHandle> wires(const TopologyStore& store, ShellHandle shell);
[[nodiscard]] std::vector<VertexHandle> vertices(const TopologyStore& store, ShellHandle shell);

}  // namespace quorvelid::Shell
