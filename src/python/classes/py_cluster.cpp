#include "classes/classes.h"

namespace quorvelid::py {

PyTypeObject* make_cluster_type() {
  ClassBuilder b = entity_class(TopologyKind::Cluster, "Python wrapper for Cluster");
  add_cluster_point_methods(b);  // py_cluster_points.cpp
  return b.build();
}

}  // namespace quorvelid::py
