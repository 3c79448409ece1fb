#include "support/vector_args.h"

#include <algorithm>
#include <stdexcept>

#include "binder/convert.h"
#include "binder/errors.h"
#include "binder/ref.h"
#include "binder/sequence.h"
#include "support/shape_args.h"

namespace quorvelid::py {

namespace {

// The inner text for a str where a sequence of numbers is expected.
constexpr const char* kStrNotSequence = "Can't extract `str` to `Vec`";

double item_to_f64(PyObject* item, const Args& a, int i) {
  const double v = PyFloat_CheckExact(item) ? PyFloat_AS_DOUBLE(item) : PyFloat_AsDouble(item);
  if (v == -1.0 && PyErr_Occurred()) fail_argument(a, i);
  return v;
}

// The items of one inner sequence as floats; errors name the argument.
std::vector<double> inner_components(PyObject* seq, const Args& a, int i) {
  if (PyUnicode_Check(seq)) raise_argument_error(a, i, kStrNotSequence);
  if (!PySequence_Check(seq)) raise_argument_error(a, i, downcast_text(seq, "Sequence"));
  std::vector<double> out;
  if (PyList_CheckExact(seq) || PyTuple_CheckExact(seq)) {
    // A float conversion can run Python code that shrinks a list: re-read the size.
    out.reserve(static_cast<std::size_t>(PySequence_Fast_GET_SIZE(seq)));
    for (Py_ssize_t k = 0; k < PySequence_Fast_GET_SIZE(seq); ++k) {
      const Ref item = Ref::borrow(PySequence_Fast_GET_ITEM(seq, k));
      out.push_back(item_to_f64(item.get(), a, i));
    }
    return out;
  }
  const Ref it = Ref::steal(PyObject_GetIter(seq));
  if (!it) throw PyErrSet{};
  while (true) {
    const Ref item = Ref::steal(PyIter_Next(it.get()));
    if (!item) break;
    out.push_back(item_to_f64(item.get(), a, i));
  }
  if (PyErr_Occurred()) throw PyErrSet{};
  return out;
}

}  // namespace

std::vector<double> to_components(const Args& a, int i) {
  // The direction converter reads every item of a sequence; only its None
  // (no list) does not apply here, where None is no sequence.
  if (std::optional<std::vector<double>> v = to_direction(a, i)) return std::move(*v);
  (void)begin_sequence(a, i);  // raises for None
  throw std::logic_error("to_components: None accepted as a sequence");
}

std::vector<std::vector<double>> to_component_lists(const Args& a, int i) {
  std::vector<std::vector<double>> out;
  for_each_item(a, i, [&](PyObject* obj, Py_ssize_t size_hint) {
    // The length is only a hint (a custom sequence may report any size).
    if (out.empty() && size_hint > 0) {
      out.reserve(static_cast<std::size_t>(std::min<Py_ssize_t>(size_hint, 4096)));
    }
    out.push_back(inner_components(obj, a, i));
  });
  return out;
}

Matrix4 to_matrix4(const Args& a, int i) { return MatrixUtil::from_rows(to_component_lists(a, i)); }

PyObject* list_of_point(const Point3& p) {
  PyObject* list = Py_BuildValue("[ddd]", p.x, p.y, p.z);
  if (list == nullptr) throw PyErrSet{};
  return list;
}

PyObject* list_of_matrix(const Matrix4& m) {
  Ref rows = Ref::steal(PyList_New(4));
  if (!rows) throw PyErrSet{};
  for (int r = 0; r < 4; ++r) {
    PyObject* row = Py_BuildValue("[dddd]", m[r][0], m[r][1], m[r][2], m[r][3]);
    if (row == nullptr) throw PyErrSet{};
    PyList_SET_ITEM(rows.get(), r, row);
  }
  return rows.release();
}

}  // namespace quorvelid::py
