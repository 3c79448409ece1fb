// Declarative method binding. Each method is described once (name, parameters
// with the text of their defaults, docstring); that description yields both the
// text signature at the head of the docstring and the argument binding, so the
// two cannot disagree.
//
// A default is written once, in the parameter table: the binder parses its text
// at registration and converters read the parsed value when the argument is
// omitted. A table whose default text cannot be parsed, whose default does not
// suit the converter it names, or that puts a required parameter after a
// defaulted one is refused when it is registered (std::logic_error).
//
// Binding follows the interpreter's own rules for positional-or-keyword
// parameters, checked in this order: too many positionals, then each keyword
// (unknown name, or a parameter already given), then missing required ones.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "binder/compat.h"
#include "binder/defaults.h"
#include "binder/errors.h"

namespace quorvelid::py {

// One parameter: its name, the text of its default exactly as the signature
// shows it ("None", "0.0001", "\"xyz\"", "..."; nullptr for a required one) and,
// for a defaulted one, the converter that reads it.
struct Param {
  const char* name;
  const char* default_text = nullptr;
  Conv conv = Conv::unspecified;
};

// The parsed default of one parameter (meaningful where the parameter has one).
struct ParamDefault {
  Conv conv = Conv::unspecified;
  DefaultValue value;
  PyObject* object = nullptr;  // the default as a Python object (kept for the process)
};

inline constexpr int kMaxParams = 24;

struct Signature {
  std::string full_name;  // "Vertex.X()" or "clear_store()": the prefix of binding errors
  std::vector<std::string> names;
  std::vector<PyObject*> interned;  // interned parameter names (kept alive for the process)
  std::vector<bool> has_default;
  std::vector<ParamDefault> defaults;
  int required = 0;
  std::string doc;  // "X($self, mantissa=None, silent=False)\n--\n\n..."
};

// The bound arguments of one call: borrowed references, nullptr where omitted.
class Args {
 public:
  // Every slot unset: for a method without parameters, which binds nothing.
  explicit Args(const Signature* sig) noexcept : sig_(sig), values_{} {}
  // Slots left for bind() to set: it sets one per parameter, and no other slot
  // is ever read (zeroing all kMaxParams would cost more than the binding).
  struct ForBind {};
  Args(const Signature* sig, ForBind) noexcept : sig_(sig) {}
  [[nodiscard]] PyObject* operator[](int i) const noexcept { return values_[i]; }
  [[nodiscard]] bool given(int i) const noexcept { return values_[i] != nullptr; }
  // The argument, or the parsed default object when it was omitted (borrowed).
  [[nodiscard]] PyObject* value(int i) const noexcept {
    return values_[i] != nullptr ? values_[i] : sig_->defaults[i].object;
  }
  // The parsed default of an omitted argument, read by a converter of kind conv.
  // A converter that does not match the table throws std::logic_error.
  [[nodiscard]] const DefaultValue& default_value(int i, Conv conv) const {
    const ParamDefault& d = sig_->defaults[i];
    if (d.conv != conv || d.object == nullptr) [[unlikely]]
      wrong_converter(i);
    return d.value;
  }
  [[nodiscard]] const char* name(int i) const noexcept { return sig_->names[i].c_str(); }
  [[nodiscard]] const Signature& signature() const noexcept { return *sig_; }

 private:
  [[noreturn]] void wrong_converter(int i) const;
  // Sets each of the first nparams slots to its positional argument or to
  // unset. One loop that selects, not a copy and a clear: the compiler turns a
  // clearing loop into a memset call, whose masked vector stores cannot forward
  // to the converters' loads of the same slots (a stall on every call).
  void take_positional(PyObject* const* args, Py_ssize_t nargs, Py_ssize_t nparams) noexcept {
    for (Py_ssize_t i = 0; i < nparams; ++i) values_[i] = i < nargs ? args[i] : nullptr;
  }
  friend bool bind(const Signature&, PyObject* const*, Py_ssize_t, PyObject*, Args&) noexcept;
  friend bool bind_general(const Signature&, PyObject* const*, Py_ssize_t, PyObject*,
                           Args&) noexcept;
  const Signature* sig_;
  PyObject* values_[kMaxParams];
};

// Binds any vectorcall argument vector; false with a TypeError set on failure.
bool bind_general(const Signature& sig, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames,
                  Args& out) noexcept;

// bind_general, with the common call (positional arguments only, no fewer than
// the required ones and no more than the parameters, so no error is possible)
// bound here without a call.
inline bool bind(const Signature& sig, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames,
                 Args& out) noexcept {
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  const auto nparams = static_cast<Py_ssize_t>(sig.names.size());
  if (kwnames != nullptr || nargs > nparams || nargs < sig.required) {
    return bind_general(sig, args, nargsf, kwnames, out);
  }
  out.take_positional(args, nargs, nparams);
  return true;
}

// Builds a signature; owner is "Vertex" for methods, nullptr for module functions.
Signature* make_signature(const char* owner, const char* name, std::initializer_list<Param> params,
                          const char* doc, bool has_self);

using MethodImpl = PyObject* (*)(PyObject* self, const Args& args);

// One trampoline per implementation function: the signature it binds against
// is installed when the method is registered.
template <MethodImpl F>
struct Method {
  static inline const Signature* sig = nullptr;

  static PyObject* fastcall(PyObject* self, PyObject* const* args, Py_ssize_t nargsf,
                            PyObject* kwnames) noexcept {
    Args bound(sig, Args::ForBind{});
    if (!bind(*sig, args, nargsf, kwnames, bound)) return nullptr;
    return guarded([&] { return F(self, bound); });
  }

  static PyObject* noargs(PyObject* self, PyObject*) noexcept {
    Args bound(sig);
    return guarded([&] { return F(self, bound); });
  }

  static PyMethodDef def(const Signature* s, const char* name, bool is_static) {
    if (sig != nullptr && sig != s) throw std::logic_error("method implementation bound twice");
    sig = s;
    PyMethodDef d{};
    d.ml_name = name;
    if (s->names.empty()) {
      d.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&noargs));
      d.ml_flags = METH_NOARGS;
    } else {
      d.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastcall));
      d.ml_flags = METH_FASTCALL | METH_KEYWORDS;
    }
    if (is_static) d.ml_flags |= METH_STATIC;
    d.ml_doc = s->doc.c_str();
    return d;
  }
};

// Describes one Python class: a heap type that cannot be subclassed and, unless a
// constructor slot is given, cannot be instantiated ("No constructor defined for X").
class ClassBuilder {
 public:
  // doc nullptr: the class has no docstring (__doc__ is None).
  ClassBuilder(const char* name, const char* doc, int basicsize);

  // Typed wrappers (binder/typed.h, which defines these two): the table is
  // checked against the wrapper's parameter types when it is registered.
  template <auto F>
  ClassBuilder& method(const char* name, std::initializer_list<Param> params, const char* doc);
  template <auto F>
  ClassBuilder& static_method(const char* name, std::initializer_list<Param> params,
                              const char* doc);

  ClassBuilder& slot(int id, void* fn);

  [[nodiscard]] const char* name() const noexcept { return name_; }

  // Creates the type object (new reference); nullptr with an error set on failure.
  PyTypeObject* build();

 private:
  const char* name_;
  const char* doc_;
  int basicsize_;
  std::vector<PyMethodDef> methods_;
  std::vector<PyType_Slot> slots_;
};

}  // namespace quorvelid::py
