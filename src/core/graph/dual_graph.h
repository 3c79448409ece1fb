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
#include "graph/view.h"

namespace quorvelid::GraphUtil {

// ---- geometry keys ----

// One coordinate quantised: round(c * r) with halves away from zero, saturated
// to the signed 64-bit range; NaN (0 * infinity included) gives 0.
[[nodiscard]] std::int64_t quantise(double c, double r) noexcept;

using GeometryKey = std::array<std::int64_t, 3>;
[[nodiscard]] inline GeometryKey point_key(Point3 p, double r) noexcept {
  return {quantise(p.x, r), quantise(p.y, r), quantise(p.z, r)};
}

// "(x,y,z)": the quantised coordinates of a vertex at p, r = 1 / tolerance.
[[nodiscard]] std::string vertex_key_text(Point3 p, double tolerance);
// "[(x, y, z), (x, y, z)]": the quantised ends a and b of an edge, the smaller
// triple first (compared by x, then y, then z), so either direction gives one
// text.
[[nodiscard]] std::string edge_key_text(Point3 a, Point3 b, double tolerance);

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

// ---- the dual pairs ----
//
// Each element (a wire's edge, a shell's face, a complex's cell) has a node at
// its position in the element list; an element listed twice has two nodes and
// its dual edges go to the later one. node_of maps an element position to the
// node that stands for it (last_positions). Pairs are (first node, second
// node), in the order described below; the gateway makes one dual edge per pair.

// For each element position, the position of the element's last occurrence.
[[nodiscard]] std::vector<std::uint32_t> last_positions(
    const std::vector<std::pair<TopologyId, std::uint32_t>>& ids);
template <TopologyKind K>
[[nodiscard]] std::vector<std::uint32_t> last_positions(const std::vector<Handle<K>>& elements) {
  std::vector<std::pair<TopologyId, std::uint32_t>> ids;
  ids.reserve(elements.size());
  for (const Handle<K>& e : elements) ids.emplace_back(e.id, e.index);
  return last_positions(ids);
}

// Wire: edges whose ends share a vertex geometry key (r = 1 / tolerance),
// group by group (groups in the order their key is first met), pairs within a
// group in entry order, each pair of nodes once.
[[nodiscard]] std::vector<IndexPair> wire_pairs(const std::vector<EdgeEnds>& ends,
                                                const std::vector<std::uint32_t>& node_of,
                                                double r);
// Shell: faces with edges of the same edge geometry key; ends lists every
// face's edges in face order, owner[k] the face position of entry k. Orders as
// for wires.
[[nodiscard]] std::vector<IndexPair> shell_pairs(const std::vector<EdgeEnds>& ends,
                                                 const std::vector<std::uint32_t>& owner,
                                                 const std::vector<std::uint32_t>& node_of,
                                                 double r);
// Cell complex: touching_cell_pairs, mapped to nodes, in cell-pair order.
[[nodiscard]] std::vector<IndexPair> complex_pairs(
    const std::vector<FacePlane>& faces, const std::vector<std::vector<std::uint32_t>>& cell_faces,
    const std::vector<std::uint32_t>& node_of, double tolerance);

}  // namespace quorvelid::GraphUtil
