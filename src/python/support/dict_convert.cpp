#include "support/dict_convert.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "binder/convert.h"
#include "binder/errors.h"
#include "binder/ref.h"

namespace quorvelid::py {

namespace {

using List = DictionaryValue::List;

// ---- Python to value ----

// A __len__ is only a capacity hint; a lying one must not reserve gigabytes.
constexpr Py_ssize_t kMaxReserveHint = Py_ssize_t{1} << 16;

// The fall-back steps are for ordinary errors: an Exception other than
// MemoryError is dropped and the next step is tried. Anything else
// (KeyboardInterrupt, SystemExit, MemoryError, ...) ends the whole conversion
// unchanged, so nothing is created or changed by the call that asked for it.
bool ordinary_error_set() {
  PyObject* type = PyErr_Occurred();
  return type != nullptr && PyErr_GivenExceptionMatches(type, PyExc_Exception) &&
         !PyErr_GivenExceptionMatches(type, PyExc_MemoryError);
}

void drop_ordinary_error() {
  if (PyErr_Occurred() == nullptr) return;
  if (!ordinary_error_set()) throw PyErrSet{};
  PyErr_Clear();
}

std::string unprintable_text(PyObject* obj) {
  Ref name = Ref::steal(PyType_GetName(Py_TYPE(obj)));
  if (name) {
    Py_ssize_t size = 0;
    if (const char* data = PyUnicode_AsUTF8AndSize(name.get(), &size)) {
      return "<unprintable " + std::string(data, static_cast<std::size_t>(size)) + " object>";
    }
  }
  drop_ordinary_error();
  return "<unprintable object>";
}

// The UTF-8 text of a str, or nullopt (error cleared) when it holds lone surrogates.
std::optional<std::string> utf8_text(PyObject* s) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(s, &size);
  if (data == nullptr) {
    drop_ordinary_error();
    return std::nullopt;
  }
  return std::string(data, static_cast<std::size_t>(size));
}

// The last step: the text of str(obj). Lone surrogates in that text are kept
// as their surrogatepass bytes decoded with replacement (three U+FFFD each).
DictionaryValue text_value(PyObject* obj) {
  Ref text = Ref::steal(PyObject_Str(obj));
  if (!text) {
    if (!ordinary_error_set()) throw PyErrSet{};
    PyErr_WriteUnraisable(obj);
    return DictionaryValue::from_string(unprintable_text(obj));
  }
  if (auto s = utf8_text(text.get())) return DictionaryValue::from_string(std::move(*s));
  Ref bytes = Ref::steal(PyUnicode_AsEncodedString(text.get(), "utf-8", "surrogatepass"));
  if (bytes) {
    Ref fixed = Ref::steal(PyUnicode_DecodeUTF8(PyBytes_AS_STRING(bytes.get()),
                                                PyBytes_GET_SIZE(bytes.get()), "replace"));
    if (fixed) {
      if (auto s = utf8_text(fixed.get())) return DictionaryValue::from_string(std::move(*s));
    }
  }
  drop_ordinary_error();  // reached only when memory runs out: MemoryError passes
  return DictionaryValue::from_string(unprintable_text(obj));
}

bool has_index_slot(PyObject* obj) noexcept {
  const PyNumberMethods* nb = Py_TYPE(obj)->tp_as_number;
  return nb != nullptr && nb->nb_index != nullptr;
}

bool has_float_slot(PyObject* obj) noexcept {
  const PyNumberMethods* nb = Py_TYPE(obj)->tp_as_number;
  return nb != nullptr && nb->nb_float != nullptr;
}

// Steps None, bool, int, float and str. False when none of them applies.
// The slot tests only skip calls that would raise TypeError at once; every
// call that can run the object's code is made exactly as the steps say.
bool scalar_value(PyObject* obj, DictionaryValue& out) {
  // Exact builtin types first: none of them can pass an earlier step.
  if (PyFloat_CheckExact(obj)) {
    out = DictionaryValue::from_float(PyFloat_AS_DOUBLE(obj));
    return true;
  }
  if (PyUnicode_CheckExact(obj)) {
    if (auto s = utf8_text(obj)) {
      out = DictionaryValue::from_string(std::move(*s));
      return true;
    }
    return false;
  }
  if (obj == Py_None) {
    out = DictionaryValue::null();
    return true;
  }
  if (!PyLong_CheckExact(obj)) {
    try {
      if (const std::optional<bool> b = as_bool(obj)) {
        out = DictionaryValue::from_bool(*b);
        return true;
      }
    } catch (const PyErrSet&) {
      drop_ordinary_error();  // a numpy bool whose truth slot raised
    }
  }
  if (PyLong_Check(obj) || has_index_slot(obj)) {
    const long v = PyLong_AsLong(obj);
    if (v != -1 || !PyErr_Occurred()) {
      out = DictionaryValue::from_int(v);
      return true;
    }
    drop_ordinary_error();
  }
  if (PyFloat_Check(obj) || has_float_slot(obj) || has_index_slot(obj)) {
    const double v = PyFloat_AsDouble(obj);
    if (v != -1.0 || !PyErr_Occurred()) {
      out = DictionaryValue::from_float(v);
      return true;
    }
    drop_ordinary_error();
  }
  if (PyUnicode_Check(obj)) {
    if (auto s = utf8_text(obj)) {
      out = DictionaryValue::from_string(std::move(*s));
      return true;
    }
  }
  return false;
}

// Reads a sequence to its end (strong references to every item). False, with
// the error cleared, when the iteration cannot be made or raises.
bool read_items(PyObject* seq, std::vector<Ref>& items) {
  if (PyList_CheckExact(seq) || PyTuple_CheckExact(seq)) {
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq);
    items.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t k = 0; k < n; ++k) {
      items.push_back(Ref::borrow(PySequence_Fast_GET_ITEM(seq, k)));
    }
    return true;
  }
  const Py_ssize_t hint = PySequence_Size(seq);
  if (hint < 0) drop_ordinary_error();
  items.reserve(static_cast<std::size_t>(std::clamp<Py_ssize_t>(hint, 0, kMaxReserveHint)));
  Ref it = Ref::steal(PyObject_GetIter(seq));
  if (!it) {
    drop_ordinary_error();
    return false;
  }
  while (PyObject* item = PyIter_Next(it.get())) items.push_back(Ref::steal(item));
  if (PyErr_Occurred()) {
    drop_ordinary_error();
    items.clear();
    return false;
  }
  return true;
}

