// Cluster kernel: construction and the collections a cluster reaches.
//
// A cluster is a fixed, ordered member list of handles of any kind (repeats
// kept); no member records the clusters that hold it. Its collections walk the
// members in order, take what each member reaches downwards (a wire gives no
// faces, a face no cells) and keep the first occurrence of every entity
// (compared by id and row) over the whole walk. A nested cluster is walked in
// place of its entry, with an explicit stack, so nesting depth costs no native
// stack. Callers hold no table lock.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Cluster {

// ---- construction ---------------------------------------------------------------

// A cluster whose members are the given handles, in order; repeats stay and no
// member learns about the cluster.
ClusterHandle by_vertices(TopologyStore& store, const std::vector<VertexHandle>& vertices);
ClusterHandle by_edges(TopologyStore& store, const std::vector<EdgeHandle>& edges);
ClusterHandle by_faces(TopologyStore& store, const std::vector<FaceHandle>& faces);
ClusterHandle by_cells(TopologyStore& store, const std::vector<CellHandle>& cells);

// ---- collections ----------------------------------------------------------------

// Copy of the member list (order and repeats kept).
[[nodiscard]] std::vector<TopologyHandle> members(const TopologyStore& store,
                                                  ClusterHandle cluster);
// Number of members, repeats counted (the list is not copied).
[[nodiscard]] std::size_t size(const TopologyStore& store, ClusterHandle cluster);

// Per member: a vertex itself; an edge its start, then its end; a wire, face,
// shell, cell or complex its own vertex collector; a nested cluster its
// vertices. First-seen order over the walk. Cost: one hash lookup per entry
// met; a nested cluster met again is not walked again (all it reaches is seen).
[[nodiscard]] std::vector<VertexHandle> vertices(const TopologyStore& store, ClusterHandle cluster);
// The same with edges: vertices give none, an edge itself, the others their
// edge collectors.
[[nodiscard]] std::vector<EdgeHandle> edges(const TopologyStore& store, ClusterHandle cluster);
// Faces of faces (itself), shells, cells and complexes; none of lower kinds.
[[nodiscard]] std::vector<FaceHandle> faces(const TopologyStore& store, ClusterHandle cluster);
// Cells of cells (itself) and complexes; none of lower kinds.
[[nodiscard]] std::vector<CellHandle> cells(const TopologyStore& store, ClusterHandle cluster);

// ---- measures -------------------------------------------------------------------

// Mean of the positions of vertices() (each distinct vertex once), sums from
// +0.0 in list order; the origin without vertices.
[[nodiscard]] Point3 center_of_mass(const TopologyStore& store, ClusterHandle cluster);

// {min x, min y, min z, max x, max y, max z} over vertices(), from the first
// vertex; a NaN coordinate never replaces a number (an axis with only NaN
// stays NaN). All zeros without vertices.
[[nodiscard]] std::array<double, 6> bounding_box(const TopologyStore& store, ClusterHandle cluster);

// The largest dimension of a direct member's kind (a nested cluster counts 3
// whatever it holds); none for an empty cluster.
[[nodiscard]] std::optional<int> highest_dimension(const TopologyStore& store,
                                                   ClusterHandle cluster);

}  // namespace quorvelid::Cluster
