// Shell: a list of faces with a closed flag fixed at creation.
#include <string>
#include <vector>

#include "binder/format.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "topology/shell/shell.h"
#include "topology/shell/shell_measure.h"

namespace quorvelid::py {

namespace {

// Every method here passes this kind to with_self, along with a lambda that receives the store and
// a ShellHandle; only the kernel call inside the lambda differs.
constexpr TopologyKind kShell = TopologyKind::Shell;

PyObject* is_closed(PyObject* self) {
  return PyBool_FromLong(with_self<kShell>(
      self, [](TopologyStore& s, ShellHandle h) { return Shell::is_closed(s, h); }));
}

PyObject* area(PyObject* self) {
  return PyFloat_FromDouble(
      with_self<kShell>(self, [](TopologyStore& s, ShellHandle h) { return Shell::area(s, h); }));
}

PyObject* volume(PyObject* self) {
  return PyFloat_FromDouble(
      with_self<kShell>(self, [](TopologyStore& s, ShellHandle h) { return Shell::volume(s, h); }));
}

PyObject* faces(PyObject* self) {
  return wrap_list(
      with_self<kShell>(self, [](TopologyStore& s, ShellHandle h) { return Shell::faces(s, h); }));
}

// The closed flag and the area, each in its own store frame.
PyObject* repr(PyObject* self) {
  // Both values are read before any text is built, so a failure in either read leaves no partial
  // string; bool_text and fixed4 format the flag and the area.
  return guarded([&] {
    const bool closed = with_self<kShell>(
        self, [](TopologyStore& s, ShellHandle h) { return Shell::is_closed(s, h); });
    const double a =
        with_self<kShell>(self, [](TopologyStore& s, ShellHandle h) { return Shell::area(s, h); });
    const std::string text =
        std::string("Shell(closed=") + bool_text(closed) + ", area=" + fixed4(a) + ")";
    // Because the size is passed explicitly, the string's bytes are taken as given, without a scan
    // for a terminating NUL.
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

}  // namespace

PyTypeObject* make_shell_type() {
  ClassBuilder b = entity_class(kShell, "Python wrapper for Shell", &repr);
  // ByFaces is the only method that creates a shell, and it is wrapped through kernel_static;
  // every instance method below reads an existing shell.
  b.static_method<kernel_static<Shell::by_faces>>("ByFaces", {{"faces", nullptr}},
                                                  "Create a shell from faces");
  b.method<is_closed>("IsClosed", {}, "Check if closed");
  b.method<area>("Area", {}, "Get the area");
  // No closed check is made at this level; for an open shell the result is whatever Shell::volume
  // returns.
  b.method<volume>("Volume", {}, "Get the volume (if closed)");
  b.method<faces>("Faces", {}, "Get faces");
  return b.build();
}

}  // namespace quorvelid::py
