/*
 * Builds the Face entity class with only what entity_class itself sets up.
 */
#include "classes.h"

namespace quorvelid::py {

PyTypeObject* make_face_type() {
  ClassBuilder b = entity_class(TopologyKind::Face, "Python wrapper for Face");
  return b.build();
}

}  // namespace quorvelid::py
