/*
 * Binds Python vectorcall arguments to the slots of a Signature, builds those signatures from
 * parameter tables, and creates the heap types that carry the bound methods. make_signature runs
 * once at registration: it parses each default into a Python object, interns the parameter names
 * and writes the text signature into the docstring. On each call, bind_general fills Args in three
 * steps: positionals, then keywords, then the check for missing required parameters. Every error
 * message follows the interpreter's own wording. Signatures, method tables and type specs are kept
 * for the life of the process, because the types point into them.
 */
#include "binder/binder.h"

#include <memory>
#include <optional>
#include <string>

#include "binder/typed.h"

namespace quorvelid::py {

namespace {

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'"
std::string quoted_list(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (names.size() == 2) {
        out += " and ";
      } else {
        out += (i + 1 == names.size()) ? ", and " : ", ";
      }
    }
    out += "'" + names[i] + "'";
  }
  return out;
}

void set_type_error(const std::string& text) { PyErr_SetString(PyExc_TypeError, text.c_str()); }

// Pointer equality against the interned names comes first, which is enough when the caller passes
// interned keys. If that fails, the key's UTF-8 text is compared by content.
int find_keyword(const Signature& sig, PyObject* key) {
  const int n = static_cast<int>(sig.interned.size());
  for (int i = 0; i < n; ++i) {
    if (sig.interned[i] == key) return i;
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(key, &size);
  // A key that cannot be encoded counts as unknown, so the caller raises its unexpected-keyword
  // TypeError instead of the encoding error.
  if (data == nullptr) {
    PyErr_Clear();
    return -1;
  }
  const std::string_view text(data, static_cast<std::size_t>(size));
  for (int i = 0; i < n; ++i) {
    if (sig.names[i] == text) return i;
  }
  return -1;
}

std::string key_text(PyObject* key) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(key, &size);
  if (data == nullptr) {
    PyErr_Clear();
    return "?";
  }
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

bool bind_general(const Signature& sig, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames,
                  Args& out) noexcept {
  try {
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    const auto nparams = static_cast<Py_ssize_t>(sig.names.size());
    // For example, with 1 required parameter, 3 parameters and 4 positionals, the message reads
    // "... takes from 1 to 3 positional arguments but 4 were given".
    if (nargs > nparams) {
      std::string text = sig.full_name + " takes ";
      if (sig.required == nparams) {
        text += std::to_string(nparams);
      } else {
        text += "from " + std::to_string(sig.required) + " to " + std::to_string(nparams);
      }
      text += " positional arguments but " + std::to_string(nargs) +
              (nargs == 1 ? " was given" : " were given");
      set_type_error(text);
      return false;
    }
    // Positionals must fill their slots before any keyword is read, so that the check below can
    // catch a keyword naming a parameter already given positionally.
    out.take_positional(args, nargs, nparams);
    if (kwnames != nullptr) {
      const Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
      for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, k);
        const int slot = find_keyword(sig, key);
        if (slot < 0) {
          set_type_error(sig.full_name + " got an unexpected keyword argument '" + key_text(key) +
                         "'");
          return false;
        }
        if (out.values_[slot] != nullptr) {
          set_type_error(sig.full_name + " got multiple values for argument '" + key_text(key) +
                         "'");
          return false;
        }
        // The keyword values follow the positionals in args, in the same order as kwnames.
        out.values_[slot] = args[nargs + k];
      }
    }
    // Without keywords and with at least the required number of positionals, every required slot
    // is already set, so this scan is skipped.
    if (nargs < sig.required || kwnames != nullptr) {
      std::vector<std::string> missing;
      for (Py_ssize_t i = 0; i < nparams; ++i) {
        if (!sig.has_default[i] && out.values_[i] == nullptr) missing.push_back(sig.names[i]);
      }
      if (!missing.empty()) {
        set_type_error(sig.full_name + " missing " + std::to_string(missing.size()) +
                       " required positional argument" + (missing.size() == 1 ? "" : "s") + ": " +
                       quoted_list(missing));
        return false;
      }
    }
    return true;
  } catch (...) {
    translate_exception();
    return false;
  }
}

namespace {

// The default as a Python object, created once at registration.
PyObject* default_object(const DefaultValue& d) {
  using Kind = DefaultValue::Kind;
  // None, booleans and Ellipsis return new references to the singletons. The other kinds create an
  // object, and a failed creation throws PyErrSet with the interpreter error already set.
  PyObject* o = nullptr;
  switch (d.kind) {
    case Kind::none:
      return Py_NewRef(Py_None);
    case Kind::boolean:
      return Py_NewRef(d.boolean ? Py_True : Py_False);
    case Kind::ellipsis:
      return Py_NewRef(Py_Ellipsis);
    case Kind::integer:
      o = PyLong_FromLongLong(d.integer);
      break;
    case Kind::real:
      o = PyFloat_FromDouble(d.real);
      break;
    case Kind::text:
      o = PyUnicode_FromStringAndSize(d.text.data(), static_cast<Py_ssize_t>(d.text.size()));
      break;
  }
  if (o == nullptr) throw PyErrSet{};
  return o;
}

[[noreturn]] void refuse_table(const Signature& sig, const char* param, const std::string& why) {
  throw std::logic_error(sig.full_name + ": parameter '" + param + "': " + why);
}

}  // namespace

void Args::wrong_converter(int i) const {
  throw std::logic_error(sig_->full_name + ": parameter '" + sig_->names[i] +
                         "' is read by a converter its table does not name");
}

