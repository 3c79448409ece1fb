// The partition tree of one operand: a solid-leaf binary space partition.
//
// Every node splits space by the plane of one of the operand's polygons;
// polygons spanning a node's plane are split when the tree is built, and
// polygons coplanar with it are absorbed by the node. A child that receives no
// polygon is a leaf: an empty front child is outside the solid, an empty back
// child inside it (the polygons face outward). The tree therefore answers, for
// any point off the operand's boundary, whether it lies inside.
//
// The tree may be restricted to a box: six box planes head it (their front
// children outside), and only the parts of polygons inside the box take part.
// Below the box planes the tree describes the operand exactly within the box;
// outside it, everything reads as outside, which is right for any point that
// also lies outside the operand's own bounding box.
//
// Nodes live in one flat array and children are indices: building is a loop
// over an explicit stack and teardown frees one array, so a convex operand
// with tens of thousands of faces (a chain as deep as its face count) never
// recurses.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "boolean/polygon.h"

namespace quorvelid::Boolean {

inline constexpr std::int32_t kOutsideLeaf = -1;
inline constexpr std::int32_t kInsideLeaf = -2;

struct BspNode {
  Plane plane;
  std::int32_t front = kOutsideLeaf;
  std::int32_t back = kInsideLeaf;
};

struct BspTree {
  std::vector<BspNode> nodes;
  // A node index or a leaf code; an empty tree is one outside leaf.
  std::int32_t root = kOutsideLeaf;
  // The box the tree is restricted to, when it is, and the tree below its
  // planes (body): the operand's own planes.
  std::optional<Box> box;
  std::int32_t body = kOutsideLeaf;

  // Where clipping walks a polygon from: below the box planes, so that they
  // cut nothing a result keeps (a leaf's verdict then holds for the parts of
  // a piece inside the box, and every part outside it is outside); the root
  // of a tree without a box.
  [[nodiscard]] std::int32_t start() const noexcept { return box ? body : root; }
};

// The tree of the polygons (outward-facing), the first polygon of each list
// splitting it, unless many of the list lie in planes parallel to its own and
// it is not among the middle half of them: then their median plane does, so
// that parallel planes (a comb's teeth) make a tree of depth log n, not a
// chain. With a box, the tree is restricted to it; nullopt when no part
// of any polygon lies in the box (the box is then wholly inside or wholly
// outside, which the tree cannot tell). Polls the cancellation hook. Cost:
// O(n^2) plane tests in the worst case (a convex operand), fewer when the
// splits separate the polygons.
//
// With `convex` (the polygons bound a convex solid, Operand::convex), every
// polygon lies behind every other's plane, so the general build would make one
// chain of back children in polygon order: it is made directly, in O(n), with
// a node for every polygon whose plane differs from those before it (a plane
// equal bit for bit to an earlier one would send every ring the same way
// again; a coplanar one that differs in its last bits keeps its node).
[[nodiscard]] std::optional<BspTree> build_tree(std::vector<Polygon> polygons,
                                                const std::optional<Box>& box, bool convex = false);

// The tree build_tree(polygons, box, /*convex=*/true) makes, read
// from the polygons in place: a ring is copied only where a box plane cuts it.
// The chain is in polygon order, except that with a box it starts after the widest turn
// between the normals of two polygons next in it that a fine step (below a
// thousandth of a radian) follows, when that turn is wider than the one from
// the last polygon back to the first: the sides of a fine cylinder the box
// leaves make one run of a fan, walked from its end (the outside pieces a
// chain cuts depend on its order; its inside does not).
[[nodiscard]] std::optional<BspTree> build_chain(const std::vector<Polygon>& polygons,
                                                 const std::optional<Box>& box);

}  // namespace quorvelid::Boolean
