// The Dictionary class: a Python object that owns one map by value, and the
// use rule that keeps a running method's map from changing under it.
#pragma once

#include "binder/binder.h"
#include "binder/compat.h"
#include "dictionary/dictionary.h"

namespace quorvelid::py {

struct PyDictionaryObject {
  PyObject_HEAD Dictionary map;
  // 0: free; n > 0: in shared use by n running methods; -1: in exclusive use.
  int uses;
};

// The class object (set when the module makes the class).
PyTypeObject* dictionary_type() noexcept;

// A new Dictionary object that owns the map.
PyObject* wrap_dictionary(Dictionary map);

// Shared use of a Dictionary object while the guard lives: reads only.
// RuntimeError "Already mutably borrowed" when the object is in exclusive use.
class SharedUse {
 public:
  explicit SharedUse(PyObject* obj);
  ~SharedUse() { --obj_->uses; }
  SharedUse(const SharedUse&) = delete;
  SharedUse& operator=(const SharedUse&) = delete;
  [[nodiscard]] const Dictionary& map() const noexcept { return obj_->map; }

 private:
  PyDictionaryObject* obj_;
};

// Exclusive use while the guard lives: the only way a method changes a map.
// RuntimeError "Already borrowed" when the object is in any use.
class ExclusiveUse {
 public:
  explicit ExclusiveUse(PyObject* obj);
  ~ExclusiveUse() { obj_->uses = 0; }
  ExclusiveUse(const ExclusiveUse&) = delete;
  ExclusiveUse& operator=(const ExclusiveUse&) = delete;
  [[nodiscard]] Dictionary& map() const noexcept { return obj_->map; }

 private:
  PyDictionaryObject* obj_;
};

// A Dictionary argument (the caller then takes it into use). Anything else is
// TypeError "argument '{name}': '{type}' object cannot be converted to 'Dictionary'".
PyObject* dictionary_argument(const Args& a, int i);

}  // namespace quorvelid::py
