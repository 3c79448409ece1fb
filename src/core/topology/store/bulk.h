// Whole-cell reads and appends, and appends of many vertices and edges at
// once: each table is read or written under one hold instead of one hold per
// record, with exactly the records, ids, parent lists and edge-map entries the
// per-record functions give.
//
// Reading takes one shared hold per table, one table at a time except wires
// with edges (in the store's lock order). Appending reserves every row first,
// then holds the vertex table once for the new vertices, the edge map once to
// find or claim every vertex pair (TopologyStore::claim_edges; claimed pairs
// are left pending, as add_edge leaves one while it creates the edge), the
// face, wire, edge and vertex tables once for every edge, wire and face, the
// edge map once more to settle the claimed pairs, and then appends the shells
// and the cell through TopologyStore::add_shell and add_cell. The edge-map
// lock is never held with a table lock; callers hold no lock. The append
// polls for cancellation before it claims pairs and after it settles them;
// in between (claims pending, tables held) its polls read the operation's
// token only, so a signal handler that calls the module runs at those two
// points and never waits for this append.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Bulk {

// The vertex rings of a cell's faces, flat. Shells as Cell::shells gives them,
// faces in each shell's stored order (repeats kept), per face its
// Face::vertex_rings (outer ring first) with each vertex's position.
struct CellRings {
  // Faces of shell s: [shell_faces[s], shell_faces[s + 1]); one entry per shell plus one.
  std::vector<std::uint32_t> shell_faces;
  // Rings of face f: [face_rings[f], face_rings[f + 1]).
  std::vector<std::uint32_t> face_rings;
  // Entries of ring r in ring_vertices and ring_points: [ring_entries[r], ring_entries[r + 1]).
  std::vector<std::uint32_t> ring_entries;
  std::vector<VertexHandle> ring_vertices;
  std::vector<Point3> ring_points;
  // Cell::vertices (each vertex once, in order of first meeting along the
  // rings) and their positions.
  std::vector<VertexHandle> vertices;
  std::vector<Point3> points;

  [[nodiscard]] std::size_t shell_count() const noexcept { return shell_faces.size() - 1; }
};

// Throws StaleHandleError for a cell row past its table, as Cell::shells does.
// Cost: linear in the rings' total length.
[[nodiscard]] CellRings read_cell_rings(const TopologyStore& store, CellHandle cell);

// Appends a cell bounded by rings over a vertex list. Vertex i is existing[i]
// when set, else a new vertex at positions[i] (new ones in list order). Then
// per ring, in order, what Wire::by_vertices(ring, close = true) and
// TopologyStore::add_face(wire, {}) create; then per entry of shells (ring
// indices; the first is the outer shell, the others voids) what
// Shell::by_faces creates; then the cell, as TopologyStore::add_cell. Rows are
// reserved before anything is created (OutOfMemory as Table::reserve). Throws
// DomainError kWireTooShort for a ring of fewer than 2 vertices, and
// DomainError for an index out of range or no shell, before creating anything.
CellHandle add_cell_by_rings(TopologyStore& store, const std::vector<Point3>& positions,
                             const std::vector<std::optional<VertexHandle>>& existing,
                             const std::vector<std::vector<std::uint32_t>>& rings,
                             const std::vector<std::vector<std::uint32_t>>& shells);

// A vertex per point, in order: the rows, ids and records that
// TopologyStore::add_vertex gives one point at a time, appended under one hold
// of the vertex table with the ids drawn as one block.
std::vector<VertexHandle> add_vertices(TopologyStore& store, const std::vector<Point3>& points);

// The edges of pairs of a vertex list: per pair (i, j), in order, what
// TopologyStore::add_edge(vertices[i], vertices[j]) gives (the edge recorded
// for the two vertex rows, or a new edge from vertices[i] to vertices[j],
// recorded for them), with the same rows, ids, parent lists and edge-map
// entries. The new edges are appended under one hold of the edge and vertex
// tables, their ids drawn as one block. Many pairs of rows that no edge names
// yet (a new graph's vertices), given in ascending order of their keys, are
// recorded as one run of the edge map (PairEdgeMap, hold_fresh); other pairs
// are found or claimed in one sweep (TopologyStore::claim_edges). Throws
// DomainError for an index past the list, before anything is created.
std::vector<EdgeHandle> add_edges(
    TopologyStore& store, const std::vector<VertexHandle>& vertices,
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);

}  // namespace quorvelid::Bulk
