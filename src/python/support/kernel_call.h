// Kernel calls as class-file lines. A method that converts its arguments,
// checks every handle among them, calls one kernel function and wraps its
// result names that function and nothing else:
//
//   b.static_method<kernel_static<Cell::by_shell>>("ByShell", ...);
//   b.method<kernel_method<Face::perimeter>>("Perimeter", ...);
//
// The frame follows from the kernel function's store parameter. A mutable
// store may create entities: a StoreFrame, whose rollback takes back a failed
// call's rows. A const store creates nothing, so no rollback snapshot is kept,
// but the read may run long and poll: it is an operation of its own (a
// CancelScope around a read frame), as a StoreFrame would be. A read known to
// be bounded and never to poll may take the counted read frame alone, written
// out where it is used (StoreReadFrame).
//
// Every handle argument (a handle, a list of handles, an optional one, a
// graph's two clusters) is checked in parameter order after the frame opens
// and before the call; the Python object is made after the frame closes. A
// method that needs glue (a point built from x, y and z, an argument the kernel
// does not take) runs its own lambda through in_store_frame, which chooses the
// frame the same way from the lambda's store parameter.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "graph/view.h"
#include "support/entity.h"
#include "support/frame.h"
#include "topology/store/store.h"

namespace quorvelid::py {

// How a kernel result becomes a Python object; a class file specialises it for
// a result type of its own (a graph, a mesh).
template <class T>
struct KernelResult;
template <TopologyKind K>
struct KernelResult<Handle<K>> {
  static PyObject* wrap(Handle<K> h) { return wrap_handle(h); }
};
template <TopologyKind K>
struct KernelResult<std::optional<Handle<K>>> {
  static PyObject* wrap(const std::optional<Handle<K>>& h) { return wrap_or_none(h); }
};
template <TopologyKind K>
struct KernelResult<std::vector<Handle<K>>> {
  static PyObject* wrap(const std::vector<Handle<K>>& hs) { return wrap_list(hs); }
};
template <>
struct KernelResult<double> {
  static PyObject* wrap(double v) { return PyFloat_FromDouble(v); }
};
template <>
struct KernelResult<bool> {
  static PyObject* wrap(bool v) { return PyBool_FromLong(v); }
};

namespace kernel_detail {

template <class T>
struct IsHandleArg : std::false_type {};
template <TopologyKind K>
struct IsHandleArg<Handle<K>> : std::true_type {};
template <TopologyKind K>
struct IsHandleArg<std::vector<Handle<K>>> : std::true_type {};
template <>
struct IsHandleArg<TopologyHandle> : std::true_type {};

template <class T>
struct IsOptionalHandleArg : std::false_type {};
template <class T>
struct IsOptionalHandleArg<std::optional<T>> : IsHandleArg<T> {};

// The stale check of one argument; other arguments pass unchecked.
template <class T>
void check_arg(const TopologyStore& store, const T& value) {
  if constexpr (IsHandleArg<T>::value) {
    store.check(value);
  } else if constexpr (std::is_same_v<T, GraphClusters>) {
    store.check(value.vertices);
    store.check(value.edges);
  } else if constexpr (IsOptionalHandleArg<T>::value) {
    if (value) store.check(*value);
  }
}

}  // namespace kernel_detail

// Runs f(store) in the frame its store parameter asks for (above), after the
// stale checks of `handles`. f's result is returned once the frame is closed.
template <class F, class... H>
decltype(auto) in_store_frame(F&& f, const H&... handles) {
  if constexpr (std::is_invocable_v<F&, const TopologyStore&>) {
    CancelScope operation;
    StoreReadFrame frame;
    (kernel_detail::check_arg(frame.store(), handles), ...);
    return f(frame.store());
  } else {
    StoreFrame frame;
    (kernel_detail::check_arg(frame.store(), handles), ...);
    return f(frame.store());
  }
}

namespace kernel_detail {

template <auto F, int Name>
struct Kernel;

template <class R, class S, class... Ps, R (*F)(S&, Ps...), int Name>
requires std::is_same_v<std::remove_const_t<S>, TopologyStore>
struct Kernel<F, Name> {
  using Result = std::remove_cvref_t<R>;

  // Every parameter from the Python arguments (a static method).
  static PyObject* on_args(PyObject*, std::remove_cvref_t<Ps>... args) {
    Result r = in_store_frame([&](S& s) -> R { return F(s, std::move(args)...); }, args...);
    return KernelResult<Result>::wrap(std::move(r));
  }
};

template <auto F, int Name>
struct KernelOnSelf;

template <class R, class S, TopologyKind K, class... Ps, R (*F)(S&, Handle<K>, Ps...), int Name>
requires std::is_same_v<std::remove_const_t<S>, TopologyStore>
struct KernelOnSelf<F, Name> {
  using Result = std::remove_cvref_t<R>;

  // The first parameter is self's handle, the others the Python arguments.
  static PyObject* on_self(PyObject* self, std::remove_cvref_t<Ps>... args) {
    const Handle<K> h = self_handle<K>(self);
    Result r = in_store_frame([&](S& s) -> R { return F(s, h, std::move(args)...); }, h, args...);
    return KernelResult<Result>::wrap(std::move(r));
  }
};

}  // namespace kernel_detail

// A static method that calls F(store, arguments...). The binder needs one
// function per registration: a kernel function registered under two names
// takes a distinct Name for each.
template <auto F, int Name = 0>
inline constexpr auto kernel_static = &kernel_detail::Kernel<F, Name>::on_args;

// A method that calls F(store, self's handle, arguments...).
template <auto F, int Name = 0>
inline constexpr auto kernel_method = &kernel_detail::KernelOnSelf<F, Name>::on_self;

}  // namespace quorvelid::py
