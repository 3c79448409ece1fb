// Wire kernel: construction and navigation.
//
// A wire stores its edges in the order given, one orientation flag per edge
// (true: walked from the edge's stored start to its stored end) and a closed flag
// fixed at creation. Every operation reads a wire by its walk: edge i runs from
// its walk start (stored start when its flag is true, else stored end) to its
// walk end.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Wire {

// Edges between consecutive vertices (shared through the edge map), plus the
// closing edge when close is set and there are not exactly two vertices.
// Throws DomainError "Wire requires at least 2 vertices" before creating anything
// when fewer than 2 vertices are given.
WireHandle by_vertices(TopologyStore& store, std::vector<VertexHandle> vertices, bool close);

// A wire over existing edges in the given order; orientation and closedness come
// from shared vertex handles along the walk. Creates no edge.
WireHandle by_edges(TopologyStore& store, std::vector<EdgeHandle> edges);

// The same edges in reverse order with negated flags and the same closed flag.
WireHandle reverse(TopologyStore& store, WireHandle wire);

// Copy of the edge list (order and repeats kept).
[[nodiscard]] std::vector<EdgeHandle> edges(const TopologyStore& store, WireHandle wire);
// Copy of the orientation flags.
[[nodiscard]] std::vector<bool> orientations(const TopologyStore& store, WireHandle wire);
[[nodiscard]] bool is_closed(const TopologyStore& store, WireHandle wire);

// The walk starts of the edges in order, plus the last walk end when the wire is
// not closed: n entries for a closed wire of n edges, n + 1 for an open one, none
// without edges. No de-duplication.
[[nodiscard]] std::vector<VertexHandle> vertices(const TopologyStore& store, WireHandle wire);
// vertices(), and the position of each appended to points in the same order,
// read under the same holds.
[[nodiscard]] std::vector<VertexHandle> vertices(const TopologyStore& store, WireHandle wire,
                                                 std::vector<Point3>& points);

// Faces created with the wire as outer or hole wire (creation order, repeats kept).
[[nodiscard]] std::vector<FaceHandle> faces(const TopologyStore& store, WireHandle wire);

// Arithmetic mean of the coordinates of vertices() (repeats count); origin when empty.
[[nodiscard]] Point3 center_of_mass(const TopologyStore& store, WireHandle wire);

// Positions of vertices(), in the same order.
[[nodiscard]] std::vector<Point3> vertex_points(const TopologyStore& store, WireHandle wire);

// One edge-list entry as the wire walks it.
struct WalkEdge {
  VertexHandle start;
  VertexHandle end;
};
// Every edge-list entry from its walk start to its walk end, in list order.
[[nodiscard]] std::vector<WalkEdge> walk(const TopologyStore& store, WireHandle wire);

// The positions of one walked edge.
struct WalkSegment {
  Point3 start;
  Point3 end;
};
// walk() with the positions of each entry's ends.
[[nodiscard]] std::vector<WalkSegment> walk_segments(const TopologyStore& store, WireHandle wire);
[[nodiscard]] std::vector<WalkSegment> walk_segments(const TopologyStore& store,
                                                     const std::vector<WalkEdge>& ends);

// Walk start of the first entry and walk end of the last; none without edges.
[[nodiscard]] std::optional<VertexHandle> start_vertex(const TopologyStore& store, WireHandle wire);
[[nodiscard]] std::optional<VertexHandle> end_vertex(const TopologyStore& store, WireHandle wire);

// A new wire over the edges plus the edge joining the walk's end back to its
// start, with orientation and closedness derived as by_edges does. A wire that
// is already closed, or has no edges, is returned itself.
WireHandle close(TopologyStore& store, WireHandle wire);

// One open one-edge wire per edge-list entry, in list order.
std::vector<WireHandle> split(TopologyStore& store, WireHandle wire);

}  // namespace quorvelid::Wire
