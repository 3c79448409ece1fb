// The matrices of the Topology moves: scaling and rotation about an origin
// point (translations are MatrixUtil::translation). Each keeps the origin
// fixed; the bottom row is [0, 0, 0, 1].
#pragma once

#include "base/vec3.h"
#include "geometry/matrix4.h"

namespace quorvelid::TopologyTransform {

inline constexpr const char* kBadRotationAxis =
    "Topology.Rotate - Error: the rotation axis must be a finite, non-zero vector.";

// Rows [x, 0, 0, (1 - x)·ox], [0, y, 0, (1 - y)·oy], [0, 0, z, (1 - z)·oz]: each
// last-column entry is the difference 1 - factor, then times the coordinate.
// A factor 0 flattens onto the plane through the origin point, without error.
[[nodiscard]] Matrix4 scaling_about(Point3 origin, double x, double y, double z) noexcept;

// The right-handed rotation by angle_degrees about the axis through origin (a
// positive angle turns counter-clockwise seen from the axis's tip).
//
// The axis is scaled to unit length n by inv = 1 / sqrt((x·x + y·y) + z·z).
// An axis with finite components that are not all zero but whose squares
// overflow or underflow (inv not finite and positive) is first divided by its
// largest absolute component, so it still names its direction. A zero axis or
// one with an infinite or NaN component has no direction: DomainError
// kBadRotationAxis (without this check n would be zero and the "rotation" a
// scaling by cos(angle)).
//
// With θ = angle_degrees · kRadiansPerDegree, s = sin θ, c = cos θ, t = 1 - c,
// R[i][i] = c + (t·ni)·ni and off the diagonal (t·ni)·nj ∓ s·nk, each product
// t·ni·nj formed as (t·ni)·nj with i the smaller index so that R[i][j] and
// R[j][i] share it; the last column is o_i - ((R[i][0]·ox + R[i][1]·oy) +
// R[i][2]·oz). Nothing is rounded: cos 90 degrees stays about 6e-17.
[[nodiscard]] Matrix4 rotation_about(Point3 origin, Point3 axis, double angle_degrees);

}  // namespace quorvelid::TopologyTransform
