/*
 * Raises Python errors from C++ and maps C++ exceptions back to Python ones at the interpreter
 * boundary. translate_exception rethrows the exception in flight and picks a Python type by its
 * C++ type. For that reason it only works inside a catch block, as guarded calls it.
 */
#include "binder/errors.h"

#include <new>
#include <stdexcept>

#include "base/cancel.h"
#include "base/errors.h"
#include "binder/ref.h"

namespace quorvelid::py {

void throw_error_set() { throw PyErrSet{}; }

void raise(PyObject* type, const std::string& text) {
  PyErr_SetString(type, text.c_str());
  throw PyErrSet{};
}

void translate_exception() noexcept {
  try {
    throw;
  } catch (const PyErrSet&) {
    // A PyErrSet with nothing pending would return NULL without an exception, so a SystemError is
    // set instead.
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "error return without exception set");
  } catch (const Cancelled&) {
    // The hook left the interpreter's pending exception (KeyboardInterrupt, ...).
    if (!PyErr_Occurred()) PyErr_SetNone(PyExc_KeyboardInterrupt);
  } catch (const quorvelid::Error& e) {
    PyObject* type = PyExc_ValueError;
    if (e.kind == ErrorKind::Overflow) type = PyExc_OverflowError;
    if (e.kind == ErrorKind::Runtime) type = PyExc_RuntimeError;
    PyErr_SetString(type, e.what());
  } catch (const OutOfMemory& e) {
    PyErr_SetString(PyExc_MemoryError, e.what());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::length_error& e) {
    // A container asked for more than it can ever hold: a size no memory fits.
    PyErr_SetString(PyExc_MemoryError, e.what());
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_SystemError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "unexpected C++ exception");
  }
}

std::string type_qualname(PyObject* obj) {
  Ref name = Ref::steal(PyType_GetQualName(Py_TYPE(obj)));
  if (!name) {
    PyErr_Clear();
    // When the qualified name is unavailable, the error is cleared and tp_name is used instead, so
    // building a message never leaves an error pending.
    return Py_TYPE(obj)->tp_name;
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(name.get(), &size);
  if (data == nullptr) {
    PyErr_Clear();
    return Py_TYPE(obj)->tp_name;
  }
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace quorvelid::py
