#include "binder/sequence.h"

#include "binder/convert.h"

namespace quorvelid::py {

Py_ssize_t begin_sequence(const Args& a, int i) {
  PyObject* seq = a[i];
  if (PyUnicode_Check(seq)) raise_argument_error(a, i, "Can't extract `str` to `Vec`");
  if (!PySequence_Check(seq)) raise_argument_error(a, i, downcast_text(seq, "Sequence"));
  // The length is only a capacity hint: its error is ignored.
  const Py_ssize_t size = PySequence_Size(seq);
  if (size < 0) {
    PyErr_Clear();
    return 0;
  }
  return size;
}

}  // namespace quorvelid::py
