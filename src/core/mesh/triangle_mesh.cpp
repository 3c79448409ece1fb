#include "mesh/triangle_mesh.h"

#include <cmath>

#include "base/cancel.h"
#include "base/numeric.h"
#include "base/worker_pool.h"

namespace quorvelid {

void TriangleMesh::compute_normals() {
  std::vector<Point3> acc(vertices.size(), Point3{0.0, 0.0, 0.0});
  CancelPoll poll(1u << 16);
  for (const auto& t : triangles) {
    poll.tick();
    const Point3 n = triangle_cross(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
    acc[t[0]] = acc[t[0]] + n;
    acc[t[1]] = acc[t[1]] + n;
    acc[t[2]] = acc[t[2]] + n;
  }
  for (Point3& n : acc) {
    poll.tick();
    n = normalize_or_zero(n);
  }
  normals = std::move(acc);
}

double TriangleMesh::area() const {
  // A fixed grain: the cut of the list depends only on its length.
  constexpr std::size_t kGrain = 4096;
  // Once the caller is cancelled the terms read 0: the sum is discarded anyway.
  return WorkerPool::deterministic_sum(triangles.size(), kGrain, [this](std::size_t k) {
    if (cancel_requested()) return 0.0;
    const auto& t = triangles[k];
    const Point3 c = triangle_cross(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
    return 0.5 * std::sqrt((c.x * c.x + c.y * c.y) + c.z * c.z);
  });
}

}  // namespace quorvelid
