/*
 * Builds the Edge entity class, then adds the edge-face link methods to it.
 */
#include "classes.h"

namespace quorvelid::py {

PyTypeObject* make_edge_type() {
  ClassBuilder b = entity_class(TopologyKind::Edge, "Python wrapper for Edge");
  add_edge_face_methods(b);
  return b.build();
}

}  // namespace quorvelid::py
