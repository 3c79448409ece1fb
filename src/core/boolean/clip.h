// Clipping one operand's polygons by the other operand's partition tree.
//
// Each polygon goes through the whole tree: at a node it goes to the side it
// lies on, or is split and each part goes on; at a leaf it is inside or
// outside the other solid, and kept when that is the side asked for. A polygon
// coplanar with a node follows a small table: it goes to the node's front or
// back child according to whether it faces the same way as the node's plane or
// the opposite way. Seen from the other solid, that is reading the polygon an
// infinitesimal step to one side of the shared plane, which decides the cases
// where the two boundaries coincide (kept once, or dropped by both).
//
// A tree restricted to a box is walked from below its box planes
// (BspTree::start), so that a result's faces come from the operands' own
// planes only: no piece is cut where the box's sides cross a polygon. A leaf's
// verdict holds inside the box, and everything outside it lies outside the
// operand, so only an inside verdict is checked against the box: a piece not
// within it is outside (one across its side comes only from an operand of no
// thickness, whose tree reads a half-space as its inside).
//
// A tree whose body is one chain (every front child outside, every back child
// the next node: a convex operand) takes a faster route of the same answer;
// see ChainIndex below.
//
// Polygons are clipped in parallel on the worker pool; each polygon's pieces
// depend only on the polygon and the tree, and are returned in input order, so
// the result never depends on the number of threads.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/tolerances.h"
#include "boolean/bsp_tree.h"
#include "boolean/polygon.h"

