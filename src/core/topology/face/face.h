// Face kernel: structure, construction and navigation.
//
// A face is one outer wire and any number of hole wires, fixed at creation.
// Nothing about them is validated: the outer wire may be open, empty or
// non-planar, holes may lie anywhere and a wire may be given twice; every
// function here copes with such faces. Each takes the face's handle and expects
// its caller to hold no table lock: the face table is held shared only while
// record fields are copied, never across a call into the wire functions.
#pragma once

#include <cstdint>
#include <vector>

#include "base/hash.h"
#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Face {

// ---- construction -------------------------------------------------------------
// A face records its wires as given: none is copied, closed or checked.

// A face on the outer wire, without holes.
FaceHandle by_wire(TopologyStore& store, WireHandle outer);
// The first wire is the outer wire, the rest are holes in order. Throws
// DomainError "At least one wire required" for an empty list.
FaceHandle by_wires(TopologyStore& store, std::vector<WireHandle> wires);
FaceHandle by_external_internal_boundaries(TopologyStore& store, WireHandle outer,
                                           std::vector<WireHandle> holes);
// A face on Wire::by_vertices(vertices, close = true): its edges are shared
// through the edge map. Throws DomainError "Wire requires at least 2 vertices"
// before creating anything when fewer than 2 vertices are given.
FaceHandle by_vertices(TopologyStore& store, std::vector<VertexHandle> vertices);
// A new face on the face's outer wire with its holes followed by the given ones;
// the face itself is unchanged.
FaceHandle add_internal_boundaries(TopologyStore& store, FaceHandle face,
                                   const std::vector<WireHandle>& holes);

// ---- structure and navigation ---------------------------------------------------

// The outer wire, read under a shared hold of the face table.
[[nodiscard]] WireHandle external_boundary(const TopologyStore& store, FaceHandle face);
// The hole wires in stored order.
[[nodiscard]] std::vector<WireHandle> internal_boundaries(const TopologyStore& store,
                                                          FaceHandle face);
// The outer wire, then the holes in stored order (repeats kept).
[[nodiscard]] std::vector<WireHandle> wires(const TopologyStore& store, FaceHandle face);

// Wire::edges of each wire of wires(), concatenated; repeats kept.
[[nodiscard]] std::vector<EdgeHandle> edges(const TopologyStore& store, FaceHandle face);
// Wire::vertices of each wire of wires(), flattened, each vertex once (first
// occurrence kept): the repeated start of a wire that returns to its first
// vertex and the vertices a hole shares with an earlier wire are dropped.
[[nodiscard]] std::vector<VertexHandle> vertices(const TopologyStore& store, FaceHandle face);

// One entry per wire of wires(): its Wire::vertices with repeats within that
// wire dropped (first occurrence kept). The outer ring is the head of
// vertices(); a hole keeps the vertices it shares with other wires, so each
// ring stays a closed loop of its own.
[[nodiscard]] std::vector<std::vector<VertexHandle>> vertex_rings(const TopologyStore& store,
                                                                  FaceHandle face);

// A wire's walk and the positions of its vertices.
struct Walk {
  std::vector<VertexHandle> vertices;
  std::vector<Point3> points;
};

// One entry per wire of wires(): its Wire::vertices with a last entry that
// repeats the first and steps that stay on one vertex dropped. A ring that
// visits a vertex twice (a hole joined to its outer boundary by a bridge walked
// both ways, or a spike walked out and back, as a Boolean keeps a face no cut
// crossed) keeps both visits: vertex_rings would keep the first only and fold
// the ring across the hole or the spike. A ring without such revisits equals
// its vertex_rings entry.
[[nodiscard]] std::vector<Walk> walks(const TopologyStore& store, FaceHandle face);

// Parent lists: shells created with the face (repeats kept), cells listing it.
[[nodiscard]] std::vector<ShellHandle> shells(const TopologyStore& store, FaceHandle face);
[[nodiscard]] std::vector<CellHandle> cells(const TopologyStore& store, FaceHandle face);

// A new face on the reversed outer wire (created first) and the reversed holes in
// stored order; it shares every edge with the given face, which is unchanged.
FaceHandle flip(TopologyStore& store, FaceHandle face);

// Faces that list an edge of this face, in order of first meeting along edges(),
// each once, this face excluded. Cost O(edges + their face lists).
[[nodiscard]] std::vector<FaceHandle> adjacent_faces(const TopologyStore& store, FaceHandle face);

// Edges common to both faces, each once, in the iteration order of a hash set
// of the smaller edge set (a's when both have as many distinct edges). The
// hasher has fixed keys, so the same store history gives the same order.
[[nodiscard]] std::vector<EdgeHandle> shared_edges(const TopologyStore& store, FaceHandle a,
                                                   FaceHandle b);

// Every edge of edges() is used by exactly two faces anywhere in the store
// (true without edges).
[[nodiscard]] bool is_manifold(const TopologyStore& store, FaceHandle face);

}  // namespace quorvelid::Face
