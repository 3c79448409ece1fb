// Stand-ins for the few interpreter calls that newer CPython versions provide.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstring>
#include <string_view>

namespace quorvelid::py {

// The raised exception as one normalized object (new reference), clearing the
// error indicator; nullptr when none is set.
inline PyObject* err_get_raised() noexcept {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  if (type == nullptr) return nullptr;
  PyErr_NormalizeException(&type, &value, &tb);
  if (tb != nullptr && value != nullptr) PyException_SetTraceback(value, tb);
  Py_XDECREF(type);
  Py_XDECREF(tb);
  return value;
}

// Raises exc again (steals the reference).
inline void err_set_raised(PyObject* exc) noexcept {
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exc));
  Py_INCREF(type);
  PyErr_Restore(type, exc, PyException_GetTraceback(exc));
}

// The type's __module__ as a new str reference, or nullptr with an error set.
inline PyObject* type_module_name(PyTypeObject* type) noexcept {
  return PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__module__");
}

// True when s is a str whose UTF-8 form equals text byte for byte.
inline bool unicode_equal_utf8(PyObject* s, std::string_view text) noexcept {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(s, &size);
  if (data == nullptr) {
    PyErr_Clear();
    return false;
  }
  return static_cast<std::size_t>(size) == text.size() &&
         std::memcmp(data, text.data(), text.size()) == 0;
}

}  // namespace quorvelid::py
