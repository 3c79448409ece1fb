#include "support/entity.h"

#include "binder/object.h"

namespace quorvelid::py {

PyTypeObject* g_entity_types[kKindCount] = {};

const char* entity_class_name(TopologyKind k) noexcept {
  static constexpr const char* names[kKindCount] = {"Vertex", "Edge", "Wire",        "Face",
                                                    "Shell",  "Cell", "CellComplex", "Cluster"};
  return names[static_cast<int>(k) & 7];
}

namespace {

// Entity objects are made and dropped by the million (a loop that creates
// vertices and keeps few of them): freed ones wait here for reuse, up to a
// bound, instead of going back to the object allocator. All entity objects
// have one layout, so any kind's freed object serves any kind. Touched only
// under the interpreter lock.
constexpr int kFreeEntities = 16;
PyEntity* g_free_entities[kFreeEntities] = {};
int g_free_count = 0;

}  // namespace

PyObject* wrap_handle(TopologyKind k, TopologyId id, std::uint32_t index) {
  if (g_free_count > 0) {
    PyEntity* e = g_free_entities[--g_free_count];
    e->id = id;
    e->index = index;
    return PyObject_Init(reinterpret_cast<PyObject*>(e), entity_type(k));
  }
  return new_object<PyEntity>(entity_type(k), id, index);
}

void delete_entity(PyObject* self) noexcept {
  PyTypeObject* type = Py_TYPE(self);
  if (g_free_count < kFreeEntities) {
    g_free_entities[g_free_count++] = reinterpret_cast<PyEntity*>(self);
  } else {
    PyObject_Free(self);
  }
  Py_DECREF(type);
}

PyObject* wrap_list(const std::vector<TopologyHandle>& handles) {
  return wrap_each(handles, [](TopologyHandle h) { return handle_to_object(h); });
}

std::optional<TopologyHandle> try_any_to_handle(PyObject* obj) noexcept {
  for (int k = 0; k < kKindCount; ++k) {
    PyTypeObject* type = g_entity_types[k];
    if (type != nullptr && PyObject_TypeCheck(obj, type)) {
      const auto* e = reinterpret_cast<const PyEntity*>(obj);
      return TopologyHandle(static_cast<TopologyKind>(k), e->id, e->index);
    }
  }
  return std::nullopt;
}

TopologyHandle any_to_handle(PyObject* obj) {
  if (auto h = try_any_to_handle(obj)) return *h;
  raise(PyExc_ValueError, "Topology - Error: the input is not a topology object.");
}

}  // namespace quorvelid::py
