/*
 * Builds the Mesh class as a bare object-sized type with no methods.
 */
#include "classes.h"

namespace quorvelid::py {

PyTypeObject* make_mesh_type() {
  ClassBuilder b("Mesh", "Mesh generation", sizeof(PyObject));
  return b.build();
}

}  // namespace quorvelid::py
