// Boolean operations on two axis-aligned boxes, where the exact result is one
// box or nothing. Any other pair goes on to the general route.
#pragma once

#include <optional>

#include "base/vec3.h"
#include "boolean/boolean.h"
#include "topology/store/store.h"

namespace quorvelid::Boolean {

// True when Cell::faces has exactly 6 entries, each with a normal equal (within
// 1e-10 per component) to one of +X, -X, +Y, -Y, +Z, -Z, all six present.
[[nodiscard]] bool is_axis_aligned_box(const TopologyStore& store, CellHandle cell);

// The result for boxes [a0, a1] and [b0, b1] when it is one box or nothing;
// nullopt when it is not, and the general route must decide. lo and hi below
// are the componentwise max of the least and min of the greatest corners.
// - Intersection: the box [lo, hi] when hi > lo on every axis, else the
//   failure "No intersection".
// - Union: the larger box when one contains the other; the joint box when the
//   boxes have the same extent on two axes and overlap or touch on the third.
// - Difference: a new box equal to A when there is no positive overlap; the
//   failure "Boolean operation resulted in empty geometry" when B covers A;
//   the remaining box when B covers A on two axes and one end of the third.
// New boxes are Cell::box_cell(lower corner, sizes).
[[nodiscard]] std::optional<BooleanResult> boolean_axis_aligned_boxes(TopologyStore& store,
                                                                      Point3 a0, Point3 a1,
                                                                      Point3 b0, Point3 b1,
                                                                      BooleanOperation op);

}  // namespace quorvelid::Boolean
