#include "classes/classes.h"

namespace quorvelid::py {

PyTypeObject* make_graph_type() {
  ClassBuilder b("Graph", "Python wrapper for Graph utility class", sizeof(PyObject));
  return b.build();
}

}  // namespace quorvelid::py
