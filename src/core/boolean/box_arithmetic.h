// Boolean operations on two axis-aligned boxes, where the exact result is one
// box or nothing. Any other pair goes on to the general route. Plain boxes in,
// an outcome out: the caller creates the box it names.
#pragma once

#include <cstdint>
#include <optional>

#include "base/vec3.h"
#include "boolean/operation.h"
#include "boolean/polygon.h"

namespace quorvelid::Boolean {

struct BoxOutcome {
  enum class Kind : std::uint8_t {
    NewBox,          // a new box [lo, hi]
    NoIntersection,  // the failure "No intersection"
    Empty,           // the failure "Boolean operation resulted in empty geometry"
  };
  Kind kind = Kind::NewBox;
  Point3 lo{};
  Point3 hi{};
};

// The outcome for boxes a and b ({min x, min y, min z, max x, max y, max z})
// when it is one box or nothing; nullopt when it is not, and the general route
// must decide. lo and hi below are the componentwise max of the least and min
// of the greatest corners.
// - Intersection: the box [lo, hi] when hi > lo on every axis, else
//   NoIntersection.
// - Union: the larger box when one contains the other; the joint box when the
//   boxes have the same extent on two axes and overlap or touch on the third.
// - Difference: a new box equal to A when there is no positive overlap; Empty
//   when B covers A; the remaining box when B covers A on two axes and one end
//   of the third.
[[nodiscard]] std::optional<BoxOutcome> box_arithmetic(const Box& a, const Box& b,
                                                       BooleanOperation op);

}  // namespace quorvelid::Boolean
