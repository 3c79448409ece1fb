// Dictionary: key/value maps built, read and changed from Python, and their
// JSON text. No method here touches the entity store.
#include "classes/py_dictionary.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binder/convert.h"
#include "binder/object.h"
#include "binder/ref.h"
#include "binder/sequence.h"
#include "binder/typed.h"
#include "classes/classes.h"
#include "dictionary/json_read.h"
#include "dictionary/json_write.h"
#include "support/dict_convert.h"
#include "support/entity.h"

namespace quorvelid::py {

namespace {

PyTypeObject* g_dictionary_type = nullptr;

PyDictionaryObject* as_dictionary(PyObject* obj) noexcept {
  return reinterpret_cast<PyDictionaryObject*>(obj);
}

// The UTF-8 text of a str item; TypeError "'{type}' object cannot be
// converted to 'PyString'" (with the argument's name when a is given)
// otherwise. The view lives as long as the item.
std::string_view item_text(PyObject* obj, const Args* a, int i) {
  if (!PyUnicode_Check(obj)) {
    const std::string inner = downcast_text(obj, "PyString");
    if (a != nullptr) raise_argument_error(*a, i, inner);
    raise(PyExc_TypeError, inner);
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(obj, &size);
  if (data == nullptr) throw PyErrSet{};  // encoding errors pass unchanged
  return std::string_view(data, static_cast<std::size_t>(size));
}

// The keys of ByKeysValues: a sequence of str, each error naming the argument.
struct KeyList {
  std::vector<std::string> keys;
  static KeyList from_arg(const Args& a, int i) {
    KeyList out;
    for_each_item(a, i,
                  [&](PyObject* obj, Py_ssize_t) { out.keys.emplace_back(item_text(obj, &a, i)); });
    return out;
  }
};

// The values of ByKeysValues, held (not yet converted) until the keys are paired.
struct ValueList {
  std::vector<Ref> values;
  static ValueList from_arg(const Args& a, int i) {
    ValueList out;
    for_each_item(a, i, [&](PyObject* obj, Py_ssize_t) { out.values.push_back(Ref::borrow(obj)); });
    return out;
  }
};

// A dict argument; TypeError "argument '{name}': '{type}' object cannot be
// converted to 'PyDict'" otherwise.
struct PythonDict {
  PyObject* dict;
  static PythonDict from_arg(const Args& a, int i) {
    PyObject* obj = a[i];
    if (!PyDict_Check(obj)) raise_argument_error(a, i, downcast_text(obj, "PyDict"));
    return {obj};
  }
};

// A key read only once the method holds its use of self: a use error comes
// before the key's type error.
using Key = Deferred<std::string_view>;

// ---- slots ----

PyObject* new_dictionary(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    const Py_ssize_t n = PyTuple_GET_SIZE(args);
    if (n > 0) {
      raise(PyExc_TypeError, "Dictionary() takes 0 positional arguments but " + std::to_string(n) +
                                 (n == 1 ? " was given" : " were given"));
    }
    if (kwargs != nullptr && PyDict_GET_SIZE(kwargs) > 0) {
      Py_ssize_t pos = 0;
      PyObject* key = nullptr;
      PyObject* value = nullptr;
      PyDict_Next(kwargs, &pos, &key, &value);
      Ref text = Ref::steal(PyObject_Str(key));
      if (!text) throw PyErrSet{};
      PyErr_Format(PyExc_TypeError, "Dictionary() got an unexpected keyword argument '%U'",
                   text.get());
      throw PyErrSet{};
    }
    return wrap_dictionary(Dictionary());
  });
}

PyObject* repr(PyObject* self) {
  return guarded([&] {
    const SharedUse use(self);
    const std::string text = "Dictionary(len=" + std::to_string(use.map().size()) + ")";
    return text_to_python(text);
  });
}

// ---- constructors ----

PyObject* by_key_value(PyObject*, std::string_view key, PyObject* value) {
  Dictionary map;
  map.set(key, python_to_dict_value(value));
  return wrap_dictionary(std::move(map));
}

PyObject* by_keys_values(PyObject*, KeyList key_list, ValueList value_list) {
  std::vector<std::string>& keys = key_list.keys;
  const std::vector<Ref>& values = value_list.values;
  const std::size_t n = std::min(keys.size(), values.size());
  Dictionary map;
  for (std::size_t k = 0; k < n; ++k) {
    map.set(std::move(keys[k]), python_to_dict_value(values[k].get()));
  }
  return wrap_dictionary(std::move(map));
}

// Value conversion can run Python code that changes the dict: each entry is
// held by strong references while it is converted, and a change of size (or
// more entries than the dict had) ends the call with nothing created.
PyObject* by_python_dictionary(PyObject*, PythonDict py_dict) {
  PyObject* dict = py_dict.dict;
  const Py_ssize_t size = PyDict_GET_SIZE(dict);
  Dictionary map;
  Py_ssize_t pos = 0;
  Py_ssize_t seen = 0;
  PyObject* k = nullptr;
  PyObject* v = nullptr;
  while (PyDict_Next(dict, &pos, &k, &v)) {
    if (++seen > size) raise(PyExc_RuntimeError, "dictionary keys changed during iteration");
    const Ref key = Ref::borrow(k);
    const Ref value = Ref::borrow(v);
    const std::string_view text = item_text(key.get(), nullptr, 0);
    DictionaryValue converted = python_to_dict_value(value.get());
    if (PyDict_GET_SIZE(dict) != size) {
      raise(PyExc_RuntimeError, "dictionary changed size during iteration");
    }
    map.set(text, std::move(converted));
  }
  return wrap_dictionary(std::move(map));
}

PyObject* from_json_text(PyObject*, std::string_view text) {
  return wrap_dictionary(from_json(text));
}

// ---- instance methods ----

PyObject* value_at_key(PyObject* self, Key key) {
  const SharedUse use(self);
  const DictionaryValue* v = use.map().find(key.get());
  if (v == nullptr) Py_RETURN_NONE;
  return dict_value_to_python(*v);
}

PyObject* set_value_at_key(PyObject* self, Key key, PyObject* value) {
  const ExclusiveUse use(self);
  const std::string_view text = key.get();
  DictionaryValue v = python_to_dict_value(value);
  use.map().set(text, std::move(v));
  Py_RETURN_NONE;
}

// A new list with one object per entry, in iteration order.
template <class F>
PyObject* list_of_entries(PyObject* self, F&& item) {
  const SharedUse use(self);
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(use.map().size())));
  if (!list) throw PyErrSet{};
  Py_ssize_t k = 0;
  for (const Dictionary::Entry& entry : use.map()) PyList_SET_ITEM(list.get(), k++, item(entry));
  return list.release();
}

