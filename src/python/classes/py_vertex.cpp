// Vertex: a point entity.
#include <string>
#include <string_view>
#include <vector>

#include "binder/convert.h"
#include "binder/format.h"
#include "binder/ref.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "support/results.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::py {

namespace {

// Used as the template argument to read_self, with_self and self_handle and passed to
// entity_class, so every self access in this file targets the vertex kind.
constexpr TopologyKind kVertex = TopologyKind::Vertex;

// The stale check and the read of the position under one hold of the vertex table.
Point3 read_point(PyObject* self) {
  // The lambda copies x, y and z into a Point3, so later rounding works on the copy and never
  // writes to the record.
  return read_self<kVertex>(self, [](const VertexRecord& r) { return Point3{r.x, r.y, r.z}; });
}

PyObject* by_coordinates(PyObject*, double x, double y, double z) {
  VertexHandle v;
  {
    // The frame lives only inside the braces, so it is destroyed before wrap_handle runs on the
    // new handle.
    StoreAppendFrame frame;
    v = frame.store().add_vertex(x, y, z);
  }
  return wrap_handle(v);
}

// Same as ByCoordinates() with its 0.0 defaults.
PyObject* origin(PyObject*) {
  VertexHandle v;
  {
    StoreAppendFrame frame;
    v = frame.store().add_vertex(0.0, 0.0, 0.0);
  }
  return wrap_handle(v);
}

// silent is accepted for compatibility and type-checked; it has no effect.
template <double Point3::*Axis>
PyObject* coordinate(PyObject* self, Mantissa mantissa, bool) {
  const Point3 p = read_point(self);
  // p.*Axis picks the member named by the template argument, so X, Y and Z are three
  // instantiations of one function.
  return PyFloat_FromDouble(mantissa.round(p.*Axis));
}

PyObject* coordinates(PyObject* self, std::string_view output_type, Mantissa mantissa) {
  Point3 p = read_point(self);
  // Rounding happens only when mantissa.digits tests true; with the default None, the coordinates
  // come back as stored.
  if (mantissa.digits) p = {mantissa.round(p.x), mantissa.round(p.y), mantissa.round(p.z)};
  // The coordinate each letter names (case-insensitive); other letters name none.
  auto pick = [&p](char c) -> const double* {
    // Only ASCII A to Z are folded, so "XZ" picks the same values as "xz".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == 'x') return &p.x;
    if (c == 'y') return &p.y;
    if (c == 'z') return &p.z;
    return nullptr;
  };
  // The first pass counts the picked letters so PyList_New gets the exact size. For "zyxq" the
  // count is 3 and the list is [z, y, x], because q is skipped in both passes. "xx" gives x twice,
  // and an empty string gives [].
  Py_ssize_t count = 0;
  for (char c : output_type) count += pick(c) != nullptr ? 1 : 0;
  Ref list = Ref::steal(PyList_New(count));
  if (!list) throw PyErrSet{};
  Py_ssize_t k = 0;
  for (char c : output_type) {
    const double* value = pick(c);
    if (value == nullptr) continue;
    PyObject* f = PyFloat_FromDouble(*value);
    if (f == nullptr) throw PyErrSet{};
    // k advances only on picked letters, so it ends equal to count and every slot is filled.
    PyList_SET_ITEM(list.get(), k++, f);
  }
  return list.release();
}

PyObject* adjacent_vertices(PyObject* self) {
  return wrap_list(with_self<kVertex>(self, Vertex::adjacent_vertices));
}

PyObject* distance(PyObject* self, VertexHandle other, Mantissa mantissa) {
  // Both the self handle and other are passed to in_store_frame, not only to the kernel call.
  const VertexHandle v = self_handle<kVertex>(self);
  const double d = in_store_frame(
      [&](const TopologyStore& s) { return Vertex::distance(s, v, other); }, v, other);
  return PyFloat_FromDouble(mantissa.round(d));
}

PyObject* repr(PyObject* self) {
  // The read and the formatting both run inside guarded, which returns the PyObject* the lambda
  // produces.
  return guarded([&] {
    const Point3 p = read_point(self);
    const std::string text =
        "Vertex(" + fixed4(p.x) + ", " + fixed4(p.y) + ", " + fixed4(p.z) + ")";
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

}  // namespace

PyTypeObject* make_vertex_type() {
  // entity_class supplies the common entity base with this repr; the methods added after it are
  // vertex-specific.
  ClassBuilder b = entity_class(kVertex, "Python wrapper for Vertex", &repr);
  b.static_method<by_coordinates>(
      "ByCoordinates", {{"x", "0.0", Conv::f64}, {"y", "0.0", Conv::f64}, {"z", "0.0", Conv::f64}},
      "Create a vertex from coordinates");
  b.static_method<origin>("Origin", {}, "Create a vertex at the origin");
  b.method<coordinate<&Point3::x>>(
      "X", {{"mantissa", "None", Conv::mantissa}, {"silent", "False", Conv::boolean}},
      "Get the X coordinate (quorvelidpy-compatible: optional mantissa rounding).");
  b.method<coordinate<&Point3::y>>(
      "Y", {{"mantissa", "None", Conv::mantissa}, {"silent", "False", Conv::boolean}},
      "Get the Y coordinate.");
  b.method<coordinate<&Point3::z>>(
      "Z", {{"mantissa", "None", Conv::mantissa}, {"silent", "False", Conv::boolean}},
      "Get the Z coordinate.");
  b.method<coordinates>(
      "Coordinates", {{"output_type", "\"xyz\"", Conv::str}, {"mantissa", "None", Conv::mantissa}},
      "Get the coordinates as a list, ordered/subset by `output_type`\n"
      "(a permutation/subset of \"xyz\"), optionally rounded to `mantissa`.");
  b.method<adjacent_vertices>("AdjacentVertices", {}, "Get adjacent vertices");
  b.method<distance>("Distance", {{"other", nullptr}, {"mantissa", "None", Conv::mantissa}},
                     "Calculate distance to another vertex (optional mantissa rounding).");
  return b.build();
}

}  // namespace quorvelid::py
