// Compact JSON text of dictionaries: a writer that never fails (short of
// memory) and never recurses on the nesting depth of the data. Floats print
// as the float text of base/number_text.h ("1.0", "1e+16", NaN and the
// infinities as null).
#pragma once

#include <string>

#include "dictionary/dictionary.h"

namespace quorvelid {

// The compact JSON text of a map: its entries in iteration order.
[[nodiscard]] std::string to_json(const Dictionary& map);

// Appends the JSON text of a map / of one value (DictionaryValue::serialize)
// to `out`.
void append_json(std::string& out, const Dictionary& map);
void append_json(std::string& out, const DictionaryValue& value);

}  // namespace quorvelid
