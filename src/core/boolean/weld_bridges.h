// Splitting rings that bridge separate pieces of one face.
//
// A polygon that is not convex, cut by a plane, may come out of the clip as one
// ring whose pieces are joined along the cut line by bridges: an edge the ring
// walks out along and later back (the three teeth of a comb cut across come
// back as one ring through two bridges). The edge rule pairs such a bridge with
// itself, so the shell reads as closed, but the face has no area along it and
// its triangles cannot pair with the faces beside the pieces. A ring is split
// at a bridge into its two pieces when both wind the ring's way with area of
// their own; a bridge to a piece wound the other way (a hole joined to its
// outer boundary) is kept.
#pragma once

#include <cstdint>
#include <vector>

#include "base/cancel.h"
#include "base/vec3.h"
#include "boolean/weld_detail.h"

namespace quorvelid::Boolean::weld_detail {

// Splits the rings at their bridges, as above: an edge walked exactly twice,
// both times by one ring (`numbers` gives per half-edge, rings in order and
// entries in order, the number of its undirected edge, below edge_count).
// Each split ring is replaced in place by its pieces, the one holding its first
// vertex first; a ring that was split, or took part in a split, has no source
// (kNoSource) afterwards. True when a ring was split (the numbers are then stale). Cost:
// linear in the half-edges, plus the length of a bridged ring per bridge.
bool split_bridges(const std::vector<Point3>& positions,
                   std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                   const std::vector<std::uint32_t>& numbers, std::uint32_t edge_count,
                   CancelPoll& poll);

}  // namespace quorvelid::Boolean::weld_detail
