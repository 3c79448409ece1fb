// Threading the vertices that lie on an edge into it, and cutting spikes
// from the rings: the passes that match every edge once each way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/cancel.h"
#include "base/vec3.h"
#include "boolean/weld_edges.h"

namespace quorvelid::Boolean::weld_detail {

// Inserts into every edge not walked exactly once each way every vertex of
// such an edge that lies on it (within kOnEdge, clear of both ends), in order
// along it. True when a vertex was inserted; `grown_faces` gets the rows of the
// rings that changed, in order, and `open_count` the number of open
// half-edges. The edges are searched on the worker pool, the vertices found
// gathered in edge order, and the rings then grown on this thread; the edges
// the rings gained are touched in `walks`.
bool split_at_t_junctions(const std::vector<Point3>& positions,
                          std::vector<std::vector<std::uint32_t>>& faces, WalkTracker& walks,
                          std::vector<std::uint32_t>& grown_faces, std::size_t& open_count,
                          CancelPoll& poll);

// Removes from each ring every spike (a step to a vertex and straight back,
// x y x becoming x) and the repeated neighbours that leaves, cyclically; then
// drops rings left with fewer than 3 vertices or no area (and
// their sources). A sliver the weld
// flattened onto a line ends as such a ring once its long side carries the
// vertices of its other sides. True when a ring changed. The rings are
// reduced on the worker pool.
bool remove_spikes(const std::vector<Point3>& positions,
                   std::vector<std::vector<std::uint32_t>>& faces, Sources& source);

// The same for the rings `only` names (rows in order), the others being left
// as they are: a ring remove_spikes left is free of spikes and repeated
// neighbours, cyclically, so a second call would leave it as it is, and
// `only` may name just the rings changed since the last call. The edges of
// every ring changed or dropped, before and after, are touched in `walks`.
bool remove_spikes(const std::vector<Point3>& positions,
                   std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                   CancelPoll& poll, WalkTracker& walks, const std::vector<std::uint32_t>& only);

}  // namespace quorvelid::Boolean::weld_detail
