// A plain triangle mesh (positions, index triples, per-vertex normals); its OBJ
// and STL text is in mesh/mesh_text.h. It lives outside the store and works on
// plain data only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/vec3.h"

namespace quorvelid {

struct TriangleMesh {
  std::vector<Point3> vertices;
  // Corner order is the order produced by the triangulation.
  std::vector<std::array<std::uint32_t, 3>> triangles;
  // One unit (or zero) vector per vertex once compute_normals() has run.
  std::optional<std::vector<Point3>> normals;
  // The normals are owed (owe_normals()): not stored, but worked out from the
  // vertices and triangles whenever they are read (vertex_normals()), to the
  // bits compute_normals() would store. A mesh that is only counted, measured
  // or written as STL never needs them, and a large one saves their memory.
  bool normals_owed = false;

  // Per-vertex normals: each vertex sums the unnormalised cross products of its
  // triangles (larger triangles weigh more), then normalize_or_zero.
  void compute_normals();

  // Leaves the normals to be worked out when read: the mesh then reads as
  // one whose compute_normals() has run.
  void owe_normals();

  // The normals as stored, or worked out now when owed; none otherwise.
  [[nodiscard]] std::optional<std::vector<Point3>> vertex_normals() const;

  // Total triangle area, summed on the worker pool in contiguous halves (each
  // piece from -0.0), so the bits do not depend on the thread count; -0.0 when
  // empty.
  [[nodiscard]] double area() const;
};

// (b - a) x (c - a) with components in the fixed order of the normal step.
[[nodiscard]] inline Point3 triangle_cross(Point3 a, Point3 b, Point3 c) noexcept {
  const Point3 e1 = b - a;
  const Point3 e2 = c - a;
  return {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
}

}  // namespace quorvelid
