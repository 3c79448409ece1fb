// Edge kernel: the point readers behind every edge computation (edge geometry
// is never stored or cached), the edge's parent lists, measures, derived edges
// and navigation.
//
// Notation: S and E are the positions of the stored start and end vertex,
// d = E - S, and the point at parameter t is (E_c - S_c) * t + S_c per
// coordinate (t = 0 the start, t = 1 the end, other values beyond the ends).
// Every function reads S and E afresh through start_point() and end_point();
// none holds a table lock while it calls another kernel function, so all of
// them may run on worker threads.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Edge {

// ---- reading an edge -------------------------------------------------------

// The two end vertices as stored (the direction the edge was created with).
[[nodiscard]] std::pair<VertexHandle, VertexHandle> vertices(const TopologyStore& store,
                                                             EdgeHandle edge);
// Coordinates of the start (end) vertex: the edge is read under a shared hold,
// released, then the vertex.
[[nodiscard]] Point3 start_point(const TopologyStore& store, EdgeHandle edge);
[[nodiscard]] Point3 end_point(const TopologyStore& store, EdgeHandle edge);

// ---- construction -----------------------------------------------------------

// Two new vertices, origin and origin + length * normalize_or_zero(direction),
// and a new edge between them. A zero, infinite or NaN direction gives an edge
// of length 0; a negative length points against the direction.
EdgeHandle by_origin_direction_length(TopologyStore& store, Point3 origin, Point3 direction,
                                      double length);
// The same from the position of an existing vertex (which is not reused).
EdgeHandle by_origin_direction_length(TopologyStore& store, VertexHandle origin, Point3 direction,
                                      double length);
// Two new vertices at the given positions and a new edge from the first.
EdgeHandle by_coordinates(TopologyStore& store, Point3 start, Point3 end);
// Edge::by_face_normal (an edge along a face's normal) is declared in
// topology/face/face_links.h: it reads the face's normal, and edge/ includes
// nothing of face/ (face/ includes edge/).

// ---- measures (edge_measure.cpp); none writes to the store --------------------

// |E - S| and |E - S|^2, summed (x + y) + z.
[[nodiscard]] double length(const TopologyStore& store, EdgeHandle edge);
[[nodiscard]] double quadrance(const TopologyStore& store, EdgeHandle edge);
// normalize_or_zero(E - S): the zero vector for an edge of length 0.
[[nodiscard]] Point3 direction(const TopologyStore& store, EdgeHandle edge);
[[nodiscard]] Point3 midpoint(const TopologyStore& store, EdgeHandle edge);
// Unit vector a quarter turn counter-clockwise from the direction seen from
// above; the zero vector for a vertical or zero-length edge.
[[nodiscard]] Point3 xy_normal(const TopologyStore& store, EdgeHandle edge);
// The point at parameter t, unclamped.
[[nodiscard]] Point3 evaluate(const TopologyStore& store, EdgeHandle edge, double t);
// Parameter in [0, 1] of the segment point nearest to p (0 for a zero-length
// edge; NaN when the projection is NaN).
[[nodiscard]] double projection_parameter(const TopologyStore& store, EdgeHandle edge, Point3 p);
// projection_parameter at the vertex's position.
[[nodiscard]] double parameter_at_vertex(const TopologyStore& store, EdgeHandle edge,
                                         VertexHandle vertex);
// The segment point nearest to p.
[[nodiscard]] Point3 closest_point(const TopologyStore& store, EdgeHandle edge, Point3 p);
// Distance from p to closest_point(p).
[[nodiscard]] double distance_to_point(const TopologyStore& store, EdgeHandle edge, Point3 p);
// (a, b, c) of a x + b y + c = 0 with (a, b) of unit length; zeros when the XY
// length is not above 1e-10.
[[nodiscard]] Point3 equation_2d(const TopologyStore& store, EdgeHandle edge);

// Degrees in [0, 180] between the directions; exactly 90 when either edge has length 0.
[[nodiscard]] double angle(const TopologyStore& store, EdgeHandle a, EdgeHandle b);
// Squared sine of the angle between the directions; 0 when either has length 0.
[[nodiscard]] double spread(const TopologyStore& store, EdgeHandle a, EdgeHandle b);
// sin^2 of the angle between the directions below tolerance^2 (opposite
// directions count; a zero-length edge is parallel to every edge).
[[nodiscard]] bool is_parallel(const TopologyStore& store, EdgeHandle a, EdgeHandle b,
                               double tolerance);
