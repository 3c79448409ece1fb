#include "topology/cluster/cluster.h"

namespace quorvelid::Cluster {

namespace {
template <class H>
ClusterHandle by_handles(TopologyStore& store, const std::vector<H>& handles) {
  // The member list is built before the cluster table is locked.
  std::vector<TopologyHandle> members(handles.begin(), handles.end());
  return store.add_cluster(std::move(members));
}
}  // namespace

ClusterHandle by_vertices(TopologyStore& store, const std::vector<VertexHandle>& vertices) {
  return by_handles(store, vertices);
}

ClusterHandle by_edges(TopologyStore& store, const std::vector<EdgeHandle>& edges) {
  return by_handles(store, edges);
}

}  // namespace quorvelid::Cluster
