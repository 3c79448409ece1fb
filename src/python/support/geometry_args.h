// Converters between Python values and points or directions. A point or
// direction argument is any sequence of floats (not a str); each parameter
// family has its own rule for the components a short list leaves out.
#pragma once

#include "base/vec3.h"
#include "binder/compat.h"
#include "binder/convert.h"
#include "binder/typed.h"

namespace quorvelid::py {

// Every element is converted (an element that is no number is an error naming
// the argument); the first three are kept and missing ones come from pad.
Point3 to_point3_padded(const Args& a, int i, Point3 pad);

// A point: missing components are 0 ([] is the origin, [x] is (x, 0, 0)).
inline Point3 to_point(const Args& a, int i) { return to_point3_padded(a, i, {0.0, 0.0, 0.0}); }

// A direction: missing x and y are 0, a missing z is 1 ([] points up, [1, 0]
// is (1, 0, 1)).
inline Point3 to_direction_z1(const Args& a, int i) {
  return to_point3_padded(a, i, {0.0, 0.0, 1.0});
}

// The direction of a projection: omitted or None is the zero vector (which
// selects the target face's normal), anything else a direction as above.
Point3 to_projection_direction(const Args& a, int i);

// Typed arguments: a point (missing components 0), a direction (missing z 1)
// and a projection direction (None the zero vector).
template <>
struct ArgConv<Point3> {
  static constexpr Conv conv = Conv::object;
  static Point3 convert(const Args& a, int i) { return to_point(a, i); }
};
struct DirectionZ1 {
  Point3 v;
  static DirectionZ1 from_arg(const Args& a, int i) { return {to_direction_z1(a, i)}; }
};
struct ProjectionDirection {
  Point3 v;
  static ProjectionDirection from_arg(const Args& a, int i) {
    return {to_projection_direction(a, i)};
  }
};

}  // namespace quorvelid::py
