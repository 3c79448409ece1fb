/*
 * Builds the Dictionary class as a bare object-sized type, not an entity class.
 */
#include "classes.h"

namespace quorvelid::py {

PyTypeObject* make_dictionary_type() {
  ClassBuilder b("Dictionary", "Python wrapper for Dictionary", sizeof(PyObject));
  return b.build();
}

}  // namespace quorvelid::py
