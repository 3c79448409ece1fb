// Faces and points derived from an existing face: a projection onto another
// face's plane, a copy scaled to an area, an outer boundary offset until the
// face reaches an area, and single points at (u, v) parameters or at the
// centre. The given face is never changed (but for the normal that Face::normal
// may cache). Callers hold no table lock.
#pragma once

#include <cstdint>
#include <optional>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Face {

inline constexpr const char* kScaleTargetInvalid =
    "Face.ScaleToArea - Error: the target area must be a finite number that is "
    "not negative.";

// The outer wire, then each hole in stored order, projected along `direction`
// onto the plane of `target` (Wire::project; a direction shorter than
// sqrt(1e-10) means along target's normal), and a new face on them. Every wire
// is projected before anything is created: none when the direction runs
// parallel to the plane, DomainError kWireTooShort when a wire has fewer than 2
// walk vertices.
std::optional<FaceHandle> project(TopologyStore& store, FaceHandle face, FaceHandle target,
                                  Point3 direction);

// A copy scaled about the centre by sqrt(target_area / area): one new vertex
// per distinct vertex (Face::vertices order), then the outer wire and each hole
// rebuilt closed from their own mapped vertices, so the net area becomes
// target_area. Holes with fewer than 2 distinct vertices enclose nothing and
// are left out. A face whose area is below 1e-10 is returned itself. Throws
// DomainError kScaleTargetInvalid, before anything is created, for a negative,
// NaN or infinite target.
FaceHandle scale_to_area(TopologyStore& store, FaceHandle face, double target_area);

// Bisection on an inward offset distance of the outer wire (holes dropped)
// until a trial face's area lies within tolerance of target_area: at most 50
// trials plus one final face, each left in the store. The offset side comes
// from the winding of the outer walk in the XY plane, so the trials shrink the
// face for either winding. None, with nothing created, when the area does not
// exceed the target, the target is below tolerance, or an outer edge has no XY
// extent (vertical or zero length: the offset has no direction there).
std::optional<FaceHandle> by_offset_area(TopologyStore& store, FaceHandle face, double target_area,
                                         double tolerance);

// A new vertex at c + (dx (u - 0.5)) U + (dy (v - 0.5)) V: c the centre, dx and
// dy the world X and Y extents of the bounding box, U and V the in-plane basis
// of the normal ((0, 0, 1) without one). Not tested against the face.
VertexHandle vertex_by_parameters(TopologyStore& store, FaceHandle face, double u, double v);

// A new vertex at the centre (mean of the distinct vertices); the origin
// without vertices. Not tested against the face.
VertexHandle internal_vertex(TopologyStore& store, FaceHandle face);

}  // namespace quorvelid::Face
