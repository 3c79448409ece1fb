// Clipping one operand's polygons by the other operand's partition tree.
//
// Each polygon goes through the whole tree: at a node it goes to the side it
// lies on, or is split and each part goes on; at a leaf it is inside or
// outside the other solid, and kept when that is the side asked for. A polygon
// coplanar with a node follows a small table: it goes to the node's front or
// back child according to whether it faces the same way as the node's plane or
// the opposite way. Seen from the other solid, that is reading the polygon an
// infinitesimal step to one side of the shared plane, which decides the cases
// where the two boundaries coincide (kept once, or dropped by both).
//
// Polygons are clipped in parallel on the worker pool; each polygon's pieces
// depend only on the polygon and the tree, and are returned in input order, so
// the result never depends on the number of threads.
#pragma once

#include <optional>
#include <vector>

#include "boolean/bsp_tree.h"
#include "boolean/polygon.h"

namespace quorvelid::Boolean {

// Where a polygon lying in a node's plane goes: to the front child (true) or
// the back child, by whether it faces the way the plane does.
struct CoplanarRule {
  bool same_to_front = true;
  bool opposite_to_front = true;
};

// For each polygon, its pieces (rings) that lie inside the tree's solid when
// keep_inside is true, outside it otherwise. A polygon whose box misses
// `region` (when given) is taken as outside without walking the tree. Polls
// the cancellation hook between batches on the calling thread; workers stop
// early once it asked to stop.
[[nodiscard]] std::vector<std::vector<std::vector<Point3>>> clip_polygons(
    const std::vector<Polygon>& polygons, const BspTree& tree, CoplanarRule rule, bool keep_inside,
    const std::optional<Box>& region);

// The pieces of one polygon (the per-polygon step of clip_polygons).
void clip_polygon(const Polygon& polygon, const BspTree& tree, CoplanarRule rule, bool keep_inside,
                  std::vector<std::vector<Point3>>& kept);

}  // namespace quorvelid::Boolean