// Depth-first conversion with an explicit stack of open sequences. Each open
// level owns the items it read and fills a List that was reserved to their
// count, so the List pointers along the open path never move.
class ToValue {
 public:
  DictionaryValue run(PyObject* obj) {
    DictionaryValue root;
    start(obj, root);
    // Items that are exact floats, ints or str run no Python code, so a
    // pending signal would not surface by itself in a long list of them.
    CancelPoll poll;
    while (!levels_.empty()) {
      poll.tick();
      Level& top = levels_.back();
      if (top.next == top.items.size()) {
        levels_.pop_back();
        continue;
      }
      PyObject* item = top.items[top.next++].get();
      top.out->emplace_back();
      start(item, top.out->back());  // may open a level: `top` is not used after this
    }
    return root;
  }

 private:
  struct Level {
    std::vector<Ref> items;
    std::size_t next = 0;
    List* out = nullptr;
    PyObject* seq = nullptr;  // owned by the parent level (or the caller)
  };

  bool open(PyObject* obj) const noexcept {
    return std::any_of(levels_.begin(), levels_.end(),
                       [&](const Level& l) { return l.seq == obj; });
  }

  void start(PyObject* obj, DictionaryValue& out) {
    if (scalar_value(obj, out)) return;
    if (!PyUnicode_Check(obj) && PySequence_Check(obj) && levels_.size() < kMaxValueDepth &&
        !open(obj)) {
      std::vector<Ref> items;
      if (read_items(obj, items)) {
        out = DictionaryValue::from_list(List());
        List& list = out.as_list();
        list.reserve(items.size());
        levels_.push_back(Level{std::move(items), 0, &list, obj});
        return;
      }
    }
    out = text_value(obj);
  }

  std::vector<Level> levels_;
};

// ---- value to Python ----

