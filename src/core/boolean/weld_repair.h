// Repair of what the T-junction passes leave open or crowded: short crowded
// edges collapsed, folded tips merged, and open loops closed with triangles.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/cancel.h"
#include "base/vec3.h"
#include "boolean/weld_detail.h"
#include "topology/store/handles.h"

namespace quorvelid::Boolean::weld_detail {

// Closes what the earlier phases left open: the open half-edges are linked
// into loops (slivers of near-zero area between a cut and the faces beside
// it) and each loop is filled, walked the other way, with triangles (of no
// source). A loop
// or triangle of no area is instead closed by putting its middle vertices
// into the edge that spans them. True when a face changed or was added.
bool close_open_loops(const std::vector<Point3>& positions,
                      std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                      CancelPoll& poll);

// Merges, across every edge more than two rings walk, pairs of rings that walk
// it in opposite directions and lie in nearly one plane (normals within a few
// degrees, and the smaller ring within a small distance of the larger one's
// plane, so that no merged ring bends across a solid's crease): the tips of thin
// neighbouring faces that a cut running along them left within a key step of
// one another, which the T-junction pass threads onto one shared chain, each
// tip folded over the next (a tip the weld moved across its neighbour faces
// the other way, hence either facing). The merged ring walks the first ring
// from the edge's end round to its start, then the second ring from there
// back; a ring that walks the edge both ways is split there into two instead.
// The chains left walked both ways become spikes for remove_spikes. Every edge
// keeps its balance of walks each way. Each ring changes at most once per
// call, in face order. True when a ring changed.
bool merge_crowded_folds(const std::vector<Point3>& positions,
                         std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                         CancelPoll& poll);

// Merges the ends of every edge shorter than kCollapse that more than two
// faces walk; the end kept is an operand vertex when one is, else the lower
// row. Faces are renumbered; the repeated neighbours and flat rings that
// leaves are removed by remove_spikes. Sets crowded when any edge is walked
// by more than two faces. True when an edge was collapsed.
bool collapse_crowded_edges(const std::vector<Point3>& positions,
                            const std::vector<std::optional<VertexHandle>>& existing,
                            std::vector<std::vector<std::uint32_t>>& faces, bool& crowded,
                            CancelPoll& poll);

// Drops every pair of rings that walk the same cycle of vertices opposite
// ways (for each ring, the first waiting partner in face order): a pair bounds
// no volume, and leaves its edges walked by four rings where it lies on a
// surface. Every edge keeps its balance of walks each way. True when a pair
// was dropped. Cost linear in the rings' total length.
bool drop_reversed_pairs(std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                         CancelPoll& poll);

}  // namespace quorvelid::Boolean::weld_detail
