/*
 * Builds the Wire entity class, then runs the shape and face-link hooks on it before build.
 */
#include "classes.h"

namespace quorvelid::py {

PyTypeObject* make_wire_type() {
  ClassBuilder b = entity_class(TopologyKind::Wire, "Python wrapper for Wire");
  add_wire_shape_methods(b);
  add_wire_face_methods(b);
  return b.build();
}

}  // namespace quorvelid::py
