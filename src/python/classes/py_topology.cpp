#include "classes/classes.h"

namespace quorvelid::py {

PyTypeObject* make_topology_type() {
  ClassBuilder b("Topology", nullptr, sizeof(PyObject));
  add_topology_boolean_methods(b);
  return b.build();
}

}  // namespace quorvelid::py
