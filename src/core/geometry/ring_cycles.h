// A ring that visits a vertex more than once (holes that share corners with
// each other or with the outline hang there) cut into the closed sub-rings
// that each bound one piece of material.
//
// At a vertex V the ring visits k times, each visit i arrives along an edge
// from its predecessor (direction in_i, from V) and leaves along an edge to
// its successor (out_i); the ring, counter-clockwise, has its material on the
// left, so visit i claims the wedge swept counter-clockwise from out_i to
// in_i. Where holes' shared corners close a loop, the material inside the loop
// meets the rest only at such vertices and no single ring bounds it: the ring
// that bridge_holes builds then claims wedges that overlap at some V (it
// crosses itself there), and the ear loop folds. Such a V is re-paired by
// angle: each arrival leaves along the first departure clockwise from it, so
// the wedges are exactly the material sectors about V. The ring then falls
// apart into cycles, each a ring of its own for the ear loop.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polygon_triangulate.h"

namespace quorvelid::Polygon {

// The ring (labels and positions, wound either way about plane.n) as cycles
// of ring positions, in order of their first position; every position lies in
// exactly one cycle. A ring whose wedges overlap nowhere is one cycle, itself
// (positions 0 .. m - 1). Vertices where the edges about V do not alternate
// between arrivals and departures (overlapping edges, a zero side) keep their
// pairing. If any cycle would have fewer than 3 entries or not bound area the
// ring's way, the ring is kept whole. O(m log m).
[[nodiscard]] std::vector<std::vector<std::uint32_t>> pinch_cycles(
    const std::vector<std::uint32_t>& labels, const std::vector<Point3>& points,
    const Plane& plane);

// clip_ears on each cycle of pinch_cycles (as cut from a bridged ring), the
// triangles of the cycles in their order: m - 2c triangles for c cycles on a ring that bounds area.
// A ring of one cycle gives clip_ears's own triangles (and errors).
[[nodiscard]] std::vector<Triangle> clip_cycles(const std::vector<std::uint32_t>& labels,
                                                const std::vector<Point3>& points,
                                                const Plane& plane);

}  // namespace quorvelid::Polygon
