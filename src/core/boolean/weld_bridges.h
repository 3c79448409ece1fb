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
// A ring is split at its first bridge (from its first entry) that parts it, and
// its pieces split alike; it is replaced in place by its pieces, the one
// holding its first vertex first; a ring that walks a bridge has no source
// (kNoSource) afterwards. A bridge that does not part a ring is not tried
// again on its pieces (it could only come to part one at the rounding of its
// area test). True when a ring was split (the numbers are then stale). Cost:
// linear in the half-edges, plus per bridge tried the length of the smaller
// piece it parts (m log m over the splits of a ring of m entries).
bool split_bridges(const std::vector<Point3>& positions,
                   std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                   const std::vector<std::uint32_t>& numbers, std::uint32_t edge_count,
                   CancelPoll& poll);

}  // namespace quorvelid::Boolean::weld_detail
