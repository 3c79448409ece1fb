// Rounding and normalisation helpers shared by every measure of the kernel.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "base/vec3.h"

namespace quorvelid {

// 10 raised to m by repeated squaring, the reciprocal taken last for negative m.
// Exact for |m| <= 22; beyond that it overflows to inf or underflows to 0 as m grows.
[[nodiscard]] double pow10i(std::int32_t m) noexcept;

// round(x * 10^m) / 10^m, halves away from zero. x comes back unchanged when 10^m or
// x * 10^m is not finite; when 10^m underflows to zero every finite x rounds to a zero
// with the sign of x.
[[nodiscard]] double round_to_mantissa(double x, std::int32_t m) noexcept;

// v rounded to an integer (halves away from zero) as a signed 64-bit integer,
// saturated at the ends of the range; NaN gives 0. The merge keys of
// coordinates (v = c * scale) are read through it.
[[nodiscard]] std::int64_t round_saturated(double v) noexcept;

// The merge key of one coordinate, the one rule by which the Boolean's weld
// and CellComplex::by_cells merge points: round(c * tol::kMergeKeyScale)
// (halves away from zero) as a signed 64-bit integer, saturated at the ends of
// the range; NaN gives 0. Multiplying (never dividing by 1e-6) keeps 5e-7 on
// key 1.
[[nodiscard]] std::int64_t merge_key(double c) noexcept;

// A point's key: the merge keys of x, y and z.
using MergeKey = std::array<std::int64_t, 3>;
[[nodiscard]] inline MergeKey merge_key(Point3 p) noexcept {
  return {merge_key(p.x), merge_key(p.y), merge_key(p.z)};
}

// v scaled by 1/|v| when that reciprocal is finite and positive, else the zero vector.
// Inline: meshes normalise one vector per vertex.
[[nodiscard]] inline Point3 normalize_or_zero(Point3 v) noexcept {
  const double inv = 1.0 / length(v);
  if (std::isfinite(inv) && inv > 0.0) return v * inv;
  return {0.0, 0.0, 0.0};
}

}  // namespace quorvelid
