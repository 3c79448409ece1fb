#include "classes/classes.h"

namespace quorvelid::py {

PyTypeObject* make_vector_type() {
  ClassBuilder b("Vector", nullptr, sizeof(PyObject));
  return b.build();
}

}  // namespace quorvelid::py
