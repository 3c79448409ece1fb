// Typed wrappers. A wrapper is a plain function
//   PyObject* f(PyObject* self, T1 p1, T2 p2, ...)
// whose parameter types name their converters, as Argument Clinic's `_impl`
// functions receive theirs. The binder converts every argument in signature
// order (left to right, the first failing conversion raises) before the wrapper
// runs, so a wrapper never reads its arguments by position.
//
// Converters are found by type:
//   - ArgConv<T> specialisations: the plain types below, entity handles and
//     handle lists (support/entity.h), points (support/geometry_args.h), ...;
//   - any type with a static member `T from_arg(const Args&, int)`: argument
//     types of one class file are declared there, beside their wrappers;
//   - std::optional<T>: omitted or None is nullopt, anything else T's converter.
// Each ArgConv carries the Conv kind its default must have (Conv::unspecified:
// the table decides); registration refuses a table whose parameter count or
// default kinds do not match the wrapper's types (std::logic_error).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "binder/binder.h"
#include "binder/convert.h"

namespace quorvelid::py {

template <class T, class = void>
struct ArgConv;  // no converter for this type

template <class T>
struct ArgConv<T, std::void_t<decltype(T::from_arg(std::declval<const Args&>(), 0))>> {
  static constexpr Conv conv = Conv::unspecified;
  static T convert(const Args& a, int i) { return T::from_arg(a, i); }
};

template <>
struct ArgConv<double> {
  static constexpr Conv conv = Conv::f64;
  static double convert(const Args& a, int i) { return to_f64(a, i); }
};
template <>
struct ArgConv<std::int32_t> {
  static constexpr Conv conv = Conv::i32;
  static std::int32_t convert(const Args& a, int i) { return to_i32(a, i); }
};
template <>
struct ArgConv<std::uint32_t> {
  static constexpr Conv conv = Conv::u32;
  static std::uint32_t convert(const Args& a, int i) { return to_u32(a, i); }
};
template <>
struct ArgConv<std::uint64_t> {
  static constexpr Conv conv = Conv::u64;
  static std::uint64_t convert(const Args& a, int i) { return to_u64(a, i); }
};
template <>
struct ArgConv<bool> {
  static constexpr Conv conv = Conv::boolean;
  static bool convert(const Args& a, int i) { return to_bool(a, i); }
};
template <>
struct ArgConv<std::string_view> {
  static constexpr Conv conv = Conv::str;
  static std::string_view convert(const Args& a, int i) { return to_str(a, i); }
};
// The argument itself (borrowed; the parsed default object when omitted), for
// wrappers that read an object of any type (a dictionary value, any entity).
template <>
struct ArgConv<PyObject*> {
  static constexpr Conv conv = Conv::unspecified;
  static PyObject* convert(const Args& a, int i) { return a.value(i); }
};
template <class T>
struct ArgConv<std::optional<T>> {
  static constexpr Conv conv = Conv::object;
  static std::optional<T> convert(const Args& a, int i) {
    if (a.value(i) == Py_None) return std::nullopt;
    return ArgConv<T>::convert(a, i);
  }
};

// "mantissa=..." and "mantissa=None": the digits to round to, nullopt for none.
struct Mantissa {
  std::optional<std::int32_t> digits;
  static Mantissa from_arg(const Args& a, int i) { return {to_mantissa(a, i)}; }
  [[nodiscard]] double round(double v) const { return round_optional(v, digits); }
};
template <>
struct ArgConv<Mantissa> {
  static constexpr Conv conv = Conv::mantissa;
  static Mantissa convert(const Args& a, int i) { return Mantissa::from_arg(a, i); }
};
// "mantissa=6": an unsigned count of digits, None refused.
struct MantissaU32 {
  std::uint32_t digits;
  static MantissaU32 from_arg(const Args& a, int i) { return {to_mantissa_u32(a, i)}; }
};
template <>
struct ArgConv<MantissaU32> {
  static constexpr Conv conv = Conv::mantissa;
  static MantissaU32 convert(const Args& a, int i) { return MantissaU32::from_arg(a, i); }
};

// An argument whose conversion the wrapper runs itself, for the few methods
// whose order of errors puts a check of their own state first (a Dictionary
// method takes its borrow of self before it reads the key). get() runs T's
// converter, so its errors still name the argument; valid during the call.
template <class T>
class Deferred {
 public:
  Deferred(const Args& a, int i) noexcept : args_(&a), index_(i) {}
  [[nodiscard]] T get() const { return ArgConv<T>::convert(*args_, index_); }

 private:
  const Args* args_;
  int index_;
};
template <class T>
struct ArgConv<Deferred<T>> {
  static constexpr Conv conv = ArgConv<T>::conv;
  static Deferred<T> convert(const Args& a, int i) { return Deferred<T>(a, i); }
};

namespace detail {

template <auto F>
struct TypedTraits;

template <class... Ts, PyObject* (*F)(PyObject*, Ts...)>
struct TypedTraits<F> {
  static constexpr int arity = static_cast<int>(sizeof...(Ts));

  static PyObject* impl(PyObject* self, const Args& a) {
    return call(self, a, std::index_sequence_for<Ts...>{});
  }

  // The Conv kind each parameter's default must have.
  static std::array<Conv, sizeof...(Ts)> convs() {
    return {ArgConv<std::remove_cvref_t<Ts>>::conv...};
  }

 private:
  template <std::size_t... I>
  static PyObject* call(PyObject* self, const Args& a, std::index_sequence<I...>) {
    // A braced list evaluates its elements left to right: signature order.
    std::tuple<std::remove_cvref_t<Ts>...> values{
        ArgConv<std::remove_cvref_t<Ts>>::convert(a, static_cast<int>(I))...};
    return F(self, std::get<I>(std::move(values))...);
  }
};

// Refuses a table that does not fit the wrapper's parameters.
void check_typed_table(const Signature& sig, int arity, const Conv* convs);

}  // namespace detail

// The MethodImpl of a typed wrapper, checked against its table when registered.
template <auto F>
struct Typed {
  using Traits = detail::TypedTraits<F>;
  static PyObject* impl(PyObject* self, const Args& a) { return Traits::impl(self, a); }
  static void check(const Signature& sig) {
    const auto convs = Traits::convs();
    detail::check_typed_table(sig, Traits::arity, convs.data());
  }
};

template <auto F>
ClassBuilder& ClassBuilder::method(const char* name, std::initializer_list<Param> params,
                                   const char* doc) {
  const Signature* sig = make_signature(name_, name, params, doc, true);
  Typed<F>::check(*sig);
  methods_.push_back(Method<&Typed<F>::impl>::def(sig, name, false));
  return *this;
}

template <auto F>
ClassBuilder& ClassBuilder::static_method(const char* name, std::initializer_list<Param> params,
                                          const char* doc) {
  const Signature* sig = make_signature(name_, name, params, doc, false);
  Typed<F>::check(*sig);
  methods_.push_back(Method<&Typed<F>::impl>::def(sig, name, true));
  return *this;
}

// A module-level function (for the two store functions).
template <auto F>
PyMethodDef module_function(const char* name, std::initializer_list<Param> params,
                            const char* doc) {
  const Signature* sig = make_signature(nullptr, name, params, doc, false);
  Typed<F>::check(*sig);
  return Method<&Typed<F>::impl>::def(sig, name, false);
}

}  // namespace quorvelid::py
