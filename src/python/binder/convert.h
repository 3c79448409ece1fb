// Argument converters. Each takes the bound arguments and the parameter's
// position, so that its error names the argument; each error text lives here.
// On failure they set the Python error and throw PyErrSet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "binder/binder.h"
#include "binder/compat.h"

namespace quorvelid::py {

// TypeError "argument '{name}': {inner}".
[[noreturn]] void raise_argument_error(const Args& a, int i, const std::string& inner);
// The inner text of a failed downcast: "'{type}' object cannot be converted to '{target}'".
std::string downcast_text(PyObject* obj, const char* target);
// Rewrites a pending exactly-TypeError as "argument '{name}': {text}" (keeping its
// __cause__); any other pending exception passes unchanged. Then throws PyErrSet.
[[noreturn]] void fail_argument(const Args& a, int i);

// Each converter reads an omitted argument's default from the parameter table
// (parsed once at registration); the table must name the converter's kind.

// 64-bit float: a float is read directly, anything else through float().
// The float case is inline: it is most of the calls of the cheapest methods.
double to_f64_other(const Args& a, int i);
inline double to_f64(const Args& a, int i) {
  PyObject* o = a[i];
  if (o != nullptr && PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
  return to_f64_other(a, i);
}
// Signed and unsigned 32-bit integers; out of range: OverflowError
// "out of range integral type conversion attempted".
std::int32_t to_i32(const Args& a, int i);
std::uint32_t to_u32(const Args& a, int i);
// Counts: any object with __index__, as an unsigned 64-bit integer.
std::uint64_t to_u64(const Args& a, int i);
// Exactly a bool, or numpy's boolean scalar.
bool to_bool(const Args& a, int i);
// A str (or subclass) as UTF-8; the view lives as long as the argument (or, for
// a default, as the process).
std::string_view to_str(const Args& a, int i);

// The three mantissa forms, told apart by the default in the table.
// "mantissa=None": omitted or None means no rounding.
// "mantissa=...": omitted means the standard mantissa (kStandardMantissa), None
// means no rounding; an explicit Ellipsis is refused like any non-integer.
// The digits come back in one register (kNoMantissa for none) and become the
// optional in the caller: an optional returned through memory is written in
// two parts and read back whole, a load that waits for both stores to retire.
inline constexpr std::int64_t kNoMantissa = INT64_MIN;
std::int64_t mantissa_digits(const Args& a, int i);
inline std::optional<std::int32_t> to_mantissa(const Args& a, int i) {
  const std::int64_t digits = mantissa_digits(a, i);
  if (digits == kNoMantissa) return std::nullopt;
  return static_cast<std::int32_t>(digits);
}
// "mantissa=6": unsigned, None refused.
std::uint32_t to_mantissa_u32(const Args& a, int i);

inline constexpr std::int32_t kStandardMantissa = 6;

// Applies an optional mantissa.
double round_optional(double v, std::optional<std::int32_t> m);

// Reads a bool argument the way every boolean parameter does, for objects that are
// not bound arguments. Returns nullopt when the object is no boolean.
std::optional<bool> as_bool(PyObject* obj);

}  // namespace quorvelid::py