PyObject* keys(PyObject* self) {
  return list_of_entries(self, [](const Dictionary::Entry& e) { return text_to_python(e.key); });
}

PyObject* values(PyObject* self) {
  return list_of_entries(self,
                         [](const Dictionary::Entry& e) { return dict_value_to_python(e.value); });
}

PyObject* len(PyObject* self) {
  const SharedUse use(self);
  return PyLong_FromSize_t(use.map().size());
}

PyObject* is_empty(PyObject* self) {
  const SharedUse use(self);
  return PyBool_FromLong(use.map().empty() ? 1 : 0);
}

PyObject* contains(PyObject* self, Key key) {
  const SharedUse use(self);
  return PyBool_FromLong(use.map().contains(key.get()) ? 1 : 0);
}

PyObject* remove_key(PyObject* self, Key key) {
  const ExclusiveUse use(self);
  use.map().remove(key.get());
  Py_RETURN_NONE;
}

// The other dictionary is checked once self is in use, as the key of the
// methods above: a use error comes first.
PyObject* merge(PyObject* self, Deferred<DictionaryArg> other_arg) {
  const ExclusiveUse use(self);
  const SharedUse other(other_arg.get().obj);
  for (const auto& [key, value] : other.map()) use.map().set(key, value);
  Py_RETURN_NONE;
}

PyObject* copy(PyObject* self) {
  const SharedUse use(self);
  return wrap_dictionary(use.map());
}

PyObject* python_dictionary(PyObject* self) {
  const SharedUse use(self);
  return map_to_python(use.map());
}

PyObject* to_json_text(PyObject* self) {
  const SharedUse use(self);
  return text_to_python(to_json(use.map()));
}

}  // namespace

