// CellComplex: cells merged where they touch, with the one-box complex.
#include <string>
#include <utility>
#include <vector>

#include "binder/format.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/cell_complex/cell_complex_measure.h"

namespace quorvelid::py {

namespace {

// The kind each with_self in this file checks self against, and the kind given to entity_class
// below.
constexpr TopologyKind kComplex = TopologyKind::CellComplex;

// ---- construction ----

PyObject* box(PyObject*, double x, double y, double z, double width, double length, double height) {
  // The new complex's handle leaves the frame first and is wrapped as a Python object only after
  // in_store_frame returns.
  return wrap_handle(in_store_frame([&](TopologyStore& s) {
    return CellComplex::box(s, {x, y, z}, width, length, height);
  }));
}

// ---- queries ----

std::size_t cell_count(PyObject* self) {
  // The whole cell list is fetched only to take its size; the handles are dropped inside the
  // frame, and the count serves both NumCells and repr.
  return with_self<kComplex>(
      self, [](TopologyStore& s, CellComplexHandle h) { return CellComplex::cells(s, h).size(); });
}

PyObject* num_cells(PyObject* self) { return PyLong_FromSize_t(cell_count(self)); }

// Same pattern as Cell's rounded, here for CellComplex::volume and CellComplex::area: the measure
// runs in self's frame and Mantissa rounds the plain double afterwards.
template <double (*Measure)(const TopologyStore&, CellComplexHandle)>
PyObject* rounded(PyObject* self, Mantissa mantissa) {
  const double v = with_self<kComplex>(
      self, [](TopologyStore& s, CellComplexHandle h) { return Measure(s, h); });
  return PyFloat_FromDouble(mantissa.round(v));
}

PyObject* cells(PyObject* self) {
  return wrap_list(with_self<kComplex>(
      self, [](TopologyStore& s, CellComplexHandle h) { return CellComplex::cells(s, h); }));
}

PyObject* faces(PyObject* self) {
  return wrap_list(with_self<kComplex>(
      self, [](TopologyStore& s, CellComplexHandle h) { return CellComplex::faces(s, h); }));
}

// The cell count and the unrounded volume, each in its own store frame.
PyObject* repr(PyObject* self) {
  return guarded([&] {
    const std::size_t n = cell_count(self);
    // Unlike Volume, this volume is not rounded by a Mantissa; n is the length of the same list
    // Cells returns.
    const double v = with_self<kComplex>(
        self, [](TopologyStore& s, CellComplexHandle h) { return CellComplex::volume(s, h); });
    // For a live complex of 3 cells the text begins CellComplex(cells=3, volume=.
    const std::string text =
        "CellComplex(cells=" + std::to_string(n) + ", volume=" + fixed4(v) + ")";
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

}  // namespace

PyTypeObject* make_cell_complex_type() {
  // repr is used only for a live complex; entity_class gives the stale-entity text.
  ClassBuilder b = entity_class(kComplex, "Python wrapper for CellComplex", &repr);
  b.static_method<kernel_static<CellComplex::by_cells>>("ByCells", {{"cells", nullptr}},
                                                        "Create a cell complex from cells");
  // Same parameters and defaults as Cell.Box, but the result is built by CellComplex::box and
  // wrapped as a cell complex.
  b.static_method<box>("Box",
                       {{"origin_x", "0.0", Conv::f64},
                        {"origin_y", "0.0", Conv::f64},
                        {"origin_z", "0.0", Conv::f64},
                        {"width", "1.0", Conv::f64},
                        {"length", "1.0", Conv::f64},
                        {"height", "1.0", Conv::f64}},
                       "Create a box cell complex");
  b.method<num_cells>("NumCells", {}, "Get the number of cells");
  b.method<rounded<CellComplex::volume>>("Volume", {{"mantissa", "...", Conv::mantissa}},
                                         "Get the volume");
  b.method<rounded<CellComplex::area>>("Area", {{"mantissa", "...", Conv::mantissa}},
                                       "Get the area");
  b.method<cells>("Cells", {}, "Get cells");
  b.method<faces>("Faces", {}, "Get faces");
  return b.build();
}

}  // namespace quorvelid::py
