// The general route's local frame: operands far from the origin are cut and
// welded after both are moved by one common offset, and the result is moved
// back.
//
// The cuts and the weld compare with fixed lengths (tolerances.h: the plane
// tolerance, the near-plane test, the merge step), while their arithmetic on
// coordinates far out rounds to the spacing of the doubles there: plane
// offsets, side tests and cut points of operands 1e6 out carry errors a
// thousand times those near the origin, and where faces of the two nearly
// coincide (a sphere united with its copy shifted by 1e-6) pieces came out on
// the wrong side or were lost. Moved near the origin, the same operands are
// cut as they would be there.
//
// The offset is exact both ways for every operand coordinate: per axis it is
// a multiple of a power of two at least the joint box's largest side, taken
// only where the joint box lies within a factor of two of it (so each x - c is
// exact, Sterbenz), else 0. A point the weld takes from an operand therefore
// comes back bit for bit; a new point (a cut) rounds once on its way back.
#pragma once

#include <vector>

#include "base/vec3.h"
#include "boolean/polygon.h"

namespace quorvelid::Boolean {

// Operands whose joint box reaches at most this far from the origin (its
// largest coordinate magnitude) are cut where they lie, and their results
// keep every bit. Solids about a unit across, with copies of themselves
// turned or shifted by a little, come out there as they do at the origin
// (measured at 1e2 and 1e3), while 3e3 and 1e4 out a few more of them came
// out wrong.
inline constexpr double kLocalFrameReach = 0x1p10;

// The offset for operands with bounding boxes a and b: zero on every axis
// while they lie within kLocalFrameReach of the origin, and on an axis where
// their joint box comes near 0.
[[nodiscard]] Point3 frame_offset(const Box& a, const Box& b);

// The box moved by -offset (exact for the boxes frame_offset was given).
[[nodiscard]] Box moved_box(const Box& box, Point3 offset);

// Each point moved by -offset (an operand's ring points and its vertices'
// positions). Callers skip it for a zero offset.
void move_points(std::vector<Point3>& points, Point3 offset);

// Each position moved by +offset: the welded result back where the operands lie.
void move_back(std::vector<Point3>& positions, Point3 offset);

}  // namespace quorvelid::Boolean