// Parallel, and both edges on one line: the start of one lies within tolerance
// of the other's infinite line (the line of a, unless a has length 0).
[[nodiscard]] bool is_collinear(const TopologyStore& store, EdgeHandle a, EdgeHandle b,
                                double tolerance);
// |a . (b x c)| below tolerance with a = E1 - S1, b = S2 - S1, c = E2 - S1; not
// normalised, so the test scales with the cube of the model's size.
[[nodiscard]] bool is_coplanar(const TopologyStore& store, EdgeHandle a, EdgeHandle b,
                               double tolerance);
// Crossing of the two segments in the XY plane, z interpolated along edge a.
// The tolerance bounds the unnormalised 2D cross product of the directions
// from below and widens both segment parameter ranges to [-tol, 1 + tol].
[[nodiscard]] std::optional<Point3> intersect_2d(const TopologyStore& store, EdgeHandle a,
                                                 EdgeHandle b, double tolerance);

// ---- derived entities (edge_derived.cpp) --------------------------------------
// Each creates new vertices with add_vertex (never merged by position), the
// future start vertex first, and joins them with add_edge. The given edge
// never changes.

EdgeHandle normalized(TopologyStore& store, EdgeHandle edge);
EdgeHandle with_length(TopologyStore& store, EdgeHandle edge, double new_length);
// Both ends dropped to z = 0.
EdgeHandle align_2d(TopologyStore& store, EdgeHandle edge);
// distance > 0 moves the end forward, < 0 the start back; both_sides moves both
// outward by |distance|.
EdgeHandle extend(TopologyStore& store, EdgeHandle edge, double distance, bool both_sides);
// The piece between the parameters, each clamped to [0, 1] (NaN kept).
EdgeHandle trim(TopologyStore& store, EdgeHandle edge, double t1, double t2);
// A copy moved by offset along xy_normal().
EdgeHandle offset_2d(TopologyStore& store, EdgeHandle edge, double offset);
// A new edge end -> start on the same two vertices, not entered in the edge map.
EdgeHandle reverse(TopologyStore& store, EdgeHandle edge);
// One new vertex at parameter t (unclamped) and the edges start -> M, M -> end.
std::pair<EdgeHandle, EdgeHandle> split_at(TopologyStore& store, EdgeHandle edge, double t);
// Edge from the kept start vertex to where this edge's infinite line crosses the
// other's in XY; nothing when the XY directions are parallel or |2D cross of
// the directions| is below tolerance.
std::optional<EdgeHandle> extend_to_edge(TopologyStore& store, EdgeHandle edge, EdgeHandle other,
                                         double tolerance);
// Edge from the kept start vertex to intersect_2d(edge, cutter); nothing when absent.
std::optional<EdgeHandle> trim_by_edge(TopologyStore& store, EdgeHandle edge, EdgeHandle cutter,
                                       double tolerance);
// New vertex at distance along the edge, clamped to the segment (the start for
// an edge of length up to 1e-10).
VertexHandle vertex_by_distance(TopologyStore& store, EdgeHandle edge, double distance);
// New vertex at parameter t clamped to [0, 1].
VertexHandle vertex_by_parameter(TopologyStore& store, EdgeHandle edge, double t);
// New vertex at parameter t, unclamped; no edge is made.
VertexHandle bisect(TopologyStore& store, EdgeHandle edge, double t);

// ---- navigation ---------------------------------------------------------------

// Every wire created with the edge, one entry per occurrence.
[[nodiscard]] std::vector<WireHandle> wires(const TopologyStore& store, EdgeHandle edge);
// Every face whose outer or hole wires use the edge, each once.
[[nodiscard]] std::vector<FaceHandle> faces(const TopologyStore& store, EdgeHandle edge);
// The other edges at the start vertex, then those at the end vertex, in the
// vertices' creation order, each once.
[[nodiscard]] std::vector<EdgeHandle> adjacent_edges(const TopologyStore& store, EdgeHandle edge);
// Vertices of a that are also vertices of b, a's start first; a self-loop
// sharing its vertex yields it once.
[[nodiscard]] std::vector<VertexHandle> shared_vertices(const TopologyStore& store, EdgeHandle a,
                                                        EdgeHandle b);
// Exactly two faces use the edge.
[[nodiscard]] bool is_manifold(const TopologyStore& store, EdgeHandle edge);

}  // namespace quorvelid::Edge
