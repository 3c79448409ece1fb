// Separating the sheets of a welded boundary that meet only along an edge or
// at a vertex, so that each sheet is closed by the edge rule on its own.
//
// Notation: a half-edge is one walk of a ring along an edge (ring f, entry i,
// from faces[f][i] to the next entry); a corner is the entry itself, at vertex
// faces[f][i]. Twins: an edge walked once each way pairs its two walks; an
// edge walked k times each way (k > 1: two solids touching along it) pairs
// each walk with the walk next to it around the edge on the side of the solid
// its ring bounds (rings face outward, so the solid lies behind each one).
// Corners: the corner of half-edge h is joined to the corner of the twin of
// the half-edge entering it, so the corners of one sheet around a vertex form
// one fan. A vertex with several fans, every half-edge at it paired, is where
// sheets touch: each fan after the first gets a copy of the vertex of its own
// (same position, no operand vertex).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/cancel.h"
#include "base/vec3.h"
#include "topology/store/handles.h"

namespace quorvelid::Boolean::weld_detail {

// Copies the vertices where sheets touch, as above; `numbers` gives per
// half-edge (rings in order, entries in order) the number of its undirected
// edge, below edge_count. True when a vertex was copied (the edges' numbers
// are then stale). Copies are appended to positions and existing, by the
// corner that first meets them. Edges whose walks cannot be paired (walked an
// odd number of times, or unevenly each way) pair nothing, and a vertex at
// such an edge is left whole. Cost: linear in the half-edges, plus a sort of
// the walks of each edge walked more than twice.
bool separate_sheets(std::vector<Point3>& positions,
                     std::vector<std::optional<VertexHandle>>& existing,
                     std::vector<std::vector<std::uint32_t>>& faces,
                     const std::vector<std::uint32_t>& numbers, std::uint32_t edge_count,
                     CancelPoll& poll);

}  // namespace quorvelid::Boolean::weld_detail
