// Welding the kept rings of a Boolean operation into a closed boundary.
//
// Phases, each a function of weld.cpp: weld_points: every point is welded by its merge key, the
// coordinates times 1e6 rounded (halves away from zero) to a saturating 64-bit integer, NaN giving
// 0; a key met among the operands' vertices takes that vertex (and its exact position), else the
// first point with the key gives the position. welded_faces: repeated neighbours are dropped from
// each ring, and rings left with no area are dropped. settle_junctions: welded vertices closer than
// 1e-6 are merged (copies of one point split by a key boundary); then, in a few passes, spikes (a
// step to a vertex and straight back) are cut from every ring, rings left with no area are dropped
// (slivers the weld flattened), and every edge that is not walked exactly once each way by two
// rings gets every vertex of such an edge lying on it (within 1e-6, farther than 1e-6 from both
// ends) inserted in order along it, so a face cut by more planes than its neighbour still shares
// its edges piece by piece. repair_open: repair, in a few passes, of what that leaves: an edge
// shorter than ten key steps that more than two rings walk is collapsed to one vertex (copies of
// one seam); across an edge still walked by more than two rings, rings of nearly one plane that
// walk it opposite ways are merged (thin tips of a fan folded over one another), a ring walking it
// both ways split; and the half-edges still unmatched are linked into loops (slivers between a cut
// and the faces beside it, a few key steps wide), each filled, walked the other way, by ear-clipped
// triangles; a loop or triangle of no area instead puts its middle vertices into the edge spanning
// them. split_bridges (weld_bridges.h): a ring that walks an edge out and back, no other ring
// walking it, is split there into its pieces when both wind its way with area (the pieces of a
// polygon that is not convex, joined by the cut line). separate_sheets (weld_sheets.h): sheets
// that touch only along an edge or at a vertex get vertices of their own there. face_components and
// assign_shells: rings that share an edge form components; a component without volume (mean
// thickness below one key step) is dropped; each other is a shell of the result, the outer boundary
// when its signed volume is not negative (all such components form the outer shell) and a void
// otherwise. Before the shells, rejoin_pieces (weld_rejoin.h) joins again the pieces of one
// operand polygon that meet along a cut only they walk, and drop_seam_vertices then drops the cut
// points left on a straight seam that only two rings walk (unless its chord is walked already);
// drop_reversed_pairs (weld_repair.h) drops every ring laid over its reverse (it bounds nothing).
// A ring of more than three vertices too small for a normal (a filler at a crossing of nearly
// coincident boundaries) is cut into triangles whose diagonals are new edges, as it would
// otherwise be a face that does not mesh.
// Vertices no ring uses are dropped, the others keep their order.
//
// Nothing here reads or writes the store.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/vec3.h"
#include "topology/store/handles.h"

namespace quorvelid::Boolean {

struct WeldedBoundary {
  std::vector<Point3> positions;
  // The operand vertex a welded vertex reuses, when its key matched one.
  std::vector<std::optional<VertexHandle>> existing;
  // Rings of welded vertex indices, in the order of the input rings.
  std::vector<std::vector<std::uint32_t>> faces;
  // Face indices per shell: the outer shell first, then one per void. Empty
  // when no face is left.
  std::vector<std::vector<std::uint32_t>> shells;
};

// Polls the cancellation hook. Cost: O(P log P) for P points, plus the
// T-junction search, which reads the vertices of unmatched edges through a tree
// of boxes.
//
// `ring_sources` gives per ring the operand polygon it is a piece of (any
// numbering, one number per polygon of either operand): pieces of one polygon
// that meet along a cut no other ring walks are joined into one face again
// (weld_rejoin.h). Empty: no ring is joined.
//
// The rings and their points number at most kMaxBooleanCount each (operand.h:
// the Boolean checks the pieces it welds), so every index into them, and into
// the vertices and edges welded from them, fits its 32 bits.
[[nodiscard]] WeldedBoundary weld(const std::vector<std::vector<Point3>>& rings,
                                  const std::vector<std::pair<VertexHandle, Point3>>& reuse,
                                  const std::vector<std::uint32_t>& ring_sources = {});

}  // namespace quorvelid::Boolean
