// Result builders shared by the class files: points as 3-tuples, plain lists of
// floats and bools. Each returns a new reference or throws PyErrSet.
#pragma once

#include <span>
#include <type_traits>
#include <vector>

#include "base/vec3.h"
#include "binder/compat.h"
#include "binder/errors.h"

namespace quorvelid::py {

// (x, y, z) as a tuple of three floats.
PyObject* tuple_of_point(const Point3& p);
// ((min x, min y, min z), (max x, max y, max z)).
PyObject* tuple_of_box(const Point3& lo, const Point3& hi);
PyObject* list_of_floats(const std::vector<double>& values);
PyObject* list_of_bools(const std::vector<bool>& values);
// A list of Python ints, one per value (signed or unsigned, up to 64 bits).
template <class Int>
PyObject* list_of_ints(std::span<const Int> values);
template <class Int>
PyObject* list_of_ints(const std::vector<Int>& values) {
  return list_of_ints(std::span<const Int>(values));
}

template <class Int>
PyObject* list_of_ints(std::span<const Int> values) {
  static_assert(std::is_integral_v<Int> && sizeof(Int) <= 8);
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(values.size()));
  if (list == nullptr) throw PyErrSet{};
  for (std::size_t k = 0; k < values.size(); ++k) {
    PyObject* item = std::is_signed_v<Int>
                         ? PyLong_FromLongLong(static_cast<long long>(values[k]))
                         : PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(values[k]));
    if (item == nullptr) {
      Py_DECREF(list);
      throw PyErrSet{};
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(k), item);
  }
  return list;
}

}  // namespace quorvelid::py
