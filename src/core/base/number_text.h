// Decimal text of doubles: one shortest-digit formatter and the renderings
// built on it (positional notation for mesh files, the float text of JSON),
// plus the fixed 4-decimal text of the reprs.
//
// Every text is a function of the bits of x alone (no locale, no global
// state), so the same value always prints the same bytes.
#pragma once

#include <cstddef>
#include <string>

namespace quorvelid {

// The shortest decimal digits that read back to |x|, the nearest among them
// when several qualify: |x| = d[0].d[1]...d[count-1] * 10^exponent, d[0] != 0.
struct ShortestDigits {
  char digits[17];  // ASCII '0'..'9'; a double never needs more than 17
  int count;
  int exponent;
};

// Shortest digits of a finite, non-zero x (the sign is ignored).
[[nodiscard]] ShortestDigits shortest_digits(double x) noexcept;

// ---- positional notation (mesh files) ----

// Room a positional text can take: "-0." and 323 zeros before the digits of
// the smallest denormal; 309 digits for DBL_MAX.
inline constexpr std::size_t kPlainNumberMax = 352;

// Shortest round-trip digits laid out in plain positional notation (never an
// exponent); integral values without a point; "-" for negatives including -0;
// "NaN", "inf", "-inf". Writes at most kPlainNumberMax bytes at `out` and
// returns the end of the text.
char* write_plain_number(char* out, double v) noexcept;
void append_plain_number(std::string& out, double v);
[[nodiscard]] std::string plain_number(double v);

// ---- the float text of JSON ----

// Room a float text can take ("-0.0000" and 17 digits is the longest).
inline constexpr std::size_t kFloatTextMax = 32;

// Our float text for a finite x ("1.0", "-0.0", "0.00001", "1e+16",
// "5e-324", ...): positional for decimal exponents -5..15 (always with a
// point), else d[.ddd]e(+|-)x; NaN and the infinities give "null". Writes at
// most kFloatTextMax bytes at `out` and returns the end of the text.
char* write_float_text(char* out, double x) noexcept;
void append_float_text(std::string& out, double x);
[[nodiscard]] std::string float_text(double x);

// ---- fixed notation ----

// Fixed notation with exactly 4 decimals, rounded from the exact binary value
// as printf's "%.4f" rounds it; NaN as "NaN" whatever its sign,
// infinities as "inf" and "-inf", negative zero "-0.0000".
[[nodiscard]] std::string fixed4_text(double v);

}  // namespace quorvelid
