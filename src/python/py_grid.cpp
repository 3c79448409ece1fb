/*
 * Builds the Grid class as a bare object-sized type with no methods.
 */
#include "classes.h"

namespace quorvelid::py {

PyTypeObject* make_grid_type() {
  ClassBuilder b("Grid", "Python wrapper for Grid utility class", sizeof(PyObject));
  return b.build();
}

}  // namespace quorvelid::py
