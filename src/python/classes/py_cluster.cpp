#include "classes/classes.h"

namespace quorvelid::py {

PyTypeObject* make_cluster_type() {
  ClassBuilder b = entity_class(TopologyKind::Cluster, "Python wrapper for Cluster");
  return b.build();
}

}  // namespace quorvelid::py
