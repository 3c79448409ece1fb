/*
 * Converts bound Python arguments into C++ values and words each failure so that it names the
 * argument. Each to_* converter first asks Args whether the argument was given; if not, it reads
 * the parsed default for its Conv kind. Otherwise it converts the object and sends any pending
 * interpreter error through fail_argument, which rewrites a plain TypeError and throws PyErrSet.
 * The 32-bit range checks and the mantissa default checks live in private helpers shared by
 * several converters.
 */
#include "binder/convert.h"

#include <climits>
#include <stdexcept>

#include "base/numeric.h"
#include "binder/ref.h"

namespace quorvelid::py {

namespace {
constexpr const char* kOutOfRange = "out of range integral type conversion attempted";
}  // namespace

[[noreturn]] void raise_argument_error(const Args& a, int i, const std::string& inner) {
  raise(PyExc_TypeError, std::string("argument '") + a.name(i) + "': " + inner);
}

std::string downcast_text(PyObject* obj, const char* target) {
  return "'" + type_qualname(obj) + "' object cannot be converted to '" + target + "'";
}

// Only an exception whose type is exactly TypeError is rewritten: text T on parameter x becomes
// TypeError "argument 'x': T". With no error pending, it throws PyErrSet and sets nothing.
[[noreturn]] void fail_argument(const Args& a, int i) {
  if (!PyErr_Occurred()) throw PyErrSet{};
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw PyErrSet{};
  Ref exc = Ref::steal(err_get_raised());
  if (!exc || Py_TYPE(exc.get()) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) {
    // A subclass of TypeError passes unchanged.
    err_set_raised(exc.release());
    throw PyErrSet{};
  }
  Ref text = Ref::steal(PyObject_Str(exc.get()));
  if (!text) throw PyErrSet{};
  Ref wrapped = Ref::steal(PyUnicode_FromFormat("argument '%s': %U", a.name(i), text.get()));
  if (!wrapped) throw PyErrSet{};
  Ref replacement = Ref::steal(PyObject_CallOneArg(PyExc_TypeError, wrapped.get()));
  if (!replacement) throw PyErrSet{};
  // PyException_GetCause returns a new reference and PyException_SetCause takes one over, so the
  // original cause moves onto the replacement.
  PyException_SetCause(replacement.get(), PyException_GetCause(exc.get()));
  err_set_raised(replacement.release());
  throw PyErrSet{};
}

double to_f64_other(const Args& a, int i) {
  if (!a.given(i)) return a.default_value(i, Conv::f64).real;
  PyObject* o = a[i];
  // PyFloat_AsDouble also reads objects through __float__ or __index__. Since -1.0 is a valid
  // result, only a pending error marks failure.
  const double v = PyFloat_AsDouble(o);
  if (v == -1.0 && PyErr_Occurred()) fail_argument(a, i);
  return v;
}

namespace {

long as_long(const Args& a, int i) {
  // PyLong_AsLong returns -1 both for the value -1 and on failure, so the pending error decides. A
  // float such as 1.5 gives a TypeError, which fail_argument names.
  const long v = PyLong_AsLong(a[i]);
  if (v == -1 && PyErr_Occurred()) fail_argument(a, i);
  return v;
}

// A given argument as a signed or unsigned 32-bit integer.
std::int32_t given_i32(const Args& a, int i) {
  const long v = as_long(a, i);
  if (v < INT32_MIN || v > INT32_MAX) raise(PyExc_OverflowError, kOutOfRange);
  return static_cast<std::int32_t>(v);
}

std::uint32_t given_u32(const Args& a, int i) {
  const long v = as_long(a, i);
  if (v < 0 || v > static_cast<long>(UINT32_MAX)) raise(PyExc_OverflowError, kOutOfRange);
  return static_cast<std::uint32_t>(v);
}

// The parsed default of an omitted mantissa, which must be of the expected form.
[[noreturn, gnu::noinline, gnu::cold]] void wrong_mantissa_form(const Args& a, int i) {
  throw std::logic_error(a.signature().full_name + ": parameter '" + a.name(i) +
                         "': its default does not suit this mantissa converter");
}

inline const DefaultValue& mantissa_default(const Args& a, int i, bool integer_form) {
  // integer_form is true for to_mantissa_u32 and false for mantissa_digits. Registration accepts
  // both forms for Conv::mantissa, so a default of the wrong form, such as "6" under the
  // None-or-Ellipsis form, is caught only here.
  const DefaultValue& d = a.default_value(i, Conv::mantissa);
  if ((d.kind == DefaultValue::Kind::integer) != integer_form) [[unlikely]]
    wrong_mantissa_form(a, i);
  return d;
}

}  // namespace

std::int32_t to_i32(const Args& a, int i) {
  if (!a.given(i)) return static_cast<std::int32_t>(a.default_value(i, Conv::i32).integer);
  return given_i32(a, i);
}

std::uint32_t to_u32(const Args& a, int i) {
  if (!a.given(i)) return static_cast<std::uint32_t>(a.default_value(i, Conv::u32).integer);
  return given_u32(a, i);
}

std::uint64_t to_u64(const Args& a, int i) {
  if (!a.given(i)) return static_cast<std::uint64_t>(a.default_value(i, Conv::u64).integer);
  // PyNumber_Index turns a float into a TypeError, which gets the argument's name. A negative
  // value then fails in PyLong_AsUnsignedLongLong with OverflowError, which passes unchanged.
  Ref index = Ref::steal(PyNumber_Index(a[i]));
  if (!index) fail_argument(a, i);
  const unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) fail_argument(a, i);
  return v;
}

