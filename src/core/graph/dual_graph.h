// Dual graphs of entities: one node per element of an entity (a wire's edges,
// a shell's faces, a complex's cells; the entity itself for the other kinds),
// placed at the element's centre, and one dual edge between every two elements
// that touch.
//
// Touching, by kind:
//  - wire: two edges whose ends have the same vertex geometry key (coordinates
//    quantised by r = 1 / tolerance);
//  - shell: two faces with an edge of the same edge geometry key (the two end
//    keys, smaller first);
//  - cell complex: two cells that share a face entity, or that hold two faces
//    lying face to face: the same flat axis, plane values within the
//    tolerance, boxes that overlap by more than the tolerance along both
//    in-plane axes, and anti-parallel normals. The normal test keeps apart
//    faces that only look alike by their boxes: a neighbour's coplanar floor
//    facing the same way, or a slanted face whose box sits on a plane at its
//    lowest point.
//
// Notation: C cells, F faces per cell; k the number of elements sharing a key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/vec3.h"
#include "graph/from_topology.h"

namespace quorvelid::GraphUtil {

// ---- geometry keys ----

// One coordinate quantised: round(c * r) with halves away from zero, saturated
// to the signed 64-bit range; NaN (0 * infinity included) gives 0.
[[nodiscard]] std::int64_t quantise(double c, double r) noexcept;

using GeometryKey = std::array<std::int64_t, 3>;
[[nodiscard]] inline GeometryKey point_key(Point3 p, double r) noexcept {
  return {quantise(p.x, r), quantise(p.y, r), quantise(p.z, r)};
}

// "(x,y,z)": the quantised coordinates of the vertex, r = 1 / tolerance.
[[nodiscard]] std::string vertex_geometry_key(const TopologyStore& store, VertexHandle vertex,
                                              double tolerance);
// "[(x, y, z), (x, y, z)]": the quantised ends of the edge, the smaller triple
// first (compared by x, then y, then z), so either direction gives one text.
[[nodiscard]] std::string edge_geometry_key(const TopologyStore& store, EdgeHandle edge,
                                            double tolerance);

// ---- faces lying face to face ----

// What the face-to-face test reads of a face, computed once per face.
struct FacePlane {
  // Smallest and largest x, y, z over the face's vertices: from the largest
  // finite double (and its negative), NaN coordinates passed over.
  std::array<double, 3> min;
  std::array<double, 3> max;
  // Flat axis: x when the x extent is below 0.001, else y when the y extent
  // is, else z (a slanted face included); the plane value is the smallest
  // coordinate along it. The 0.001 is fixed: it does not follow the tolerance.
  int axis = 2;
  double plane = 0.0;
  std::optional<Point3> normal;  // the face's unit normal, when it has one
};

[[nodiscard]] FacePlane face_plane(const std::vector<Point3>& vertices,
                                   std::optional<Point3> normal);

// Two distinct faces lie face to face: same flat axis, |plane difference| <=
// tolerance, along each other axis u: max_u(f) > min_u(g) + tolerance and
// max_u(g) > min_u(f) + tolerance (strict), and anti-parallel normals: the
// cross product no longer than the tolerance (squared lengths compared, as
// Face::is_coplanar does) and a negative dot product. False without a normal.
[[nodiscard]] bool face_to_face(const FacePlane& f, const FacePlane& g, double tolerance);

// The joined cell pairs of a complex, given each distinct face's plane data
// and, per cell position, the positions of its faces in that table (a face
// shared by two cells has one entry, listed by both). Cells a < b are joined
// when they list a common face or hold a face-to-face pair. Returns the pairs
// (a, b), a < b, ascending by a, then b.
//
// Faces are bucketed by flat axis, then into runs of plane values whose steps
// are within the tolerance (every pair within the tolerance falls in one run),
// and each run is swept along its first in-plane axis, so only faces whose
// boxes can overlap are compared. The result is that of the pairwise loop
// (touching_cell_pairs_pairwise) at a cost of O(F log F) plus the candidates
// met in the sweep, not O(C^2 F^2).
[[nodiscard]] std::vector<std::pair<std::uint32_t, std::uint32_t>> touching_cell_pairs(
    const std::vector<FacePlane>& faces, const std::vector<std::vector<std::uint32_t>>& cell_faces,
    double tolerance);
// The reference: every cell pair, every face pair, stopping at the first that
// touches. For tests.
[[nodiscard]] std::vector<std::pair<std::uint32_t, std::uint32_t>> touching_cell_pairs_pairwise(
    const std::vector<FacePlane>& faces, const std::vector<std::vector<std::uint32_t>>& cell_faces,
    double tolerance);

// ---- the dual graph ----

// The dual graph of any entity (a TopologyHandle of any kind):
//  - Vertex: the vertex itself as the one node (no vertex created);
//  - Edge: a node at the midpoint ((start + end) * 0.5 per coordinate);
//  - Face: a node at Face::center_of_mass; Cell: at Shell::center_of_mass of
//    its outer shell;
//  - Wire, Shell, CellComplex: a node per element (Wire::edges, Shell::faces,
//    CellComplex::cells) in element order, and, when `direct`, the dual edges;
//  - Cluster: an empty graph.
// An element listed twice gets two nodes; its dual edges go to the later one.
// Wire and shell dual edges come group by group (groups in the order their key
// is first met), pairs within a group in entry order, each pair of nodes once;
// complex dual edges come in cell-pair order. Every dual edge is
// TopologyStore::add_edge from the first node of the pair to the second.
// All nodes and dual edges are computed before the first is created; then the
// two clusters (nodes, dual edges).
GraphClusters by_topology(TopologyStore& store, TopologyHandle entity, bool direct,
                          double tolerance);

}  // namespace quorvelid::GraphUtil
