// Number texts of the reprs.
#pragma once

#include <string>

#include "base/number_text.h"

namespace quorvelid::py {

// Fixed notation with exactly 4 decimals from the exact binary value; NaN as
// "NaN" whatever its sign, infinities as "inf" and "-inf", negative zero "-0.0000".
inline std::string fixed4(double v) { return fixed4_text(v); }

inline const char* bool_text(bool b) { return b ? "true" : "false"; }

}  // namespace quorvelid::py
