// Vector math on plain values: the arithmetic, measures, tests, directions and
// alignment matrix behind the Python class Vector.
//
// Two readings of a vector given as a list of components:
// - the x, y, z reading (a Point3, see xyz()): items 0, 1 and 2, a missing one
//   read as 0.0, later ones ignored; most functions take this form;
// - the all-components reading (Components): every item, however many; where
//   two lists meet item by item the result is as long as the longer one and the
//   shorter contributes 0.0 for its missing items.
//
// Notation: |v| = sqrt((x * x + y * y) + z * z) of the x, y, z reading. Sums
// run left to right in the order written, every product is rounded before it is
// added (no fused multiply-add), and sums over all components start from -0.0,
// so that an empty list sums to -0.0. Degenerate input never throws: zero
// vectors give the zeros, 0.0, false or identity each function names, and NaN
// or infinite components flow through the arithmetic.
//
// Directions follow a map convention: +y is North, +x is East, +z is Up;
// azimuths are degrees from North, clockwise towards East.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/vec3.h"
#include "geometry/matrix4.h"

namespace quorvelid::Vector {

using Components = std::vector<double>;

// Radians to degrees: the double nearest to 180/pi (multiplied, not divided).
inline constexpr double kDegreesPerRadian = 57.29577951308232;

// Below this distance of the cosine from +1 or -1 two directions count as the
// same or as opposite for transformation_matrix.
inline constexpr double kAlignedCosine = 1e-8;

// The x, y, z reading of a component list.
[[nodiscard]] Point3 xyz(const Components& v) noexcept;

// round_to_mantissa for an unsigned mantissa. A mantissa above INT32_MAX has a
// power of ten that overflows, so the value comes back unrounded.
[[nodiscard]] double round_u32(double v, std::uint32_t mantissa) noexcept;

// ---- arithmetic ----

// Item by item a + b and a - b, as long as the longer list ([] and [] give []).
[[nodiscard]] Components add(const Components& a, const Components& b);
[[nodiscard]] Components subtract(const Components& a, const Components& b);

// Item i is -0.0 + v0[i] + v1[i] + ... in list order, a vector that lacks item i
// adding 0.0; as long as the longest vector ([] without vectors).
[[nodiscard]] Components sum(const std::vector<Components>& vectors);
// sum() with each item divided by the number of vectors (not by the number of
// vectors that have that item).
[[nodiscard]] Components average(const std::vector<Components>& vectors);

// [x * s, y * s, z * s].
[[nodiscard]] Point3 multiply(Point3 v, double scalar) noexcept;

// ---- measures ----

// The sum of the squares of all items from -0.0, rounded; length() is its square
// root, rounded. Both give -0.0 for [].
[[nodiscard]] double quadrance(const Components& v, std::uint32_t mantissa) noexcept;
[[nodiscard]] double length(const Components& v, std::uint32_t mantissa) noexcept;

// |v|, unrounded (differs from length() for more than three items).
[[nodiscard]] double magnitude(Point3 v) noexcept;

// normalize_or_zero(v); set_magnitude scales that by magnitude (a zero vector
// stays zero).
[[nodiscard]] Point3 normalize(Point3 v) noexcept;
[[nodiscard]] Point3 set_magnitude(Point3 v, double magnitude) noexcept;

// [-x, -y, -z] by flipping each sign (a missing item comes out as -0.0).
[[nodiscard]] Point3 reverse(Point3 v) noexcept;

// The unit bisector (a / |a| + b / |b|) / |s|, dividing by each length; zeros
// when a, b or the sum has an exactly zero squared length (opposite vectors).
[[nodiscard]] Point3 bisect(Point3 a, Point3 b) noexcept;

// The angle in degrees, acos of the cosine clamped to [-1, 1]; 0.0 when either
// length is below tol::kDegenerate. Unrounded.
[[nodiscard]] double angle(Point3 a, Point3 b) noexcept;

// 1 - d * d / (qa * qb), rounded, with qa and qb the squared lengths over all
// items and d the dot product of the x, y, z readings; 0.0 (unrounded) when b is
// empty or qa or qb is exactly zero.
[[nodiscard]] double spread(const Components& a, const Components& b,
                            std::uint32_t mantissa) noexcept;

// ---- tests ----

// The cosine of the unit vectors (each divided by its length) above
// 1 - tolerance, respectively below tolerance - 1, strictly; false for a zero
// vector or NaN.
[[nodiscard]] bool is_parallel(Point3 a, Point3 b, double tolerance) noexcept;
[[nodiscard]] bool is_anti_parallel(Point3 a, Point3 b, double tolerance) noexcept;

// The squared raw cross product below tolerance squared, strictly: it depends
// on the vectors' sizes, and a zero vector is collinear with everything.
[[nodiscard]] bool is_collinear(Point3 a, Point3 b, double tolerance) noexcept;

// Every item (over the longer list) within tolerance, not strictly; NaN fails.
[[nodiscard]] bool is_same(const Components& a, const Components& b, double tolerance) noexcept;

// [x, y], [x, z] or [y, z] for "xy", "xz", "yz" in any letter case; [x, y, z]
// for any other text.
[[nodiscard]] Components coordinates(Point3 v, std::string_view output_type);

// ---- directions ----

struct AzimuthAltitude {
  double azimuth = 0.0;   // degrees in [0, 360), 0 for a vertical vector
  double altitude = 0.0;  // degrees in [-90, 90]
};

// Both angles rounded; both 0.0 (unrounded) below tol::kDegenerate.
[[nodiscard]] AzimuthAltitude azimuth_altitude(Point3 v, std::uint32_t mantissa) noexcept;

// [cos e * sin a, cos e * cos a, sin e] for azimuth a and altitude e in
// degrees. Unrounded.
[[nodiscard]] Point3 by_azimuth_altitude(double azimuth, double altitude) noexcept;

inline constexpr std::size_t kCompassCount = 27;
// "Origin", "Up", "Down", the eight planar names, then "Up_" and "Down_" with
// each planar name.
[[nodiscard]] const std::array<const char*, kCompassCount>& compass_names() noexcept;

// The compass name of a vector of exactly three items (nullopt otherwise):
// "Origin" when every raw component is within tolerance; otherwise the unit
// components within tolerance become 0 and the planar name ("North", ...,
// "Northeast", ...) is prefixed "Up_" or "Down_" by the sign of the up
// component ("Up" or "Down" alone without a planar name, "" with neither).
[[nodiscard]] std::optional<std::string> compass_direction(const Components& v, double tolerance);

// The rotation that turns the direction of a into the direction of b:
// - the identity when a or b has an exactly zero squared length, or when the
//   cosine c of the unit vectors is within kAlignedCosine of 1;
// - when c is within kAlignedCosine of -1, a half turn about the unit axis
//   a' × e, e the coordinate axis least aligned with a' (the first of the
//   smallest |component|), which maps a' onto -a' whatever its direction;
// - otherwise I + K + (K K) s with s = 1 / (1 + c) (Rodrigues), K the skew
//   matrix of a' × b'.
// The rotation fills the upper-left 3x3 block of an otherwise identity matrix.
[[nodiscard]] Matrix4 transformation_matrix(Point3 a, Point3 b) noexcept;

}  // namespace quorvelid::Vector