std::optional<bool> as_bool(PyObject* o) {
  if (o == Py_True) return true;
  if (o == Py_False) return false;
  PyTypeObject* type = Py_TYPE(o);
  // numpy's boolean scalar: module "numpy", name "bool_" (or "bool" in numpy 2).
  const char* tp_name = type->tp_name;
  // A cheap substring test on tp_name skips the module and name lookups for most other objects,
  // such as int or str.
  if (std::string_view(tp_name).find("bool") == std::string_view::npos) return std::nullopt;
  Ref module = Ref::steal(type_module_name(type));
  if (!module) {
    PyErr_Clear();
    return std::nullopt;
  }
  if (!PyUnicode_Check(module.get()) || !unicode_equal_utf8(module.get(), "numpy")) {
    return std::nullopt;
  }
  Ref name = Ref::steal(PyType_GetName(type));
  if (!name) {
    PyErr_Clear();
    return std::nullopt;
  }
  if (!unicode_equal_utf8(name.get(), "bool_") && !unicode_equal_utf8(name.get(), "bool")) {
    return std::nullopt;
  }
  PyNumberMethods* nb = type->tp_as_number;
  if (nb == nullptr || nb->nb_bool == nullptr) return std::nullopt;
  const int truth = nb->nb_bool(o);
  if (truth < 0) throw PyErrSet{};
  return truth != 0;
}

bool to_bool(const Args& a, int i) {
  if (!a.given(i)) return a.default_value(i, Conv::boolean).boolean;
  std::optional<bool> v;
  try {
    v = as_bool(a[i]);
  } catch (const PyErrSet&) {
    fail_argument(a, i);
  }
  // Example: passing 1 gives nullopt, because int is neither bool nor a numpy boolean, and raises
  // "argument 'x': 'int' object cannot be converted to 'PyBool'".
  if (!v) raise_argument_error(a, i, downcast_text(a[i], "PyBool"));
  return *v;
}

std::string_view to_str(const Args& a, int i) {
  if (!a.given(i)) return a.default_value(i, Conv::str).text;
  PyObject* o = a[i];
  if (!PyUnicode_Check(o)) raise_argument_error(a, i, downcast_text(o, "PyString"));
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(o, &size);
  if (data == nullptr) throw PyErrSet{};  // encoding errors pass unchanged
  return std::string_view(data, static_cast<std::size_t>(size));
}

std::int64_t mantissa_digits(const Args& a, int i) {
  if (!a.given(i)) {
    const DefaultValue& d = mantissa_default(a, i, false);
    if (d.kind == DefaultValue::Kind::ellipsis) return kStandardMantissa;
    return kNoMantissa;  // None
  }
  if (a[i] == Py_None) return kNoMantissa;
  // An explicit Ellipsis reaches given_i32 and fails in PyLong_AsLong with a TypeError that names
  // the argument, the same as any non-integer.
  return given_i32(a, i);
}

std::uint32_t to_mantissa_u32(const Args& a, int i) {
  if (!a.given(i)) return static_cast<std::uint32_t>(mantissa_default(a, i, true).integer);
  return given_u32(a, i);
}

double round_optional(double v, std::optional<std::int32_t> m) {
  return m ? round_to_mantissa(v, *m) : v;
}

}  // namespace quorvelid::py
