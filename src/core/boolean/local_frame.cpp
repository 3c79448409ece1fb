#include "boolean/local_frame.h"

#include <algorithm>
#include <cmath>

namespace quorvelid::Boolean {

namespace {

// The offset on one axis for the joint range [lo, hi]: mid rounded to a
// multiple of step, kept only when every x in [lo, hi] lies within a factor
// of two of it (x - c is then exact), else 0.
double axis_offset(double lo, double hi, double step) {
  const double c = std::round((lo * 0.5 + hi * 0.5) / step) * step;
  const bool exact = c > 0.0 ? (lo >= c * 0.5 && hi <= c * 2.0) : (hi <= c * 0.5 && lo >= c * 2.0);
  return c != 0.0 && exact ? c : 0.0;
}

}  // namespace

Point3 frame_offset(const Box& a, const Box& b) {
  Box joint{};
  double reach = 0.0;
  double extent = 0.0;
  for (int i = 0; i < 3; ++i) {
    joint[i] = std::fmin(a[i], b[i]);
    joint[i + 3] = std::fmax(a[i + 3], b[i + 3]);
    reach = std::fmax(reach, std::fmax(std::fabs(joint[i]), std::fabs(joint[i + 3])));
    extent = std::fmax(extent, joint[i + 3] - joint[i]);
  }
  if (!(reach > kLocalFrameReach)) return {};
  // The least power of two above the extent (and at least 2): the offset
  // then keeps few significant bits, and the moved operands lie within one
  // step of the origin.
  const double step = std::ldexp(1.0, std::max(0, std::ilogb(extent) + 1));
  return {axis_offset(joint[0], joint[3], step), axis_offset(joint[1], joint[4], step),
          axis_offset(joint[2], joint[5], step)};
}

Box moved_box(const Box& box, Point3 offset) {
  return {box[0] - offset.x, box[1] - offset.y, box[2] - offset.z,
          box[3] - offset.x, box[4] - offset.y, box[5] - offset.z};
}

void move_points(std::vector<Point3>& points, Point3 offset) {
  for (Point3& p : points) p = p - offset;
}

void move_back(std::vector<Point3>& positions, Point3 offset) {
  // An axis without offset is left alone: x + 0 would turn -0 into +0.
  const auto back = [](double& x, double c) {
    if (c != 0.0) x += c;
  };
  for (Point3& p : positions) {
    back(p.x, offset.x);
    back(p.y, offset.y);
    back(p.z, offset.z);
  }
}

}  // namespace quorvelid::Boolean
