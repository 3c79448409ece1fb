// The edges of a triangle mesh filed by position: each triangle's use of an
// edge under the edge's lower position number (MeshWeld), sorted there by the
// upper one. The winding (orient.h) links triangles across the edges used
// exactly twice; the seams (seams.h) are needed only where some edge is used
// more often or a triangle has two corners at one position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/cancel.h"
#include "mesh/position_weld.h"
#include "mesh/triangle_mesh.h"

namespace quorvelid::MeshEdges {

// One triangle's use of an edge, filed under the edge's lower position.
struct EdgeUse {
  std::uint32_t upper;
  std::uint32_t triangle;
  std::uint8_t side;  // the edge from corner `side` to the next
  bool forward;       // the triangle walks the edge from its lower position
};

struct Filed {
  // The uses of the edges whose lower position is p: uses[bucket[p],
  // bucket[p + 1]), sorted by upper position, then by triangle.
  std::vector<std::size_t> bucket;
  std::vector<EdgeUse> uses;
  // The null triangles (two corners at one position): no edge of their own,
  // filed nowhere.
  std::vector<std::uint8_t> null;
  // Some edge is used by three or more triangles, or some triangle is null.
  bool crowded = false;
};

// Files the edges of the mesh, w being its weld. Cost O(n log d) for n
// triangles, d the most edges at one position; polls the cancellation hook.
[[nodiscard]] Filed file(const TriangleMesh& mesh, const MeshWeld::Welded& w, CancelPoll& poll);

}  // namespace quorvelid::MeshEdges