PyTypeObject* dictionary_type() noexcept { return g_dictionary_type; }

PyObject* wrap_dictionary(Dictionary map) {
  return new_object<PyDictionaryObject>(g_dictionary_type, std::move(map), 0);
}

namespace {
// The uses now held, newest first; changed only under the interpreter lock.
Borrow* g_borrows = nullptr;
}  // namespace

Borrow::Borrow(PyObject* obj, bool exclusive)
    : obj_(as_dictionary(obj)), exclusive_(exclusive), owner_(pthread_self()) {
  if (exclusive) {
    if (obj_->uses != 0) raise(PyExc_RuntimeError, "Already borrowed");
    obj_->uses = -1;
  } else {
    if (obj_->uses < 0) raise(PyExc_RuntimeError, "Already mutably borrowed");
    ++obj_->uses;
  }
  next_ = g_borrows;
  if (next_ != nullptr) next_->prev_ = this;
  g_borrows = this;
}

Borrow::~Borrow() { release(); }

void Borrow::release() noexcept {
  if (exclusive_) {
    obj_->uses = 0;
  } else {
    --obj_->uses;
  }
  if (prev_ != nullptr) {
    prev_->next_ = next_;
  } else {
    g_borrows = next_;
  }
  if (next_ != nullptr) next_->prev_ = prev_;
}

void dictionary_borrows_after_fork() noexcept {
  // The other threads' guards stay in their (copied) stacks and are never
  // destroyed here: unlinking them is all that may be done with them.
  const pthread_t self = pthread_self();
  for (Borrow* b = g_borrows; b != nullptr;) {
    Borrow* next = b->next_;
    if (pthread_equal(b->owner_, self) == 0) b->release();
    b = next;
  }
}

PyObject* dictionary_argument(const Args& a, int i) {
  PyObject* obj = a[i];
  if (Py_TYPE(obj) != g_dictionary_type) {
    raise_argument_error(a, i, downcast_text(obj, "Dictionary"));
  }
  return obj;
}

PyTypeObject* make_dictionary_type() {
  ClassBuilder b("Dictionary", "Dictionary()\n--\n\nPython wrapper for Dictionary",
                 static_cast<int>(sizeof(PyDictionaryObject)));
  b.slot(Py_tp_new, reinterpret_cast<void*>(&new_dictionary));
  b.slot(Py_tp_dealloc, reinterpret_cast<void*>(&delete_object<PyDictionaryObject>));
  b.slot(Py_tp_repr, reinterpret_cast<void*>(&repr));
  b.static_method<by_key_value>("ByKeyValue", {{"key", nullptr}, {"value", nullptr}},
                                "Create a dictionary from a single key-value pair");
  b.static_method<by_keys_values>("ByKeysValues", {{"keys", nullptr}, {"values", nullptr}},
                                  "Create a dictionary from keys and values");
  b.static_method<by_python_dictionary>("ByPythonDictionary", {{"py_dict", nullptr}},
                                        "Create a dictionary from a Python dict");
  b.static_method<from_json_text>("FromJSON", {{"json", nullptr}}, "Create from JSON");
  b.method<value_at_key>("ValueAtKey", {{"key", nullptr}}, "Get a value by key");
  b.method<set_value_at_key>("SetValueAtKey", {{"key", nullptr}, {"value", nullptr}},
                             "Set a value at a key");
  b.method<keys>("Keys", {}, "Get all keys");
  b.method<values>("Values", {}, "Get all values");
  b.method<len>("Len", {}, "Get number of entries");
  b.method<is_empty>("IsEmpty", {}, "Check if empty");
  b.method<contains>("Contains", {{"key", nullptr}}, "Check if key exists");
  b.method<remove_key>("RemoveKey", {{"key", nullptr}}, "Remove a key");
  b.method<merge>("Merge", {{"other", nullptr}},
                  "Merge with another dictionary (other values take precedence)");
  b.method<copy>("Copy", {}, "Create a copy of this dictionary");
  b.method<python_dictionary>("PythonDictionary", {}, "Convert to Python dict");
  b.method<to_json_text>("ToJSON", {}, "Convert to JSON");
  PyTypeObject* type = b.build();
  g_dictionary_type = type;
  return type;
}

}  // namespace quorvelid::py
