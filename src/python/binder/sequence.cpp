/*
 * Bounds and prepares sequence arguments. begin_sequence refuses str and non-sequences, then
 * checks the reported length against a limit computed once from physical memory.
 */
#include "binder/sequence.h"

#include <unistd.h>

#include <cstdint>
#include <string>

#include "binder/convert.h"

namespace quorvelid::py {

namespace {

std::size_t physical_memory_items() noexcept {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  constexpr std::size_t kPointer = sizeof(void*);
  // Without the figures, the interpreter's own bound on a list's length.
  if (pages <= 0 || page_size <= 0) return static_cast<std::size_t>(PY_SSIZE_T_MAX) / kPointer;
  // Example: 4194304 pages of 4096 bytes with 8-byte pointers give 4194304 / 8 * 4096 = 2147483648
  // items.
  const std::uint64_t items =
      static_cast<std::uint64_t>(pages) / kPointer * static_cast<std::uint64_t>(page_size);
  return static_cast<std::size_t>(items);
}

}  // namespace

std::size_t max_sequence_items() noexcept {
  // The function-local static computes the figure on the first call only.
  static const std::size_t limit = physical_memory_items();
  return limit;
}

Py_ssize_t begin_sequence(const Args& a, int i) {
  PyObject* seq = a[i];
  if (PyUnicode_Check(seq)) raise_argument_error(a, i, "Can't extract `str` to `Vec`");
  if (!PySequence_Check(seq)) raise_argument_error(a, i, downcast_text(seq, "Sequence"));
  // The length is only a capacity hint: its error is ignored.
  const Py_ssize_t size = PySequence_Size(seq);
  if (size < 0) {
    // A failed length query is cleared so that the items can still be read by iteration, with a
    // hint of 0.
    PyErr_Clear();
    return 0;
  }
  if (static_cast<std::size_t>(size) > max_sequence_items()) {
    raise(PyExc_MemoryError, std::string("argument '") + a.name(i) + "': a sequence of " +
                                 std::to_string(size) + " items cannot be held in memory");
  }
  return size;
}

}  // namespace quorvelid::py
