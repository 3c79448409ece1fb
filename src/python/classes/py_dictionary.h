// The Dictionary class: a Python object that owns one map by value, and the
// use rule that keeps a running method's map from changing under it.
#pragma once

#include <pthread.h>

#include "binder/binder.h"
#include "binder/compat.h"
#include "binder/typed.h"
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

// One use of a Dictionary object by a running method. Every use is listed
// (under the interpreter lock) with the thread that took it, so that a child
// after fork can void the uses of threads that do not exist there.
class Borrow {
 public:
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;

 protected:
  Borrow(PyObject* obj, bool exclusive);
  ~Borrow();
  PyDictionaryObject* obj_;

 private:
  friend void dictionary_borrows_after_fork() noexcept;
  void release() noexcept;
  bool exclusive_;
  pthread_t owner_;
  Borrow* prev_ = nullptr;
  Borrow* next_ = nullptr;
};

// Shared use of a Dictionary object while the guard lives: reads only.
// RuntimeError "Already mutably borrowed" when the object is in exclusive use.
class SharedUse : Borrow {
 public:
  explicit SharedUse(PyObject* obj) : Borrow(obj, false) {}
  [[nodiscard]] const Dictionary& map() const noexcept { return obj_->map; }
};

// Exclusive use while the guard lives: the only way a method changes a map.
// RuntimeError "Already borrowed" when the object is in any use.
class ExclusiveUse : Borrow {
 public:
  explicit ExclusiveUse(PyObject* obj) : Borrow(obj, true) {}
  [[nodiscard]] Dictionary& map() const noexcept { return obj_->map; }
};

// In a child after fork (a pthread_atfork child handler, run by the forking
// thread): the uses taken by other threads are released and forgotten.
void dictionary_borrows_after_fork() noexcept;

// A Dictionary argument (the caller then takes it into use). Anything else is
// TypeError "argument '{name}': '{type}' object cannot be converted to 'Dictionary'".
PyObject* dictionary_argument(const Args& a, int i);

// Typed argument: a Dictionary object (borrowed), checked as by dictionary_argument.
struct DictionaryArg {
  PyObject* obj;
  static DictionaryArg from_arg(const Args& a, int i) { return {dictionary_argument(a, i)}; }
};

}  // namespace quorvelid::py
