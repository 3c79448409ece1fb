#include "classes/classes.h"

namespace quorvelid::py {

PyTypeObject* make_shell_type() {
  ClassBuilder b = entity_class(TopologyKind::Shell, "Python wrapper for Shell");
  return b.build();
}

}  // namespace quorvelid::py
