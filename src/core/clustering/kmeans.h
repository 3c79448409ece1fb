// k-means on plain points: deterministic farthest-point seeding, then Lloyd
// iterations until the labels settle, the centroids stop moving or the
// iteration budget runs out.
//
// Notation: n points, c = min(n, k) centroids; distances are squared,
// (dx*dx + dy*dy) + dz*dz, except the centroid shift, which takes the root.
#pragma once

#include <cstdint>
#include <vector>

#include "base/vec3.h"

namespace quorvelid::Cluster::kmeans {

// The c = min(n, k) seed centroids. Centroid 0 is point 0; each further one is
// the unused point farthest (by its squared distance to the nearest centroid
// so far) from the centroids chosen, ties to the lowest index. When every
// unused point lies on a centroid the choice falls back to point 0, so such a
// centroid repeats point 0. Empty for n = 0 or k = 0. Cost O(n c).
[[nodiscard]] std::vector<Point3> seeds(const std::vector<Point3>& points, std::uint64_t k);

// One label per point: the index (0 to c-1) of its centroid after the last
// assignment step. Empty for n = 0 or k = 0; n zeros for max_iterations = 0.
// An iteration assigns every point to its nearest centroid (ties to the lowest
// index; a point with only NaN distances to 0), stops when no label changed,
// then moves each centroid with members to their mean and stops when tolerance
// exceeds the largest move. Cost O(n c) per iteration.
[[nodiscard]] std::vector<std::uint64_t> labels(const std::vector<Point3>& points, std::uint64_t k,
                                                std::uint64_t max_iterations, double tolerance);

}  // namespace quorvelid::Cluster::kmeans
