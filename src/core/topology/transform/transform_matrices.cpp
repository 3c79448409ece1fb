/*
 * Builds the affine matrices for scaling and rotation about a point. unit_axis turns any finite
 * non-zero axis into a unit vector, rescaling first when its squared length overflows or
 * underflows, and fix_origin fills the translation column so the origin maps to itself.
 */
#include "topology/transform/transform_matrices.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"

namespace quorvelid::TopologyTransform {

namespace {

// 1 / |a| when that is finite and positive (the rule of normalize_or_zero).
bool inverse_length(Point3 a, double& inv) {
  // A zero axis gives inv = +inf, an overflowing sum of squares gives inv = 0 and a NaN component
  // gives NaN; the test below rejects all three.
  inv = 1.0 / std::sqrt((a.x * a.x + a.y * a.y) + a.z * a.z);
  return std::isfinite(inv) && inv > 0.0;
}

Point3 unit_axis(Point3 a) {
  double inv = 0.0;
  if (inverse_length(a, inv)) return {a.x * inv, a.y * inv, a.z * inv};
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z)) {
    throw DomainError(kBadRotationAxis);
  }
  const double k = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
  if (k == 0.0) throw DomainError(kBadRotationAxis);
  // The largest component becomes +-1, so the squares neither overflow nor vanish.
  const Point3 b{a.x / k, a.y / k, a.z / k};
  if (!inverse_length(b, inv)) throw DomainError(kBadRotationAxis);
  return {b.x * inv, b.y * inv, b.z * inv};
}

// The last column that keeps o fixed under the 3x3 block of m.
void fix_origin(Matrix4& m, Point3 o) {
  const double oc[3] = {o.x, o.y, o.z};
  for (int i = 0; i < 3; ++i) {
    // Example: a 90° turn about z with o = (1, 0, 0) has row 0 = (0, -1, 0) and row 1 = (1, 0, 0),
    // giving m[0][3] = 1 and m[1][3] = -1, so o maps back to (1, 0, 0).
    m[i][3] = oc[i] - ((m[i][0] * o.x + m[i][1] * o.y) + m[i][2] * o.z);
  }
  m[3] = {0.0, 0.0, 0.0, 1.0};
}

}  // namespace

Matrix4 scaling_about(Point3 o, double x, double y, double z) noexcept {
  Matrix4 m{};
  // Example: x = 2 and o.x = 1 give a last entry of -1, so x = 1 maps to 2·1 - 1 = 1 and stays
  // fixed.
  m[0] = {x, 0.0, 0.0, (1.0 - x) * o.x};
  m[1] = {0.0, y, 0.0, (1.0 - y) * o.y};
  m[2] = {0.0, 0.0, z, (1.0 - z) * o.z};
  m[3] = {0.0, 0.0, 0.0, 1.0};
  return m;
}

Matrix4 rotation_about(Point3 origin, Point3 axis, double angle_degrees) {
  const Point3 n = unit_axis(axis);
  const double theta = angle_degrees * MatrixUtil::kRadiansPerDegree;
  const double s = std::sin(theta);
  const double c = std::cos(theta);
  const double t = 1.0 - c;
  const double txx = (t * n.x) * n.x;
  const double txy = (t * n.x) * n.y;
  const double txz = (t * n.x) * n.z;
  const double tyy = (t * n.y) * n.y;
  const double tyz = (t * n.y) * n.z;
  const double tzz = (t * n.z) * n.z;
  Matrix4 m{};
  m[0] = {c + txx, txy - s * n.z, txz + s * n.y, 0.0};
  m[1] = {txy + s * n.z, c + tyy, tyz - s * n.x, 0.0};
  m[2] = {txz - s * n.y, tyz + s * n.x, c + tzz, 0.0};
  fix_origin(m, origin);
  return m;
}

}  // namespace quorvelid::TopologyTransform
