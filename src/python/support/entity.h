// Entity objects: each holds one handle of its kind and nothing else, never
// changes and owns nothing in the store. Conversions between such objects and
// handles live here.
#pragma once

#include <optional>
#include <vector>

#include "binder/compat.h"
#include "binder/convert.h"
#include "binder/errors.h"
#include "binder/ref.h"
#include "binder/sequence.h"
#include "binder/typed.h"
#include "topology/store/handles.h"

namespace quorvelid::py {

struct PyEntity {
  PyObject_HEAD TopologyId id;
  std::uint32_t index;
};

// The type objects of the eight entity classes, by kind; set at module creation.
extern PyTypeObject* g_entity_types[kKindCount];

inline PyTypeObject* entity_type(TopologyKind k) noexcept {
  return g_entity_types[static_cast<int>(k)];
}

// Class name of a kind as used in conversion errors ("Vertex", ...).
const char* entity_class_name(TopologyKind k) noexcept;

// A new object of the kind's class holding the handle.
PyObject* wrap_handle(TopologyKind k, TopologyId id, std::uint32_t index);
template <TopologyKind K>
PyObject* wrap_handle(Handle<K> h) {
  return wrap_handle(K, h.id, h.index);
}
// tp_dealloc of the entity classes: keeps the object for reuse by wrap_handle.
void delete_entity(PyObject* self) noexcept;
inline PyObject* handle_to_object(TopologyHandle h) { return wrap_handle(h.kind, h.id, h.index); }
// A new object for the handle, or None without one.
template <TopologyKind K>
PyObject* wrap_or_none(const std::optional<Handle<K>>& h) {
  if (!h) Py_RETURN_NONE;
  return wrap_handle(*h);
}

// A Python list of new objects, one per handle. Pending signals are checked
// every kWrapsPerSignalCheck objects: when a handler raises (Ctrl-C), the
// list made so far is dropped and PyErrSet thrown.
template <TopologyKind K>
PyObject* wrap_list(const std::vector<Handle<K>>& handles);
PyObject* wrap_list(const std::vector<TopologyHandle>& handles);

// Objects made between two checks for pending signals (some 100
// microseconds of wrapping), so the wrapping of millions of handles stops
// as soon as kernel work does.
inline constexpr std::size_t kWrapsPerSignalCheck = 4096;

// The handle of an object of the kind's class (or a subtype), without raising.
template <TopologyKind K>
std::optional<Handle<K>> try_extract_handle(PyObject* obj) noexcept {
  PyTypeObject* type = entity_type(K);
  if (Py_TYPE(obj) != type && !PyObject_TypeCheck(obj, type)) return std::nullopt;
  const auto* e = reinterpret_cast<const PyEntity*>(obj);
  return Handle<K>{e->id, e->index};
}

// The handle held by self (the method descriptor has already checked its type).
template <TopologyKind K>
Handle<K> self_handle(PyObject* self) noexcept {
  const auto* e = reinterpret_cast<const PyEntity*>(self);
  return Handle<K>{e->id, e->index};
}

// Typed argument: "argument 'x': 'Edge' object cannot be converted to 'Vertex'".
template <TopologyKind K>
Handle<K> to_handle(const Args& a, int i) {
  if (auto h = try_extract_handle<K>(a[i])) return *h;
  raise_argument_error(a, i, downcast_text(a[i], entity_class_name(K)));
}

// The handle of an object of the given class, or a TypeError naming the argument.
template <TopologyKind K>
Handle<K> extract_handle(PyObject* obj, const Args& a, int i) {
  if (auto h = try_extract_handle<K>(obj)) return *h;
  raise_argument_error(a, i, downcast_text(obj, entity_class_name(K)));
}

// Any entity object, or ValueError "Topology - Error: the input is not a topology object.".
TopologyHandle any_to_handle(PyObject* obj);
std::optional<TopologyHandle> try_any_to_handle(PyObject* obj) noexcept;

template <TopologyKind K>
std::vector<Handle<K>> to_handle_list(const Args& a, int i) {
  std::vector<Handle<K>> out;
  for_each_item(a, i, [&](PyObject* obj, Py_ssize_t size_hint) {
    if (out.empty() && size_hint > 0) out.reserve(static_cast<std::size_t>(size_hint));
    out.push_back(extract_handle<K>(obj, a, i));
  });
  return out;
}

// Typed arguments: an entity of one kind, a list of them, or any entity
// (ValueError "Topology - Error: the input is not a topology object.").
template <TopologyKind K>
struct ArgConv<Handle<K>> {
  static constexpr Conv conv = Conv::unspecified;
  static Handle<K> convert(const Args& a, int i) { return to_handle<K>(a, i); }
};
template <TopologyKind K>
struct ArgConv<std::vector<Handle<K>>> {
  static constexpr Conv conv = Conv::unspecified;
  static std::vector<Handle<K>> convert(const Args& a, int i) { return to_handle_list<K>(a, i); }
};
template <>
struct ArgConv<TopologyHandle> {
  static constexpr Conv conv = Conv::unspecified;
  static TopologyHandle convert(const Args& a, int i) { return any_to_handle(a.value(i)); }
};

// ---- implementation of the templates ----

// The list of wrap(h) for each handle, checking for signals as wrap_list says.
template <class H, class Wrap>
PyObject* wrap_each(const std::vector<H>& handles, Wrap&& wrap) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(handles.size())));
  if (!list) throw PyErrSet{};
  for (std::size_t k = 0; k < handles.size(); ++k) {
    if (k % kWrapsPerSignalCheck == kWrapsPerSignalCheck - 1 && PyErr_CheckSignals() != 0) {
      throw PyErrSet{};
    }
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(k), wrap(handles[k]));
  }
  return list.release();
}

template <TopologyKind K>
PyObject* wrap_list(const std::vector<Handle<K>>& handles) {
  return wrap_each(handles, [](Handle<K> h) { return wrap_handle(h); });
}

}  // namespace quorvelid::py
