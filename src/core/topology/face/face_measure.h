// Face measures. A face's geometry is that of its wires: the normal is the
// outer wire's (the one value a face caches), the area subtracts the holes, and
// the centre and bounding box use the distinct vertices of all wires
// (Face::vertices). Nothing checks that the face is planar or that the holes
// lie inside it.
//
// Every function expects its caller to hold no table lock: normal() may take
// the face table lock exclusively to fill its cache.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Face {

// Wire::area of the outer wire minus (-0.0 plus the Wire::area of each hole in
// stored order). Holes subtract their unsigned area whatever their winding or
// position; an open outer wire counts 0. Throws StaleHandleError unless the
// face's row holds the face (checked under the hold that reads the face, so a
// caller need not check first).
[[nodiscard]] double area(const TopologyStore& store, FaceHandle face);

// The cached unit normal, else the outer wire's unit Newell normal, stored in
// the face record when present (under the face table lock held exclusively,
// taken with no other lock held). None for an outer wire with fewer than 3
// vertices or a Newell vector shorter than 1e-10 (less for a face under
// tol::kNormalExtent: Wire::normal); that is never cached.
[[nodiscard]] std::optional<Point3> normal(const TopologyStore& store, FaceHandle face);

// Mean of the positions of Face::vertices: the offsets from the first vertex
// summed per coordinate from +0.0 in list order, divided by the count, then
// added to the first vertex; the origin without vertices.
[[nodiscard]] Point3 center_of_mass(const TopologyStore& store, FaceHandle face);

// {min x, min y, min z, max x, max y, max z} over Face::vertices, starting from
// the first vertex; a NaN coordinate never replaces a number. All zeros
// without vertices.
[[nodiscard]] std::array<double, 6> bounding_box(const TopologyStore& store, FaceHandle face);

// Sum of Wire::length over Face::wires (holes count), from -0.0.
[[nodiscard]] double perimeter(const TopologyStore& store, FaceHandle face);

// 4 pi area / perimeter^2; 0 when the perimeter is below 1e-10.
[[nodiscard]] double compactness(const TopologyStore& store, FaceHandle face);

// (a, b, c, d) with (a, b, c) the normal and a x + b y + c z + d = 0 at the
// centre; none without a normal.
[[nodiscard]] std::optional<std::array<double, 4>> plane_equation(const TopologyStore& store,
                                                                  FaceHandle face);

// Degrees in [0, 180] between the two normals; none when either is missing.
[[nodiscard]] std::optional<double> angle(const TopologyStore& store, FaceHandle a, FaceHandle b);

// Bearing of the normal's horizontal direction in degrees, from +Y towards +X,
// in [0, 360); none without a normal.
[[nodiscard]] std::optional<double> compass_angle(const TopologyStore& store, FaceHandle face);

// The normal points strictly towards p as seen from the centre (false without
// a normal or at the centre).
[[nodiscard]] bool facing_toward(const TopologyStore& store, FaceHandle face, Point3 p);

// Parallel or antiparallel normals (|a x b|^2 within tolerance^2) and the
// second centre within tolerance (strictly) of the first face's plane. False
// when either normal is missing.
[[nodiscard]] bool is_coplanar(const TopologyStore& store, FaceHandle a, FaceHandle b,
                               double tolerance);

// Every turn of the outer wire's walk is a left turn about the normal (within
// 1e-10; straight joints pass). False with any hole; true below 3 edges or
// without a normal.
[[nodiscard]] bool is_convex(const TopologyStore& store, FaceHandle face);

// ---- point containment (face_contain.cpp) ----

// The in-plane basis of a face with unit normal n: r = (1, 0, 0) unless
// |n.x| >= 0.9 (then (0, 1, 0)); u = r x n made unit, v = n x u, so (u, v, n)
// is right-handed. n = (0, 0, 1) gives u = (0, -1, 0), v = (1, 0, 0).
struct PlaneBasis {
  Point3 u;
  Point3 v;
};
[[nodiscard]] PlaneBasis plane_basis(Point3 n);

// The point lies within 1e-10 of the plane through the face centre and inside
// the boundary by the even-odd rule, run with a ray towards +u over the outer
// ring and over each hole ring separately (crossings combined by parity).
// Boundary points fall on one side by the half-open crossing rule: for the unit
// square with normal +Z the edges x = 0 and y = 1 and the corner (0, 1) count as
// inside, the edges x = 1 and y = 0 as outside. False without a normal.
[[nodiscard]] bool contains_point(const TopologyStore& store, FaceHandle face, Point3 p);

}  // namespace quorvelid::Face