// A new object for a leaf, or an empty container sized for its contents.
PyObject* new_shell(const DictionaryValue& v) {
  PyObject* o = nullptr;
  switch (v.kind()) {
    case DictionaryValue::Kind::Int:
      o = PyLong_FromLongLong(v.as_int());
      break;
    case DictionaryValue::Kind::Float:
      o = PyFloat_FromDouble(v.as_float());
      break;
    case DictionaryValue::Kind::String:
      return text_to_python(v.as_string());
    case DictionaryValue::Kind::Bool:
      o = PyBool_FromLong(v.as_bool() ? 1 : 0);
      break;
    case DictionaryValue::Kind::List:
      o = PyList_New(static_cast<Py_ssize_t>(v.as_list().size()));
      break;
    case DictionaryValue::Kind::Map:
      o = PyDict_New();
      break;
    case DictionaryValue::Kind::Null:
      o = Py_NewRef(Py_None);
      break;
  }
  if (o == nullptr) throw PyErrSet{};
  return o;
}

bool has_children(const DictionaryValue& v) noexcept {
  return (v.is_list() && !v.as_list().empty()) || (v.is_map() && !v.as_map().empty());
}

// Fills containers depth-first with an explicit stack. A new list holds NULL
// slots until they are filled; list deallocation accepts that, so an
// allocation failure part way simply drops the root.
class ToPython {
 public:
  void fill(PyObject* target, const DictionaryValue& v) {
    if (v.is_list()) {
      push_list(target, v.as_list());
    } else {
      push_map(target, v.as_map());
    }
    while (!levels_.empty()) step();
  }
  void fill(PyObject* target, const Dictionary& map) {
    push_map(target, map);
    while (!levels_.empty()) step();
  }

 private:
  struct Level {
    PyObject* target;  // owned by its parent container (or the caller)
    const List* list;
    std::size_t next;
    Dictionary::const_iterator it;
    Dictionary::const_iterator end;
  };

  void push_list(PyObject* target, const List& list) {
    levels_.push_back(Level{target, &list, 0, {}, {}});
  }
  void push_map(PyObject* target, const Dictionary& map) {
    levels_.push_back(Level{target, nullptr, 0, map.begin(), map.end()});
  }

  void step() {
    Level& top = levels_.back();
    const DictionaryValue* child = nullptr;
    PyObject* target = top.target;
    if (top.list != nullptr) {
      if (top.next == top.list->size()) {
        levels_.pop_back();
        return;
      }
      const std::size_t k = top.next++;
      child = &(*top.list)[k];
      PyObject* obj = new_shell(*child);
      PyList_SET_ITEM(target, static_cast<Py_ssize_t>(k), obj);
      if (has_children(*child)) descend(obj, *child);
      return;
    }
    if (top.it == top.end) {
      levels_.pop_back();
      return;
    }
    const Dictionary::Entry& entry = *top.it;
    ++top.it;
    Ref key = Ref::steal(text_to_python(entry.key));
    Ref obj = Ref::steal(new_shell(entry.value));
    if (PyDict_SetItem(target, key.get(), obj.get()) < 0) throw PyErrSet{};
    if (has_children(entry.value)) descend(obj.get(), entry.value);
  }

  void descend(PyObject* obj, const DictionaryValue& v) {
    if (v.is_list()) {
      push_list(obj, v.as_list());
    } else {
      push_map(obj, v.as_map());
    }
  }

  std::vector<Level> levels_;
};

}  // namespace

PyObject* text_to_python(std::string_view text) {
  // Stored text is UTF-8 already; replacement only guards the no-fail promise.
  PyObject* o = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
  if (o == nullptr) throw PyErrSet{};
  return o;
}

DictionaryValue python_to_dict_value(PyObject* obj) { return ToValue().run(obj); }

PyObject* dict_value_to_python(const DictionaryValue& value) {
  Ref root = Ref::steal(new_shell(value));
  if (has_children(value)) ToPython().fill(root.get(), value);
  return root.release();
}

PyObject* map_to_python(const Dictionary& map) {
  Ref root = Ref::steal(PyDict_New());
  if (!root) throw PyErrSet{};
  if (!map.empty()) ToPython().fill(root.get(), map);
  return root.release();
}

}  // namespace quorvelid::py
