// Matrix4: the one transformation type of the kernel, and MatrixUtil, the
// functions that build, combine and apply it.
//
// A Matrix4 is 4x4 64-bit floats addressed m[r][c] (row r, column c), stored
// row after row. It acts on column vectors: a point (x, y, z) is taken as
// (x, y, z, 1) and multiplied from the right, so the translation sits in the
// last column and the bottom row yields the homogeneous weight w. A product
// a·b applied to a point applies b first, then a.
//
// Every sum below is evaluated left to right in the order written and every
// product is rounded before it is added (no fused multiply-add), so results are
// the same bit for bit on every build.
#pragma once

#include <array>
#include <vector>

#include "base/vec3.h"

namespace quorvelid {

using Matrix4 = std::array<std::array<double, 4>, 4>;

namespace MatrixUtil {

// Degrees to radians: the double nearest to pi/180. Angles are multiplied by
// it, never divided by 180, so that every rotation rounds the same way.
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

[[nodiscard]] Matrix4 identity() noexcept;

// Rotation by Euler angles in degrees: Rz·Ry·Rx, grouped as (Rz·Ry)·Rx, so a
// point turns about x first, then y, then z; each turn is right-handed. Nothing
// is rounded (cos 90 degrees stays about 6e-17).
[[nodiscard]] Matrix4 rotation(double rx, double ry, double rz) noexcept;

// diag(sx, sy, sz, 1).
[[nodiscard]] Matrix4 scaling(double sx, double sy, double sz) noexcept;

// The identity with (tx, ty, tz) in the last column.
[[nodiscard]] Matrix4 translation(double tx, double ty, double tz) noexcept;

// Entry by entry a + b and a - b.
[[nodiscard]] Matrix4 add(const Matrix4& a, const Matrix4& b) noexcept;
[[nodiscard]] Matrix4 subtract(const Matrix4& a, const Matrix4& b) noexcept;

// The product a·b: out[i][j] = (((0 + a[i][0]·b[0][j]) + a[i][1]·b[1][j]) +
// a[i][2]·b[2][j]) + a[i][3]·b[3][j]; the sum starts from +0.0.
[[nodiscard]] Matrix4 multiply(const Matrix4& a, const Matrix4& b) noexcept;

// out[r][c] = m[c][r].
[[nodiscard]] Matrix4 transpose(const Matrix4& m) noexcept;

// The point moved by m. All sixteen entries take part (no affine shortcut, so
// an infinite coordinate meets zero entries as NaN). The result is divided by
// the weight w only when |w| > tol::kDegenerate strictly; a tiny, zero or NaN w
// leaves (x', y', z') undivided.
[[nodiscard]] Point3 apply(const Matrix4& m, Point3 p) noexcept;

// A matrix from 4 rows of 4 values, checked in this order: the number of rows
// (DomainError "Matrix must have 4 rows"), then each row in turn (DomainError
// "Each row must have 4 columns" at the first row of another length).
[[nodiscard]] Matrix4 from_rows(const std::vector<std::vector<double>>& rows);

inline constexpr const char* kWrongRowCount = "Matrix must have 4 rows";
inline constexpr const char* kWrongColumnCount = "Each row must have 4 columns";

}  // namespace MatrixUtil

}  // namespace quorvelid
