// Vertex reads: coordinates, the edges made on a vertex, its neighbours.
#pragma once

#include <cstdint>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Vertex {

// The vertex's coordinates, copied under a shared hold of the vertex table.
[[nodiscard]] Point3 point(const TopologyStore& store, VertexHandle vertex);

// Euclidean distance between the two positions, summed (dx^2 + dy^2) + dz^2
// before the root.
[[nodiscard]] double distance(const TopologyStore& store, VertexHandle a, VertexHandle b);

// The vector from the first position to the second: to - from, by component.
[[nodiscard]] Point3 vector_between(const TopologyStore& store, VertexHandle from, VertexHandle to);

// Positions of the given vertices, read under one shared hold of the vertex table.
[[nodiscard]] std::vector<Point3> points(const TopologyStore& store,
                                         const std::vector<VertexHandle>& vertices);

// Every edge created with the vertex as start or end, in creation order, each once.
[[nodiscard]] std::vector<EdgeHandle> edges(const TopologyStore& store, VertexHandle vertex);

// For each edge of edges(): its far end (the vertex itself once for a self-loop).
// Edges that no longer touch the vertex (after a cell-complex merge) are skipped;
// repeats stay.
[[nodiscard]] std::vector<VertexHandle> adjacent_vertices(const TopologyStore& store,
                                                          VertexHandle vertex);

}  // namespace quorvelid::Vertex
