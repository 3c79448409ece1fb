// Module initialisation: the 15 classes and the two store functions, registered
// in a fixed order that __all__ mirrors.
#include <pthread.h>

#include <array>
#include <cassert>
#include <csignal>
#include <optional>

#include "base/cancel.h"
#include "base/errors.h"
#include "binder/compat.h"
#include "binder/ref.h"
#include "binder/typed.h"
#include "classes/classes.h"
#include "classes/py_dictionary.h"
#include "graph/from_topology.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/graph_memo.h"
#include "support/kernel_call.h"

namespace quorvelid::py {

namespace {

// The describing repr of each entity class that has one, by kind; the others
// show the interpreter's default "<quorvelid_fast.Shell object at 0x...>".
EntityRepr g_entity_describe[kKindCount] = {};

// An entity kept across clear_store() has lost its row: its repr says so
// instead of raising, so that printing a list that holds one still works.
PyObject* entity_repr(PyObject* self) noexcept {
  return guarded([&]() -> PyObject* {
    const std::optional<TopologyHandle> h = try_any_to_handle(self);
    if (!h) raise(PyExc_SystemError, "repr of an object that is no entity");
    const bool exists = in_store_frame([&](const TopologyStore& s) {
      try {
        s.check(*h);
      } catch (const StaleHandleError&) {
        return false;
      }
      return true;
    });
    if (!exists) {
      return PyUnicode_FromFormat("<%s: the entity no longer exists>", entity_class_name(h->kind));
    }
    const EntityRepr describe = g_entity_describe[static_cast<int>(h->kind)];
    if (describe == nullptr) {
      PyObject* text = PyBaseObject_Type.tp_repr(self);
      if (text == nullptr) throw PyErrSet{};
      return text;
    }
    return describe(self);
  });
}

}  // namespace

ClassBuilder entity_class(TopologyKind kind, const char* doc, EntityRepr describe) {
  ClassBuilder b(entity_class_name(kind), doc, static_cast<int>(sizeof(PyEntity)));
  b.slot(Py_tp_dealloc, reinterpret_cast<void*>(&delete_entity));
  g_entity_describe[static_cast<int>(kind)] = describe;
  b.slot(Py_tp_repr, reinterpret_cast<void*>(&entity_repr));
  add_dictionary_methods(b, kind);
  return b;
}

namespace {

PyObject* clear_store(PyObject*) {
  if (active_frames() > 0) {
    raise(PyExc_RuntimeError, "clear_store() cannot run while a store operation is in progress");
  }
  global_store().clear();
  GraphUtil::forget_views();  // stale since the clear: their memory goes back now
  Py_RETURN_NONE;
}

PyObject* store_stats(PyObject*) {
  const std::array<std::size_t, kKindCount> counts =
      in_store_frame([](const TopologyStore& s) { return s.stats(); });
  Ref tuple = Ref::steal(PyTuple_New(kKindCount));
  if (!tuple) throw PyErrSet{};
  for (int k = 0; k < kKindCount; ++k) {
    PyObject* n = PyLong_FromSize_t(counts[k]);
    if (n == nullptr) throw PyErrSet{};
    PyTuple_SET_ITEM(tuple.get(), k, n);
  }
  return tuple.release();
}

struct ClassEntry {
  const char* name;
  PyTypeObject* (*make)();
};

constexpr std::array<ClassEntry, 15> kClasses = {{
    {"Vertex", make_vertex_type},
    {"Edge", make_edge_type},
    {"Wire", make_wire_type},
    {"Face", make_face_type},
    {"Shell", make_shell_type},
    {"Cell", make_cell_type},
    {"CellComplex", make_cell_complex_type},
    {"Cluster", make_cluster_type},
    {"Topology", make_topology_type},
    {"Dictionary", make_dictionary_type},
    {"Vector", make_vector_type},
    {"Matrix", make_matrix_type},
    {"Grid", make_grid_type},
    {"Graph", make_graph_type},
    {"Mesh", make_mesh_type},
}};

PyTypeObject* g_class_types[kClasses.size()] = {};

// Appends name to __all__ and sets the module attribute.
void register_name(PyObject* module, PyObject* all, const char* name, PyObject* value) {
  Ref text = Ref::steal(PyUnicode_FromString(name));
  if (!text || PyList_Append(all, text.get()) < 0) throw PyErrSet{};
  if (PyObject_SetAttr(module, text.get(), value) < 0) throw PyErrSet{};
}

void define_module(PyObject* module) {
  Ref all = Ref::steal(PyList_New(0));
  if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) throw PyErrSet{};
  for (std::size_t k = 0; k < kClasses.size(); ++k) {
    if (g_class_types[k] == nullptr) {
      PyTypeObject* type = kClasses[k].make();
      if (type == nullptr) throw PyErrSet{};
      g_class_types[k] = type;  // kept for the process
      if (k < static_cast<std::size_t>(kKindCount)) g_entity_types[k] = type;
    }
    register_name(module, all.get(), kClasses[k].name,
                  reinterpret_cast<PyObject*>(g_class_types[k]));
  }
  static PyMethodDef functions[] = {
      module_function<clear_store>("clear_store", {}, "Clear all topology data"),
      module_function<store_stats>("store_stats", {}, "Get store statistics"),
  };
  Ref module_name = Ref::steal(PyModule_GetNameObject(module));
  if (!module_name) throw PyErrSet{};
  for (PyMethodDef& def : functions) {
    Ref fn = Ref::steal(PyCFunction_NewEx(&def, nullptr, module_name.get()));
    if (!fn) throw PyErrSet{};
    register_name(module, all.get(), def.ml_name, fn.get());
  }
}

PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT,
    "quorvelid_fast",
    "Python module",
    0,  // no per-module state; with -1 a second interpreter would get a silent copy
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

PyObject* g_module = nullptr;
std::int64_t g_interpreter_id = -1;

// Long kernel work asks this whether to stop: a signal that arrived during the
// call (Ctrl-C) runs its Python handler here, on the calling thread and with
// no table lock held (base/cancel.h), so the handler may call the module; the
// handler's exception becomes the call's result.
bool signals_pending() noexcept {
  assert(!view_borrowed());
  return PyErr_CheckSignals() != 0;
}

// Python's own SIGINT handler and _signal.getsignal, kept from start-up.
PyObject* g_default_int_handler = nullptr;
PyObject* g_getsignal = nullptr;

bool keep_signal_functions() noexcept {
  if (g_default_int_handler != nullptr && g_getsignal != nullptr) return true;
  Py_CLEAR(g_default_int_handler);
  Py_CLEAR(g_getsignal);
  // The built-in module: the getsignal of "signal" is written in Python (it
  // maps numbers to enums), and running Python code may run a handler.
  const Ref signal_module = Ref::steal(PyImport_ImportModule("_signal"));
  if (!signal_module) return false;
  g_default_int_handler = PyObject_GetAttrString(signal_module.get(), "default_int_handler");
  g_getsignal = PyObject_GetAttrString(signal_module.get(), "getsignal");
  return g_default_int_handler != nullptr && g_getsignal != nullptr;
}

// True while SIGINT's handler is Python's default, which only raises
// KeyboardInterrupt. getsignal is a built-in reading the handler table: asking
// it runs no Python code.
bool sigint_handler_is_default() noexcept {
  const Ref number = Ref::steal(PyLong_FromLong(SIGINT));
  if (!number) {
    PyErr_Clear();
    return false;
  }
  const Ref handler = Ref::steal(PyObject_CallOneArg(g_getsignal, number.get()));
  if (!handler) PyErr_Clear();
  return handler.get() == g_default_int_handler;
}

// Where a table lock is held the hook may not run, yet Ctrl-C must still stop
// a long append: a SIGINT whose handler is the default is taken here (it only
// raises KeyboardInterrupt, so stopping first decides nothing for it) and
// handed back for the hook once no lock is held. A SIGINT with a handler of
// the user's stays pending for the hook: that handler may well let the call
// go on.
bool take_interrupt() noexcept {
  return sigint_handler_is_default() && PyOS_InterruptOccurred() != 0;
}

void give_back_interrupt() noexcept { static_cast<void>(PyErr_SetInterruptEx(SIGINT)); }

// In a child after fork only the forking thread runs on: store operations and
// Dictionary uses of the other threads will never end there, so they stop
// counting. (A cancellation of theirs needs no forgetting: it lives in their
// operation's token.)
void after_fork_in_child() noexcept {
  reset_frames_after_fork();
  dictionary_borrows_after_fork();
}

PyObject* init_module() noexcept {
  const std::int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (id < 0) return nullptr;
  if (g_interpreter_id != -1 && id != g_interpreter_id) {
    PyErr_SetString(PyExc_ImportError,
                    "quorvelid_fast does not support subinterpreters: it can be imported in "
                    "one interpreter per process (see README.md, \"Limitations\")");
    return nullptr;
  }
  if (g_module != nullptr) return Py_NewRef(g_module);
  if (!keep_signal_functions()) return nullptr;
  PyObject* module = PyModule_Create(&g_module_def);
  if (module == nullptr) return nullptr;
  try {
    define_module(module);
  } catch (...) {
    translate_exception();
    Py_DECREF(module);
    return nullptr;
  }
  // Once per process: past this point the module is never made again.
  if (pthread_atfork(nullptr, nullptr, &after_fork_in_child) != 0) {
    Py_DECREF(module);
    return PyErr_NoMemory();
  }
  g_interpreter_id = id;
  g_module = Py_NewRef(module);
  set_cancel_hook(&signals_pending);
  set_interrupt_probe({&take_interrupt, &give_back_interrupt});
  return module;
}

}  // namespace
}  // namespace quorvelid::py

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_quorvelid_fast() {
  return quorvelid::py::init_module();
}
