// Conversion of dictionary values between Python objects and DictionaryValue.
// Neither direction recurses on the nesting depth of the data.
#pragma once

#include <cstddef>
#include <string_view>

#include "binder/compat.h"
#include "dictionary/dictionary.h"

namespace quorvelid::py {

// The deepest nesting of lists that conversion from Python builds: a sequence
// that would open level kMaxValueDepth + 1 (the value itself is level 1) is
// stored as its text, like every object that fits no other kind. Python's own
// default recursion limit, so any sequence Python code can build and walk
// recursively converts in full.
inline constexpr std::size_t kMaxValueDepth = 1000;

// Any object to a value. Tried in order: None, bool (numpy's too), 64-bit int
// (__index__), float (__float__), str, sequence (read to the end first, then
// each item converted the same way), and otherwise the text of str(obj). A
// step failing with an ordinary error (an Exception other than MemoryError)
// falls through to the next and its exception is discarded; a str() failing
// so goes to the unraisable-exception hook and gives "<unprintable {type}
// object>". Any other exception (KeyboardInterrupt, SystemExit, MemoryError)
// propagates unchanged (PyErrSet); a signal that arrives during a long
// sequence is seen through the cancellation hook (Cancelled).
// A sequence that contains itself stores the self-reference as its text.
// May run Python code of the object and of its items.
[[nodiscard]] DictionaryValue python_to_dict_value(PyObject* obj);

// A new Python object for a value (int, float, str, bool, list, dict or
// None); runs no Python code of the caller's. Throws PyErrSet only when the
// interpreter cannot allocate.
[[nodiscard]] PyObject* dict_value_to_python(const DictionaryValue& value);

// A new dict with the map's entries in its iteration order.
[[nodiscard]] PyObject* map_to_python(const Dictionary& map);

// A new str from stored UTF-8 text (keys, strings, JSON text); throws PyErrSet
// only when the interpreter cannot allocate.
[[nodiscard]] PyObject* text_to_python(std::string_view text);

}  // namespace quorvelid::py
