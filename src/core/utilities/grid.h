// Grids of lines and points laid on a face, expressed in a frame made from the
// face's first three vertices. Every grid vertex is new (never shared with the
// face or another line) and every line is one edge between two new vertices.
// Results are new clusters whose members are listed in creation order.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::GridUtil {

// origin: the first vertex; u: unit vector towards the second; v: unit vector in
// the plane of the first three, perpendicular to u. Either axis is the zero
// vector when its direction is undefined (coincident or collinear first
// vertices). A face with fewer than 3 vertices gets the world axes at (0, 0, 0).
struct FaceBasis {
  Point3 origin{0.0, 0.0, 0.0};
  Point3 u{1.0, 0.0, 0.0};
  Point3 v{0.0, 1.0, 0.0};
};

[[nodiscard]] FaceBasis compute_face_basis(const TopologyStore& store, FaceHandle face);

// The unit square every grid call creates first: a face on the closed wire
// (0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), without holes.
FaceHandle unit_square(TopologyStore& store);

// Lines at fractions of the face's extent along u and v, measured from the
// smallest to the largest coordinate of its vertices in the basis: for each
// u parameter q a line across the v extent at u_min + q (u_max - u_min), then
// for each v parameter one across the u extent. Parameters are not clamped.
// A face with fewer than 3 vertices gives an empty cluster and creates no line.
ClusterHandle edges_by_parameters(TopologyStore& store, FaceHandle face,
                                  const std::vector<double>& u_parameters,
                                  const std::vector<double>& v_parameters);

// Lines at distances along the basis axes: for each u distance a a line from
// (u_origin + a u) + v_first v to ... + v_last v, then for each v distance b a
// line from (v_origin + u_first u) + b v to (v_origin + u_last u) + b v. The
// spans are the first and last values of the other list, -10 and 10 when it is
// empty. Origins default to the basis origin.
ClusterHandle edges_by_distances(TopologyStore& store, FaceHandle face,
                                 std::optional<Point3> u_origin, std::optional<Point3> v_origin,
                                 const std::vector<double>& u_distances,
                                 const std::vector<double>& v_distances);

// A vertex at (origin + a u) + b v for each a (outer loop) and each b (inner).
ClusterHandle vertices_by_distances(TopologyStore& store, FaceHandle face,
                                    std::optional<Point3> origin,
                                    const std::vector<double>& u_distances,
                                    const std::vector<double>& v_distances);

}  // namespace quorvelid::GridUtil
