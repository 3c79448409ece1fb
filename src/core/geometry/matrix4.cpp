/*
 * Builds, combines and applies the row-major Matrix4 of the header, with no shared state, so the
 * functions may be called in any order. The builders return fixed patterns with their arguments
 * placed in single entries. add, subtract, multiply and transpose loop over all sixteen entries.
 * apply turns a point into a point, and from_rows is the one checked entry point, taking nested
 * vectors.
 */
#include "geometry/matrix4.h"

#include <cmath>

#include "base/errors.h"
#include "base/tolerances.h"

namespace quorvelid::MatrixUtil {

Matrix4 identity() noexcept {
  return {{{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}};
}

Matrix4 rotation(double rx, double ry, double rz) noexcept {
  const double ax = rx * kRadiansPerDegree;
  const double ay = ry * kRadiansPerDegree;
  const double az = rz * kRadiansPerDegree;
  const double cx = std::cos(ax);
  const double sx = std::sin(ax);
  const double cy = std::cos(ay);
  const double sy = std::sin(ay);
  const double cz = std::cos(az);
  const double sz = std::sin(az);
  const Matrix4 mx{
      {{1.0, 0.0, 0.0, 0.0}, {0.0, cx, -sx, 0.0}, {0.0, sx, cx, 0.0}, {0.0, 0.0, 0.0, 1.0}}};
  const Matrix4 my{
      {{cy, 0.0, sy, 0.0}, {0.0, 1.0, 0.0, 0.0}, {-sy, 0.0, cy, 0.0}, {0.0, 0.0, 0.0, 1.0}}};
  const Matrix4 mz{
      {{cz, -sz, 0.0, 0.0}, {sz, cz, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}};
  // Grouped as (mz·my)·mx, so a point meets mx first. For example, rx = 90 gives cx about 6e-17
  // and sx = 1, which sends (0, 1, 0) to (0, 6e-17, 1).
  return multiply(multiply(mz, my), mx);
}

Matrix4 scaling(double sx, double sy, double sz) noexcept {
  return {{{sx, 0.0, 0.0, 0.0}, {0.0, sy, 0.0, 0.0}, {0.0, 0.0, sz, 0.0}, {0.0, 0.0, 0.0, 1.0}}};
}

Matrix4 translation(double tx, double ty, double tz) noexcept {
  return {{{1.0, 0.0, 0.0, tx}, {0.0, 1.0, 0.0, ty}, {0.0, 0.0, 1.0, tz}, {0.0, 0.0, 0.0, 1.0}}};
}

Matrix4 add(const Matrix4& a, const Matrix4& b) noexcept {
  Matrix4 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out[r][c] = a[r][c] + b[r][c];
  }
  return out;
}

Matrix4 subtract(const Matrix4& a, const Matrix4& b) noexcept {
  Matrix4 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out[r][c] = a[r][c] - b[r][c];
  }
  return out;
}

Matrix4 multiply(const Matrix4& a, const Matrix4& b) noexcept {
  Matrix4 out;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Starting from +0.0 turns an all-negative-zero sum into +0.0.
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a[i][k] * b[k][j];
      out[i][j] = sum;
    }
  }
  return out;
}

Matrix4 transpose(const Matrix4& m) noexcept {
  Matrix4 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out[r][c] = m[c][r];
  }
  return out;
}

Point3 apply(const Matrix4& m, Point3 p) noexcept {
  const auto row = [&](int r) {
    // The translation entry m[r][3] is added last, standing for the point's implicit weight 1.
    return ((m[r][0] * p.x + m[r][1] * p.y) + m[r][2] * p.z) + m[r][3];
  };
  const double x = row(0);
  const double y = row(1);
  const double z = row(2);
  // For finite p and a bottom row of 0, 0, 0, 1, w is exactly 1, and the division leaves x, y and
  // z unchanged.
  const double w = row(3);
  // A NaN w fails the comparison and is not divided by either.
  if (std::fabs(w) > tol::kDegenerate) return {x / w, y / w, z / w};
  return {x, y, z};
}

Matrix4 from_rows(const std::vector<std::vector<double>>& rows) {
  if (rows.size() != 4) throw DomainError(kWrongRowCount);
  // Every row's length is checked before any entry is copied, so a bad row throws before the loop
  // below indexes rows[r][c].
  for (const std::vector<double>& row : rows) {
    if (row.size() != 4) throw DomainError(kWrongColumnCount);
  }
  Matrix4 m;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m[r][c] = rows[r][c];
  }
  return m;
}

}  // namespace quorvelid::MatrixUtil
