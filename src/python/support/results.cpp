/*
 * Builds new Python tuples and lists from points and number vectors, throwing PyErrSet whenever a
 * C API call returns null. Lists are made at full length and filled slot by slot; a Ref owns each
 * partly built result, and release() hands it to the caller only once every slot is filled.
 */
#include "support/results.h"

#include "binder/errors.h"
#include "binder/ref.h"

namespace quorvelid::py {

PyObject* tuple_of_point(const Point3& p) {
  PyObject* t = Py_BuildValue("(ddd)", p.x, p.y, p.z);
  if (t == nullptr) throw PyErrSet{};
  return t;
}

PyObject* tuple_of_box(const Point3& lo, const Point3& hi) {
  // PyTuple_Pack takes its own references to a and b, so the Refs may drop theirs when the
  // function returns.
  Ref a = Ref::steal(tuple_of_point(lo));
  Ref b = Ref::steal(tuple_of_point(hi));
  PyObject* t = PyTuple_Pack(2, a.get(), b.get());
  if (t == nullptr) throw PyErrSet{};
  return t;
}

PyObject* list_of_floats(const std::vector<double>& values) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(values.size())));
  if (!list) throw PyErrSet{};
  for (std::size_t k = 0; k < values.size(); ++k) {
    PyObject* f = PyFloat_FromDouble(values[k]);
    if (f == nullptr) throw PyErrSet{};
    // PyList_SET_ITEM steals f and does no bounds check; k stays below the length the list was
    // created with.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(k), f);
  }
  return list.release();
}

PyObject* list_of_bools(const std::vector<bool>& values) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(values.size())));
  if (!list) throw PyErrSet{};
  for (std::size_t k = 0; k < values.size(); ++k) {
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(k), PyBool_FromLong(values[k] ? 1 : 0));
  }
  return list.release();
}

}  // namespace quorvelid::py
