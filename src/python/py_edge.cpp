#include "classes.h"

namespace quorvelid::py {

PyTypeObject* make_edge_type() {
  ClassBuilder b = entity_class(TopologyKind::Edge, "Python wrapper for Edge");
  return b.build();
}

}  // namespace quorvelid::py
