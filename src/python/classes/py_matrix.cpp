#include "classes/classes.h"

namespace quorvelid::py {

PyTypeObject* make_matrix_type() {
  ClassBuilder b("Matrix", "Python wrapper for Matrix utility class", sizeof(PyObject));
  return b.build();
}

}  // namespace quorvelid::py
