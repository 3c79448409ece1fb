#include "classes/classes.h"

namespace quorvelid::py {

PyTypeObject* make_topology_type() {
  ClassBuilder b("Topology", nullptr, sizeof(PyObject));
  add_topology_transform_methods(b);
  add_topology_show_methods(b);
  return b.build();
}

}  // namespace quorvelid::py
