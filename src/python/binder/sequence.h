// Sequence arguments, read item by item.
#pragma once

#include <cstddef>

#include "binder/binder.h"
#include "binder/compat.h"
#include "binder/errors.h"
#include "binder/ref.h"

namespace quorvelid::py {

// The most items a sequence argument may report: as many pointers as fill the
// physical memory of this machine. A longer one could never be held, so its
// length is a lie or a mistake, and it must not size any reservation.
std::size_t max_sequence_items() noexcept;

// Refuses a str ("Can't extract `str` to `Vec`") and anything that is no
// sequence (a downcast error to 'Sequence'); returns the length as a capacity
// hint (0 when the length is unknown). A length beyond max_sequence_items() is
// refused before anything is allocated: MemoryError "argument '{name}': a
// sequence of {n} items cannot be held in memory".
Py_ssize_t begin_sequence(const Args& a, int i);

// A sequence argument, item by item. A str is refused ("Can't extract `str` to
// `Vec`"); anything that is no sequence is a downcast error to 'Sequence'.
// Calls item(obj, size_hint) for each element, holding a reference to it;
// item errors name the argument. The hint never exceeds max_sequence_items().
template <class F>
void for_each_item(const Args& a, int i, F&& item) {
  const Py_ssize_t hint = begin_sequence(a, i);
  PyObject* seq = a[i];
  if (PyList_CheckExact(seq) || PyTuple_CheckExact(seq)) {
    // Lists can shrink while an item is converted: re-read the size each time.
    for (Py_ssize_t k = 0; k < PySequence_Fast_GET_SIZE(seq); ++k) {
      const Ref obj = Ref::borrow(PySequence_Fast_GET_ITEM(seq, k));
      item(obj.get(), hint);
    }
    return;
  }
  const Ref it = Ref::steal(PyObject_GetIter(seq));
  if (!it) throw PyErrSet{};
  while (true) {
    const Ref obj = Ref::steal(PyIter_Next(it.get()));
    if (!obj) break;
    item(obj.get(), hint);
  }
  if (PyErr_Occurred()) throw PyErrSet{};
}

}  // namespace quorvelid::py
