#include "classes/classes.h"

namespace quorvelid::py {

PyTypeObject* make_cell_type() {
  ClassBuilder b = entity_class(TopologyKind::Cell, "Python wrapper for Cell");
  return b.build();
}

}  // namespace quorvelid::py
