// Allocation of objects that hold no Python references: an instance layout is a
// struct of PyObject_HEAD followed by C++ fields. Such objects skip the cyclic
// collector and come straight from the object allocator; their fields are built
// in place and destroyed by the type's tp_dealloc.
#pragma once

#include <new>
#include <utility>

#include "binder/compat.h"
#include "binder/errors.h"

namespace quorvelid::py {

// A new object of the given type (new reference): Object{header, fields...}.
// Throws PyErrSet (MemoryError set) when no memory is left; a field constructor
// that throws leaves nothing behind.
template <class Object, class... Fields>
PyObject* new_object(PyTypeObject* type, Fields&&... fields) {
  void* memory = PyObject_Malloc(sizeof(Object));
  if (memory == nullptr) {
    PyErr_NoMemory();
    throw PyErrSet{};
  }
  Object* obj = nullptr;
  try {
    obj = ::new (memory) Object{PyObject{}, std::forward<Fields>(fields)...};
  } catch (...) {
    PyObject_Free(memory);
    throw;
  }
  return PyObject_Init(reinterpret_cast<PyObject*>(obj), type);
}

// tp_dealloc of a type made with new_object: destroys the fields, frees the
// memory and releases the (heap) type.
template <class Object>
void delete_object(PyObject* self) noexcept {
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<Object*>(self)->~Object();
  PyObject_Free(self);
  Py_DECREF(type);
}

}  // namespace quorvelid::py