namespace detail {

// Only parameters that have a parsed default and a converter named by the wrapper are compared. A
// wrapper converter of Conv::unspecified accepts any default.
void check_typed_table(const Signature& sig, int arity, const Conv* convs) {
  const int n = static_cast<int>(sig.names.size());
  if (n != arity) {
    throw std::logic_error(sig.full_name + ": the table has " + std::to_string(n) +
                           " parameters, the wrapper " + std::to_string(arity));
  }
  for (int i = 0; i < n; ++i) {
    const ParamDefault& d = sig.defaults[static_cast<std::size_t>(i)];
    if (d.object == nullptr || convs[i] == Conv::unspecified) continue;
    if (d.conv != convs[i]) {
      refuse_table(sig, sig.names[static_cast<std::size_t>(i)].c_str(),
                   "its default is read by a converter the table does not name");
    }
  }
}

}  // namespace detail

Signature* make_signature(const char* owner, const char* name, std::initializer_list<Param> params,
                          const char* doc, bool has_self) {
  if (params.size() > static_cast<std::size_t>(kMaxParams)) {
    throw std::logic_error("too many parameters");
  }
  // Signatures live as long as the process: method tables point into them.
  auto sig = std::make_unique<Signature>();
  sig->full_name =
      owner != nullptr ? std::string(owner) + "." + name + "()" : std::string(name) + "()";
  std::string text = std::string(name) + "(";
  bool first = true;
  if (has_self) {
    text += "$self";
    first = false;
  }
  for (const Param& p : params) {
    if (!first) text += ", ";
    first = false;
    text += p.name;
    // This is true when the previous parameter has a parsed default, which lets check_param refuse
    // a required parameter placed after a defaulted one.
    const bool after_default = !sig->defaults.empty() && sig->defaults.back().object != nullptr;
    std::optional<DefaultValue> value;
    // An empty result means the parameter is acceptable. value is filled only when there is
    // default text to parse.
    const std::string why = check_param(p.default_text, p.conv, after_default, &value);
    if (!why.empty()) refuse_table(*sig, p.name, why);
    ParamDefault parsed;
    if (value) {
      text += "=";
      text += p.default_text;
      parsed.conv = p.conv;
      parsed.value = std::move(*value);
      parsed.object = default_object(parsed.value);
    } else {
      // required counts the parameters without a parsed default, and bind uses it as the lower
      // bound on positionals.
      ++sig->required;
    }
    sig->names.emplace_back(p.name);
    sig->has_default.push_back(p.default_text != nullptr);
    sig->defaults.push_back(std::move(parsed));
    PyObject* interned = PyUnicode_InternFromString(p.name);
    if (interned == nullptr) throw PyErrSet{};
    sig->interned.push_back(interned);
  }
  // The "name(...)\n--\n\n" head is the form from which CPython reads __text_signature__ for a
  // builtin.
  text += ")\n--\n\n";
  text += doc;
  sig->doc = std::move(text);
  // Until this release, a refusal or a PyErrSet thrown inside the loop destroys the partly built
  // Signature.
  return sig.release();
}

namespace {

// This becomes the type's tp_new when no constructor slot is given, so calling the class raises a
// TypeError naming it. If the name lookup fails, that error is returned instead.
PyObject* no_constructor(PyTypeObject* type, PyObject*, PyObject*) {
  PyObject* name = PyType_GetName(type);
  if (name == nullptr) return nullptr;
  PyErr_Format(PyExc_TypeError, "No constructor defined for %U", name);
  Py_DECREF(name);
  return nullptr;
}

}  // namespace

ClassBuilder::ClassBuilder(const char* name, const char* doc, int basicsize)
    : name_(name), doc_(doc), basicsize_(basicsize) {}

ClassBuilder& ClassBuilder::slot(int id, void* fn) {
  slots_.push_back(PyType_Slot{id, fn});
  return *this;
}

PyTypeObject* ClassBuilder::build() {
  // Method tables and names must outlive the type: they are kept for the process.
  auto* methods = new std::vector<PyMethodDef>(methods_);
  // The method table must end in an all-null entry, and PyType_Slot lists likewise end with slot
  // 0.
  methods->push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
  auto* slots = new std::vector<PyType_Slot>(slots_);
  bool has_new = false;
  // Only the caller's own slots are scanned, so an explicit Py_tp_new always takes the place of
  // the fallback.
  for (const PyType_Slot& s : *slots) has_new = has_new || s.slot == Py_tp_new;
  if (!has_new) slots->push_back({Py_tp_new, reinterpret_cast<void*>(&no_constructor)});
  if (doc_ != nullptr) slots->push_back({Py_tp_doc, const_cast<char*>(doc_)});
  slots->push_back({Py_tp_methods, methods->data()});
  slots->push_back({0, nullptr});
  // PyType_FromSpec splits the name at its last dot, so the type gets __module__ "quorvelid_fast"
  // and __name__ equal to name_.
  auto* qualified = new std::string(std::string("quorvelid_fast.") + name_);
  // The flags leave out Py_TPFLAGS_BASETYPE, so the type cannot be subclassed.
  auto* spec =
      new PyType_Spec{qualified->c_str(), basicsize_, 0, Py_TPFLAGS_DEFAULT, slots->data()};
  // On failure this returns nullptr with the interpreter error set.
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(spec));
}

}  // namespace quorvelid::py
