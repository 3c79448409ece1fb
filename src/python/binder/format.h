// Number texts of the reprs.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace quorvelid::py {

// Fixed notation with exactly 4 decimals from the exact binary value; NaN as
// "NaN" whatever its sign, infinities as "inf" and "-inf", negative zero "-0.0000".
inline std::string fixed4(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[400];
  const int n = std::snprintf(buf, sizeof buf, "%.4f", v);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

inline const char* bool_text(bool b) { return b ? "true" : "false"; }

}  // namespace quorvelid::py
