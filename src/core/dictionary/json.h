// Compact JSON text of dictionaries: a writer that never fails
// and a strict reader whose error messages and positions are those of the
// Part. Pure C++; neither recurses on the nesting depth of the data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dictionary/dictionary.h"

namespace quorvelid {

// ---- writing ----

// The compact JSON text of a map: its entries in iteration order.
[[nodiscard]] std::string to_json(const Dictionary& map);

// Appends the JSON text of a map / of one value (DictionaryValue::serialize
// ) to `out`. Never fail (short of memory).
void append_json(std::string& out, const Dictionary& map);
void append_json(std::string& out, const DictionaryValue& value);

// Our float text for a finite x ("1.0", "-0.0", "0.00001",
// "1e+16", "5e-324", ...); NaN and the infinities give "null".
void append_float_text(std::string& out, double x);
[[nodiscard]] std::string float_text(double x);

// ---- reading ----

// A reader error: the Part's message and the position where the reader
// stopped (line from 1, only '\n' starts a line; column in bytes from the
// start of that line).
struct JsonError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;
  // "{message} at line {line} column {column}".
  [[nodiscard]] std::string text() const;
};

// Reads UTF-8 JSON text whose top level must be an object. On success stores
// the map in `out` and returns true; on failure fills `error`, leaves `out`
// unchanged and returns false. Arrays and objects nest at most 127 levels
// (the top-level object is the first).
bool read_json(std::string_view text, Dictionary& out, JsonError& error);

// As read_json; a failure throws DomainError whose message is
// "{message} at line {line} column {column}" (raised as ValueError by the
// binding).
[[nodiscard]] Dictionary from_json(std::string_view text);

// The deepest nesting of arrays and objects the reader accepts.
inline constexpr std::size_t kJsonMaxDepth = 127;

}  // namespace quorvelid
