// Parameter defaults. A parameter table gives each default once, as the text
// the signature shows ("None", "0.0001", "\"center\"", "..."); the binder parses
// that text when the method is registered, and a converter reads the parsed
// value when the argument is omitted. Plain C++: no interpreter call here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvelid::py {

// The converter that reads a parameter, named in the table for every defaulted
// parameter so that its default is checked against it at registration.
enum class Conv : std::uint8_t {
  unspecified,  // required parameters: any converter
  object,       // read as an object (a vertex, a sequence, ...): None, read through Args::value
  f64,          // to_f64: a float or an integer default
  i32,          // to_i32: an integer default in range
  u32,          // to_u32: an integer default in range
  u64,          // to_u64: a non-negative integer default
  boolean,      // to_bool: True or False
  str,          // to_str: a quoted string
  mantissa,     // "None" or "..." (to_mantissa), an unsigned integer (to_mantissa_u32)
};

struct DefaultValue {
  enum class Kind : std::uint8_t { none, boolean, integer, real, text, ellipsis };
  Kind kind = Kind::none;
  bool boolean = false;
  std::int64_t integer = 0;
  double real = 0.0;  // also set for an integer: the same value as a float
  std::string text;
};

// The value of a default text: None, True, False, a decimal integer, a float
// literal, a string in single or double quotes without escapes, or "...".
// nullopt for anything else.
std::optional<DefaultValue> parse_default(std::string_view text);

// The value of a plain decimal default text ("0.001", "25"), at compile time:
// its digits as an integer over a power of ten, both exact, so the quotient is
// the correctly rounded double that parse_default reads from the same text.
// For tying a table's default text to the kernel constant it spells.
constexpr double decimal_text_value(std::string_view text) {
  std::uint64_t digits = 0;
  std::uint64_t scale = 1;
  bool fraction = false;
  for (const char c : text) {
    if (c == '.') {
      fraction = true;
      continue;
    }
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    if (fraction) scale *= 10;
  }
  return static_cast<double>(digits) / static_cast<double>(scale);
}

// Empty when a converter of kind conv can read the default; otherwise the reason.
std::string default_mismatch(Conv conv, const DefaultValue& d);

// Checks one parameter of a table, given whether an earlier one has a default:
// empty when it is sound (and *parsed holds its default, if it has one), otherwise
// the reason the table is refused.
std::string check_param(const char* default_text, Conv conv, bool after_default,
                        std::optional<DefaultValue>* parsed);

}  // namespace quorvelid::py
