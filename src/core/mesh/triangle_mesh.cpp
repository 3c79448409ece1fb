#include "mesh/triangle_mesh.h"

#include <cmath>

#include "base/cancel.h"
#include "base/numeric.h"
#include "base/worker_pool.h"

namespace quorvelid {

namespace {

std::vector<Point3> normals_of(const TriangleMesh& mesh) {
  std::vector<Point3> acc(mesh.vertices.size(), Point3{0.0, 0.0, 0.0});
  CancelPoll poll(1u << 16);
  for (const auto& t : mesh.triangles) {
    poll.tick();
    const Point3 n = triangle_cross(mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]);
    acc[t[0]] = acc[t[0]] + n;
    acc[t[1]] = acc[t[1]] + n;
    acc[t[2]] = acc[t[2]] + n;
  }
  for (Point3& n : acc) {
    poll.tick();
    n = normalize_or_zero(n);
  }
  return acc;
}

}  // namespace

void TriangleMesh::compute_normals() {
  normals = normals_of(*this);
  normals_owed = false;
}

void TriangleMesh::owe_normals() {
  normals.reset();
  normals_owed = true;
}

std::optional<std::vector<Point3>> TriangleMesh::vertex_normals() const {
  if (normals) return normals;
  if (normals_owed) return normals_of(*this);
  return std::nullopt;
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
