// A strict reader of JSON text into dictionaries. Its error messages and the
// positions they report are fixed texts that users match. Pure C++; it never
// recurses on the nesting depth of the data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dictionary/dictionary.h"

namespace quorvelid {

// A reader error: the message and the position where the reader stopped
// (line from 1, only '\n' starts a line; column in bytes from the start of
// that line).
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
