// HDBSCAN* on plain points: density-based clusters of varying density.
//
// Phases and notation (n points, D(i, j) = sqrt((dx*dx + dy*dy) + dz*dz)):
//  1. Core distances. core[i] is entry s (from 0) of point i's row of D sorted
//     ascending, the row holding the point's own 0 and NaN entries last, with
//     s = min(max(min_samples, 1), n - 1): the distance to its s-th nearest
//     other point. Found by a k-nearest-neighbour search, never a full row.
//  2. Mutual reachability M(i, j) = the largest of D(i, j), core[i], core[j]
//     (a NaN operand passed over), computed when needed: nothing n x n is kept.
//  3. Minimum spanning tree of M by Prim's method from the first point without
//     a NaN coordinate: the point with the smallest key joins next (ties to the
//     lowest index), by an edge from the tree point of lowest index at that
//     key; points whose keys stay infinite or NaN get no edge.
//  4. Single-linkage hierarchy: the tree edges joined in ascending weight
//     (equal weights in the order Prim added them); separate trees are joined
//     last, at an infinite distance.
//  5. Condensed tree: walking down from the whole set at lambda = 1 / distance,
//     a split with both sides of at least min_cluster_size points makes two
//     clusters; the points of a smaller side fall out of the cluster there.
//  6. Selection by excess of mass: a cluster's stability is the sum over its
//     points and child clusters of (lambda at leaving - lambda at its birth)
//     times their size; bottom up, a cluster is kept when its stability is at
//     least the sum of its children's, else its children stand for it. The
//     whole set is never a cluster.
//  7. Labels: every point under a kept cluster belongs to it, the others are
//     noise (-1); groups are numbered 0, 1, ... by their lowest point index.
//
// Edge cases: a point with a NaN coordinate takes no part and is noise. A
// min_cluster_size of 0 or 1 leaves no other point as noise: each side of a
// split is a cluster, and a lone point is group 0.
#pragma once

#include <cstdint>
#include <vector>

#include "base/vec3.h"

namespace quorvelid::Cluster::hdbscan {

// Phase 1 for a given s: one core distance per point (a point with a NaN
// coordinate has 0 for s = 0, NaN otherwise; NaN too when fewer than s other
// points are at a non-NaN distance). Cost about O(n log n) for small s,
// O(n^2) once s is large.
[[nodiscard]] std::vector<double> core_distances(const std::vector<Point3>& points, std::size_t s);

// One tree edge: the tree point, the point it adds, their mutual reachability.
struct TreeEdge {
  std::uint32_t tree_point;
  std::uint32_t added;
  double weight;
};

// Phase 3: the tree edges in the order Prim adds them. Cost O(n^2) time,
// O(n) memory.
[[nodiscard]] std::vector<TreeEdge> spanning_tree(const std::vector<Point3>& points,
                                                  const std::vector<double>& core);

// One label per point: -1 for noise, else the group number. Empty for no
// points. Throws OverflowError beyond 2147483647 points.
[[nodiscard]] std::vector<std::int32_t> labels(const std::vector<Point3>& points,
                                               std::uint64_t min_cluster_size,
                                               std::uint64_t min_samples);

}  // namespace quorvelid::Cluster::hdbscan
