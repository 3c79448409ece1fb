// The edge and wire operations that read a face: an edge along a face's normal
// and the projection of a wire onto a face's plane. Both call Face::normal,
// which may fill the face's normal cache, so callers hold no table lock.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Edge {

// Two new vertices, at the face centre and at centre + length * normal, and a
// new edge between them. None, and nothing created, without a normal.
std::optional<EdgeHandle> by_face_normal(TopologyStore& store, FaceHandle face, double length);

}  // namespace quorvelid::Edge

namespace quorvelid::Wire {

// Each walk vertex moved along `direction` (made unit; a direction shorter than
// sqrt(1e-10) selects the face normal) onto the plane through the face centre
// with the face normal ((0, 0, 1) without one), joined by a new wire with the
// given wire's closed flag. The face's boundary is not consulted.
// Throws DomainError "Wire requires at least 2 vertices" for fewer than 2 walk
// vertices, and returns none when the direction runs parallel to the plane (the
// points would have no finite landing place); either way nothing is created.
std::optional<WireHandle> project(TopologyStore& store, WireHandle wire, FaceHandle face,
                                  Point3 direction);

// project() in two steps, so that a caller projecting several wires can refuse
// before creating any: the landing points and closed flag computed without
// creating anything (same errors and none as project()), then their creation.
struct Projection {
  std::vector<Point3> points;
  bool closed = false;
};
[[nodiscard]] std::optional<Projection> projection(const TopologyStore& store, WireHandle wire,
                                                   FaceHandle face, Point3 direction);
WireHandle build_projection(TopologyStore& store, const Projection& projected);

}  // namespace quorvelid::Wire
