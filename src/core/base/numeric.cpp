#include "base/numeric.h"

#include <cmath>
#include <limits>

#include "base/tolerances.h"

namespace quorvelid {

namespace {

// 10^0 .. 10^22, each exact as a double: what the squaring loop below gives
// for these exponents (every factor and product on the way is exact), read
// from a table because a mantissa of a few digits is rounded on almost every
// measure a user asks for.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::int32_t kExactPowerMax = 22;

}  // namespace

double pow10i(std::int32_t m) noexcept {
  if (m >= -kExactPowerMax && m <= kExactPowerMax) {
    return m >= 0 ? kExactPowers[m] : 1.0 / kExactPowers[-m];
  }
  double base = 10.0;
  double r = 1.0;
  // Work on the magnitude in 64 bits so that INT32_MIN does not overflow.
  std::int64_t e = m;
  const bool recip = e < 0;
  if (recip) e = -e;
  while (true) {
    if (e & 1) r *= base;
    e /= 2;
    if (e == 0) break;
    base *= base;
  }
  return recip ? 1.0 / r : r;
}

double round_to_mantissa(double x, std::int32_t m) noexcept {
  const double f = pow10i(m);
  if (f == 0.0) {
    if (std::isfinite(x)) return std::copysign(0.0, x);
    return x;
  }
  if (!std::isfinite(f)) return x;
  const double scaled = x * f;
  if (!std::isfinite(scaled)) return x;
  return std::round(scaled) / f;
}

std::int64_t round_saturated(double v) noexcept {
  const double r = std::round(v);
  if (std::isnan(r)) return 0;
  // 2^63 is exact as a double; every double below it (and at or above -2^63)
  // converts without overflow.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (r >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  if (r < -kTwo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::int64_t merge_key(double c) noexcept { return round_saturated(c * tol::kMergeKeyScale); }

}  // namespace quorvelid
