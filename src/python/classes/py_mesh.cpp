// Mesh: a triangle mesh owned by value. It is no store entity: only the
// constructors read the store; every other method reads the object alone, so a
// mesh stays valid across clear_store().
#include <cstring>
#include <string>
#include <utility>

#include "binder/object.h"
#include "binder/ref.h"
#include "classes/classes.h"
#include "mesh/mesh_generator.h"
#include "mesh/mesh_text.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"

namespace quorvelid::py {

namespace {

struct PyMesh {
  PyObject_HEAD TriangleMesh mesh;
};

// Set once when the module creates the class.
PyTypeObject* g_mesh_type = nullptr;

const TriangleMesh& mesh_of(PyObject* self) noexcept {
  return reinterpret_cast<const PyMesh*>(self)->mesh;
}

PyObject* wrap_mesh(TriangleMesh&& mesh) {
  return new_object<PyMesh>(g_mesh_type, std::move(mesh));
}

// The texts are pure ASCII: copy them straight into a one-byte str.
PyObject* ascii_text(const std::string& text) {
  PyObject* s = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);
  if (s == nullptr) throw PyErrSet{};
  std::memcpy(PyUnicode_1BYTE_DATA(s), text.data(), text.size());
  return s;
}

// The OBJ and STL texts are written straight into the str object returned,
// grown in place: a large block grows by realloc, which remaps its pages
// rather than copying them, and pages past the text are never touched, so the
// text has no second copy at any time.
class StrSink final : public TextSink {
 public:
  Room grow(std::size_t used, std::size_t at_least) override {
    const std::size_t capacity = used + at_least;
    if (capacity > static_cast<std::size_t>(PY_SSIZE_T_MAX)) {
      PyErr_NoMemory();
      throw PyErrSet{};
    }
    resize(capacity);
    return {reinterpret_cast<char*>(PyUnicode_1BYTE_DATA(str_.get())), capacity};
  }

  // The str of the first `size` bytes written.
  PyObject* finish(std::size_t size) {
    resize(size);
    return str_.release();
  }

 private:
  void resize(std::size_t size) {
    if (!str_) {
      str_ = Ref::steal(PyUnicode_New(static_cast<Py_ssize_t>(size), 127));
      if (!str_) throw PyErrSet{};
      return;
    }
    // The str is ours alone and not yet hashed, so it is resized in place;
    // on failure it stays as it was.
    PyObject* s = str_.release();
    const int status = PyUnicode_Resize(&s, static_cast<Py_ssize_t>(size));
    str_ = Ref::steal(s);
    if (status < 0) throw PyErrSet{};
  }

  Ref str_;
};

PyObject* by_face(PyObject*, FaceHandle face) {
  return wrap_mesh(in_store_frame(
      [&](const TopologyStore& s) { return MeshGenerator::from_face(s, face); }, face));
}

PyObject* by_cell(PyObject*, CellHandle cell) {
  return wrap_mesh(in_store_frame(
      [&](const TopologyStore& s) { return MeshGenerator::from_cell(s, cell); }, cell));
}

PyObject* num_vertices(PyObject* self) { return PyLong_FromSize_t(mesh_of(self).vertices.size()); }

PyObject* num_triangles(PyObject* self) {
  return PyLong_FromSize_t(mesh_of(self).triangles.size());
}

// The reduction runs on the worker pool; this thread waits holding the
// interpreter lock, and the workers only read the mesh.
PyObject* area(PyObject* self) { return PyFloat_FromDouble(mesh_of(self).area()); }

PyObject* to_obj(PyObject* self) {
  StrSink sink;
  return sink.finish(write_obj(mesh_of(self), sink));
}

PyObject* to_stl(PyObject* self) {
  StrSink sink;
  return sink.finish(write_stl(mesh_of(self), sink));
}

PyObject* repr(PyObject* self) {
  return guarded([&] {
    const TriangleMesh& m = mesh_of(self);
    const std::string text = "Mesh(vertices=" + std::to_string(m.vertices.size()) +
                             ", triangles=" + std::to_string(m.triangles.size()) + ")";
    return ascii_text(text);
  });
}

}  // namespace

PyTypeObject* make_mesh_type() {
  ClassBuilder b("Mesh", "Mesh generation", sizeof(PyMesh));
  b.static_method<by_face>("ByFace", {{"face", nullptr}}, "Create mesh from a face");
  b.static_method<by_cell>("ByCell", {{"cell", nullptr}}, "Create mesh from a cell");
  b.method<num_vertices>("NumVertices", {}, "Get the number of vertices");
  b.method<num_triangles>("NumTriangles", {}, "Get the number of triangles");
  b.method<area>("Area", {}, "Get the area");
  b.method<to_obj>("ToOBJ", {}, "Export to OBJ format");
  b.method<to_stl>("ToSTL", {}, "Export to STL format");
  b.slot(Py_tp_repr, reinterpret_cast<void*>(&repr));
  b.slot(Py_tp_dealloc, reinterpret_cast<void*>(&delete_object<PyMesh>));
  g_mesh_type = b.build();
  return g_mesh_type;
}

}  // namespace quorvelid::py
