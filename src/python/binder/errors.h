// Error handling at the interpreter boundary. Inside the binding layer a failed
// interpreter call sets the Python error and throws PyErrSet, so that C++
// destructors run on the way out; guarded() turns every exception into a
// Python error and a nullptr result.
#pragma once

#include <string>

#include "binder/compat.h"

namespace quorvelid::py {

// Thrown after a Python error has been set.
struct PyErrSet {};

// Throws PyErrSet; the Python error must already be set.
[[noreturn]] void throw_error_set();
// Sets a Python exception of the given type with the text and throws PyErrSet.
[[noreturn]] void raise(PyObject* type, const std::string& text);

// Maps the exception in flight to a Python error (call from a catch block):
// kernel domain errors become ValueError, overflows OverflowError, state errors
// RuntimeError, std::bad_alloc and std::length_error (a size beyond any
// container) MemoryError, anything else SystemError.
void translate_exception() noexcept;

template <class F>
PyObject* guarded(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    translate_exception();
    return nullptr;
  }
}

// The type's qualified name ("int", "Vertex") for messages.
std::string type_qualname(PyObject* obj);

}  // namespace quorvelid::py
