// Edge kernel: the point readers behind every edge computation (edge geometry
// is never stored or cached) and the edge's parent lists.
#pragma once

#include <cstdint>
#include <vector>

#include "base/vec3.h"
#include "topology/store.h"

namespace quorvelid::Edge {

// The two end vertices as stored (the direction the edge was created with).
[[nodiscard]] std::pair<VertexHandle, VertexHandle> vertices(const TopologyStore& store,
                                                             std::uint32_t index);
// Coordinates of the start (end) vertex: the edge is read under a shared hold,
// released, then the vertex.
[[nodiscard]] Point3 start_point(const TopologyStore& store, std::uint32_t index);
[[nodiscard]] Point3 end_point(const TopologyStore& store, std::uint32_t index);

// Every wire created with the edge, one entry per occurrence.
[[nodiscard]] std::vector<WireHandle> wires(const TopologyStore& store, std::uint32_t index);
// Every face whose outer or hole wires use the edge, each once.
[[nodiscard]] std::vector<FaceHandle> faces(const TopologyStore& store, std::uint32_t index);

}  // namespace quorvelid::Edge
