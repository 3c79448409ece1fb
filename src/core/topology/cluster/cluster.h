// Cluster creation from typed member lists.
#pragma once

#include <vector>

#include "topology/store/store.h"

namespace quorvelid::Cluster {

// A cluster whose members are the given handles, in order; repeats stay and no
// member learns about the cluster.
ClusterHandle by_vertices(TopologyStore& store, const std::vector<VertexHandle>& vertices);
ClusterHandle by_edges(TopologyStore& store, const std::vector<EdgeHandle>& edges);

}  // namespace quorvelid::Cluster
