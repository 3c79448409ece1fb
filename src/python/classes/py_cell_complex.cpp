#include "classes/classes.h"

namespace quorvelid::py {

PyTypeObject* make_cell_complex_type() {
  ClassBuilder b = entity_class(TopologyKind::CellComplex, "Python wrapper for CellComplex");
  return b.build();
}

}  // namespace quorvelid::py
