// Faces on the planar outlines of the wire generators: regular and curved shapes
// and the structural profiles. Each builds its outline with the matching
// Wire generator (every vertex, edge and wire new) and appends one face on it;
// only the ring has a hole. Sizes, radii and counts are not checked, exactly as
// for the wire generators: a degenerate or self-crossing outline still gets its
// face. Callers hold no table lock.
#pragma once

#include <cstdint>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Face {

// ---- regular and curved shapes ----

// A size x size square: centred on p when `centred`, else with its lower-left
// corner at p. Counter-clockwise seen from +z for a positive size.
FaceHandle square(TopologyStore& store, Point3 p, double size, bool centred);
// A width x length rectangle, placed like square().
FaceHandle rectangle(TopologyStore& store, Point3 p, double width, double length, bool centred);
// Regular polygon of max(sides, 3) points around p, the first on +x.
FaceHandle circle(TopologyStore& store, Point3 p, std::uint64_t sides, double radius);
// Full closed ellipse of max(sides, 3) points with axes width (x) and length (y),
// the first at p + (width / 2, 0, 0).
FaceHandle ellipse(TopologyStore& store, Point3 p, std::uint64_t sides, double width,
                   double length);
// Star of 2 max(rays, 3) points alternating between radius_a and radius_b.
FaceHandle star(TopologyStore& store, Point3 p, std::uint64_t rays, double radius_a,
                double radius_b);
// Super-ellipse of max(sides, 4) points whose exponent is the mean of a and b.
FaceHandle squircle(TopologyStore& store, Point3 p, std::uint64_t sides, double radius, double a,
                    double b);
// The outer circle (made first) with the inner circle (made second) as its only
// hole. Both share centre, point count and start direction and run the same way
// round; neither radius is compared with the other, so the hole may be the
// larger circle and the area negative.
FaceHandle ring(TopologyStore& store, Point3 p, std::uint64_t sides, double inner_radius,
                double outer_radius);

// ---- structural profiles ----
// The profile's own (0, 0) is p; the outline is never centred.

FaceHandle trapezoid(TopologyStore& store, Point3 p, double width_a, double width_b,
                     double offset_a, double offset_b, double length);
FaceHandle l_shape(TopologyStore& store, Point3 p, double width, double length, double a, double b);
FaceHandle t_shape(TopologyStore& store, Point3 p, double width, double length, double a, double b);
FaceHandle c_shape(TopologyStore& store, Point3 p, double width, double length, double a, double c);
FaceHandle i_shape(TopologyStore& store, Point3 p, double width, double length, double a, double b,
                   double c);
FaceHandle cross_shape(TopologyStore& store, Point3 p, double width, double length, double a,
                       double b);

}  // namespace quorvelid::Face
