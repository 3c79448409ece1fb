#include "support/entity.h"

namespace quorvelid::py {

PyTypeObject* g_entity_types[kKindCount] = {};

const char* entity_class_name(TopologyKind k) noexcept {
  static constexpr const char* names[kKindCount] = {"Vertex", "Edge", "Wire",        "Face",
                                                    "Shell",  "Cell", "CellComplex", "Cluster"};
  return names[static_cast<int>(k) & 7];
}

PyObject* wrap_handle(TopologyKind k, TopologyId id, std::uint32_t index) {
  PyTypeObject* type = entity_type(k);
  // Entity objects hold no references, so they skip the cyclic collector and
  // come straight from the object allocator.
  auto* obj = static_cast<PyEntity*>(PyObject_Malloc(sizeof(PyEntity)));
  if (obj == nullptr) {
    PyErr_NoMemory();
    throw PyErrSet{};
  }
  PyObject_Init(reinterpret_cast<PyObject*>(obj), type);
  obj->id = id;
  obj->index = index;
  return reinterpret_cast<PyObject*>(obj);
}

void entity_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  PyObject_Free(self);
  Py_DECREF(type);
}

PyObject* wrap_list(const std::vector<TopologyHandle>& handles) {
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(handles.size()));
  if (list == nullptr) throw PyErrSet{};
  for (std::size_t k = 0; k < handles.size(); ++k) {
    PyObject* obj = nullptr;
    try {
      obj = handle_to_object(handles[k]);
    } catch (...) {
      Py_DECREF(list);
      throw;
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(k), obj);
  }
  return list;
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

Py_ssize_t begin_sequence(const Args& a, int i) {
  PyObject* seq = a[i];
  if (PyUnicode_Check(seq)) raise_argument_error(a, i, "Can't extract `str` to `Vec`");
  if (!PySequence_Check(seq)) raise_argument_error(a, i, downcast_text(seq, "Sequence"));
  // The length is only a capacity hint: its error is ignored.
  const Py_ssize_t size = PySequence_Size(seq);
  if (size < 0) {
    PyErr_Clear();
    return 0;
  }
  return size;
}

}  // namespace quorvelid::py
