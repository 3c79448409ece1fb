// Owning reference to a Python object. A raw PyObject* is always borrowed.
#pragma once

#include "binder/compat.h"

namespace quorvelid::py {

// Holds one strong reference and drops it on destruction. steal adopts a reference the caller
// already owns, such as an API call's result; borrow adds one to a borrowed pointer. A null Ref is
// allowed throughout.
class Ref {
 public:
  Ref() noexcept = default;
  static Ref steal(PyObject* o) noexcept { return Ref(o); }
  static Ref borrow(PyObject* o) noexcept {
    Py_XINCREF(o);
    return Ref(o);
  }
  Ref(const Ref& other) noexcept : obj_(other.obj_) { Py_XINCREF(obj_); }
  Ref(Ref&& other) noexcept : obj_(other.obj_) { other.obj_ = nullptr; }
  // The parameter is already a copy or a move, so the swap hands the old object to it, and its
  // destructor releases that object.
  Ref& operator=(Ref other) noexcept {
    PyObject* old = obj_;
    obj_ = other.obj_;
    other.obj_ = old;
    return *this;
  }
  ~Ref() { Py_XDECREF(obj_); }

  [[nodiscard]] PyObject* get() const noexcept { return obj_; }
  [[nodiscard]] PyObject* release() noexcept {
    PyObject* o = obj_;
    obj_ = nullptr;
    return o;
  }
  explicit operator bool() const noexcept { return obj_ != nullptr; }

 private:
  explicit Ref(PyObject* o) noexcept : obj_(o) {}
  PyObject* obj_ = nullptr;
};

}  // namespace quorvelid::py