namespace quorvelid::Boolean {

// Where a polygon lying in a node's plane goes: to the front child (true) or
// the back child, by whether it faces the way the plane does.
struct CoplanarRule {
  bool same_to_front = true;
  bool opposite_to_front = true;
};

// The planes of a chain tree (a convex solid: the intersection of the planes'
// back half-spaces), in chain order, grouped by normal direction into a tree
// so that a polygon can skip whole groups of planes it lies far behind.
//
// Pruning rule. For a group G with unit axis v, origin o, spread
// a = max |n_k - v| and reach b = max (n_k . o - c_k) over its planes
// (n_k . x = c_k), and a box of centre m and half-diagonal r, every point x of
// the box has, for every k in G,
//   n_k . x - c_k = n_k . (x - m) + v . (m - o) + (n_k - v) . (m - o) + (n_k . o - c_k)
//                <= r + v . (m - o) + a |m - o| + b  =:  U.
// When U < -kChainSkipMargin, every point of every ring met while clipping the
// polygon (the polygon's own points and crossings between them, inside its
// box up to rounding far below the margin) lies more than tol::kPlaneEpsilon
// behind each plane of G: classify() says Back, and the chain walk passes the
// ring on unchanged. Skipping those planes therefore gives the same rings as
// walking every plane; the remaining planes are walked in chain order. A
// single plane is the group of itself (v = n_k, a = 0, o = m): skipped when
// n_k . m - c_k + r < -kChainSkipMargin.
//
// Likewise, with b' = min (n_k . o - c_k), every point of the box has
// n_k . x - c_k >= -r + v . (m - o) - a |m - o| + b'  =:  L. When
// L > kChainSkipMargin, the polygon lies wholly in front of every plane of G:
// a ring still left when the walk reaches the first of them is in front of it,
// so the polygon has no inside piece, whatever the planes before.
//
// The groups: the normals are binned on the faces of a cube (dominant axis and
// sign), each face a square grid of a power-of-two side, and the cells form a
// quadtree per face; a group is a quadtree node, holding every plane of the
// cells below it. A polygon tests a group's bound and opens its children only
// when the bound decides nothing, then tests each plane of the leaves it
// reaches: far from the polygon the bounds of large groups decide, near it the
// planes are tested one by one.
struct ChainIndex {
  struct Group {
    Point3 axis;
    Point3 origin;
    double spread = 0.0;
    double reach = 0.0;
    double near_reach = 0.0;
    // Its planes: members[begin, end). A leaf has no children; otherwise its
    // children are groups [child, child + children).
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint32_t child = 0;
    std::uint32_t children = 0;
  };
  std::vector<Plane> planes;
  // Chain positions, ascending within each leaf; a group's planes are one run.
  std::vector<std::uint32_t> members;
  std::vector<Group> groups;
  std::vector<std::uint32_t> roots;  // one group per cube face that has planes
  // The box of the tree the chain is the body of, when it is restricted.
  std::optional<Box> box;
};

// Well above tol::kPlaneEpsilon and the rounding of the bound itself (coordinates
// up to about 1e6), so a skipped plane is one the walk would pass.
inline constexpr double kChainSkipMargin = 4.0 * tol::kPlaneEpsilon;

// The index of a chain tree; nullopt for any other tree (or an empty one).
[[nodiscard]] std::optional<ChainIndex> chain_index(const BspTree& tree);

// The linked walk. A polygon that crosses many planes of a chain (a slab's
// face through a finely faceted cylinder) gains about a point a plane, and a
// walk that reads and copies the whole ring at every plane is quadratic. Once
// the ring is long, the walk goes on with the ring as a doubly linked list in
// which each point is read only at the planes where it might not lie strictly
// behind; a split touches only the points not behind the plane.
//
// Certificate. Number the remaining planes t = 0, 1, ... (n_t . x = c_t), fix
// an origin o (the centre of the polygon's box) and let e_t = n_t . o - c_t,
// N_t = sum over 0 < j <= t of |n_j - n_(j-1)| and E_t likewise of
// |e_j - e_(j-1)|. For a point p with R = |p - o| and s > t,
//   d_s(p) = d_t(p) + (n_s - n_t) . (p - o) + (e_s - e_t)
//         <= d_t(p) + R (N_s - N_t) + (E_s - E_t)
// (the triangle inequality along the planes in between). That bound grows
// with s. The walk adds tau (R N_s + E_s), with tau = 4 (m + 16) times the
// machine epsilon for m planes, for the rounding of the running sums, and
// takes the point as behind plane s while the total is below
// -kChainSkipMargin, whose excess over tol::kPlaneEpsilon covers the rounding of
// the distances d_t, d_s and e_t (coordinates up to about 1e6, as for the
// group bounds): the signed distance the walk would compute is then below
// -tol::kPlaneEpsilon, so the point is one classify()
// would find behind, and split_ring keeps it as it is. A point is read again
// at the first plane where its bound fails, found by a gallop and a
// bisection; the points read at a plane and the count of the others give
// classify()'s answer.
//
// A split keeps split_ring's output exactly when the points not behind form
// one run of the ring, which is what a convex polygon's ring gives: the run
// and its two crossings make the front part, read from the ring's first
// point as split_ring would; the back part replaces the run by its crossings
// and its points on the plane. When the points not behind make several runs
// (a polygon that is not convex), when most points are read at every
// plane (planes in no order of direction), or when the ring spans a plane
// within tol::kNearParallelSine of its own (classify_piece then reads every
// point, to tell whether the ring lies on it), the walk hands the ring back to
// the plain walk, which takes the linked walk up again once the ring has
// doubled.
//
// Cost: a point is read while the planes it lies near go by; on a cylinder of
// n sides a point is read some sqrt(n) times, so a polygon across all the
// sides costs O(n^1.5) point reads instead of O(n^2).

// The pieces of one polygon clipped by a chain: the same inside piece as
// clip_polygon. Outside, a polygon with no inside piece comes back whole (the
// chain would cut it into pieces that tile it); otherwise its outside pieces
// are clip_polygon's. `scratch` is working storage. Cost: a bound test per
// group opened, then per plane left the ring's length while it is short, and
// the linked walk's reads (above) once it is long.
void clip_chain_polygon(const Polygon& polygon, const ChainIndex& index, CoplanarRule rule,
                        bool keep_inside, std::vector<std::vector<Point3>>& kept,
                        std::vector<std::uint32_t>& scratch);

// Clipped pieces in one list: every polygon's pieces, polygon by polygon in
// input order. A polygon kept whole is not copied: its ring is left
// empty (a piece always has 3 points or more), and a caller that owns the
// polygons can move the polygon's ring in.
struct Pieces {
  std::vector<std::vector<Point3>> rings;
  std::vector<std::uint32_t> polygon;  // per ring, the index of its polygon
};

// For each polygon, its pieces (rings) that lie inside the tree's solid when
// keep_inside is true, outside it otherwise (through the chain walk when the
// tree's body is a chain, clip_polygon otherwise). A polygon whose box misses
// `region` (when given) is taken as outside without walking the tree. Runs
// through the pool's piece loop, a piece per chunk of polygons
// (WorkerPool::parallel_pieces, which also says how it stops). At most
// kMaxBooleanCount polygons (operand.h: checked where the Boolean starts), so
// that every polygon's index fits its 32 bits.
[[nodiscard]] Pieces clip_pieces(const std::vector<Polygon>& polygons, const BspTree& tree,
                                 CoplanarRule rule, bool keep_inside,
                                 const std::optional<Box>& region);

// The pieces of one polygon (the per-polygon step of clip_pieces), walked
// from the tree's start.
void clip_polygon(const Polygon& polygon, const BspTree& tree, CoplanarRule rule, bool keep_inside,
                  std::vector<std::vector<Point3>>& kept);

}  // namespace quorvelid::Boolean
