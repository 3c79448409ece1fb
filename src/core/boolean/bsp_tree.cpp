#include "boolean/bsp_tree.h"

#include <tsl/robin_set.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/cancel.h"
#include "base/errors.h"
#include "base/hash.h"
#include "base/tolerances.h"

namespace quorvelid::Boolean {

namespace {

// Which side of the plane the box lies on, when it lies wholly on one side:
// the box corner farthest along the normal (and the nearest one) decide, so a
// polygon whose box clears the plane is classified without reading its ring.
std::optional<Side> side_of_box(const Plane& plane, const Box& b) {
  const Point3 n = plane.normal;
  const double far =
      ((n.x > 0.0 ? n.x * b[3] : n.x * b[0]) + (n.y > 0.0 ? n.y * b[4] : n.y * b[1])) +
      (n.z > 0.0 ? n.z * b[5] : n.z * b[2]);
  const double near =
      ((n.x > 0.0 ? n.x * b[0] : n.x * b[3]) + (n.y > 0.0 ? n.y * b[1] : n.y * b[4])) +
      (n.z > 0.0 ? n.z * b[2] : n.z * b[5]);
  if (far - plane.offset < -tol::kPlaneEpsilon) return Side::Back;
  if (near - plane.offset > tol::kPlaneEpsilon) return Side::Front;
  return std::nullopt;
}

struct Pending {
  std::vector<Polygon> polygons;
  std::vector<Box> boxes;
  std::int32_t parent = -1;  // -1: the root
  bool front_of_parent = false;
};

// True when the ring encloses area: twice its area above kBridgeArea times
// the square of its box's diagonal, and above tol::kPlaneEpsilon times the
// diagonal. A face that is not convex splits into rings joined along the cut
// line by bridges walked out and back (split_ring keeps one ring a side); a
// later cut can leave a part that is nothing but such bridges. Its area
// cancels to rounding (about 1e-16 of the square), and were it kept, its plane
// would split a cell the face does not reach and call one side inside. A
// corner lying on a plane to within kPlaneEpsilon but not to rounding leaves
// such a part too, a needle as wide as that distance (1e-12 across a unit
// solid): its area then exceeds the rounding, but a part whose width (twice
// its area over its diagonal) is below kPlaneEpsilon holds no point a plane
// test would tell from its edges.
constexpr double kBridgeArea = 1e-13;

bool encloses_area(const std::vector<Point3>& ring, const Box& box) {
  Point3 twice{0.0, 0.0, 0.0};
  for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
    twice = twice + cross(ring[i] - ring[0], ring[i + 1] - ring[0]);
  }
  const Point3 diagonal{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
  const double area = length(twice);
  return area > kBridgeArea * dot(diagonal, diagonal) &&
         area > tol::kPlaneEpsilon * length(diagonal);
}

void append_piece(Pending& to, std::vector<Point3>&& ring, const Plane& plane) {
  const Box box = ring_box(ring);
  if (!encloses_area(ring, box)) return;
  to.boxes.push_back(box);
  to.polygons.push_back(Polygon{std::move(ring), plane});
}

// The six outward planes of the box.
std::array<Plane, 6> box_planes(const Box& b) {
  return {Plane{{-1.0, 0.0, 0.0}, -b[0]}, Plane{{1.0, 0.0, 0.0}, b[3]},
          Plane{{0.0, -1.0, 0.0}, -b[1]}, Plane{{0.0, 1.0, 0.0}, b[4]},
          Plane{{0.0, 0.0, -1.0}, -b[2]}, Plane{{0.0, 0.0, 1.0}, b[5]}};
}

std::int32_t node_index(std::size_t size) {
  if (size >= static_cast<std::size_t>(INT32_MAX)) {
    throw OverflowError("the partition tree cannot hold more than 2147483646 nodes");
  }
  return static_cast<std::int32_t>(size);
}

// Heads the empty tree with the box planes, each front child outside and
// each back child the next plane's node; returns the last one's index.
std::int32_t head_with_box(BspTree& tree, const std::array<Plane, 6>& planes) {
  for (std::size_t i = 0; i < planes.size(); ++i) {
    BspNode node;
    node.plane = planes[i];
    node.front = kOutsideLeaf;
    node.back = i + 1 < planes.size() ? node_index(i + 1) : kInsideLeaf;
    tree.nodes.push_back(node);
  }
  tree.root = 0;
  return node_index(planes.size() - 1);
}

// The part of ring `in` inside the box of `planes`, or nullptr when it has
// none (its box misses, it lies in front of a plane, or fewer than 3 points
// are left): `in` itself when no plane cuts it, else `ring`, cut in place with
// `front` and `back` as scratch.
const std::vector<Point3>* inside_box(const std::vector<Point3>& in, const Box& box,
                                      const std::array<Plane, 6>& planes, std::vector<Point3>& ring,
                                      std::vector<Point3>& front, std::vector<Point3>& back) {
  if (!boxes_meet(ring_box(in), box)) return nullptr;
  const std::vector<Point3>* cut = &in;
  for (const Plane& plane : planes) {
    const Side s = classify(plane, *cut);
    if (s == Side::Front) return nullptr;
    if (s == Side::Spanning) {
      split_ring(plane, *cut, front, back);
      ring.swap(back);
      cut = &ring;
    }
  }
  return cut->size() >= 3 ? cut : nullptr;
}

// Below this many polygons in a node's list, or this many planes parallel to
// its first polygon's, the first polygon splits the node as it always did.
constexpr std::size_t kBalanceList = 32;
constexpr std::size_t kBalanceParallel = 8;

// The polygon of the list that splits its node. The first one, unless many
// polygons lie in planes parallel to its own (the teeth of a comb, the steps
// of a staircase) and its plane is not among the middle half of theirs: in
// that order each node would split off one plane, a chain as deep as the
// list, and every polygon across the planes (the comb's top face) would be
// cut once per plane. The median of the parallel planes is taken instead
// (ties to the earlier polygon), so they make a tree of depth log n.
// Parallel: normals within 1e-12 of each other or of each other's reverse,
// their planes ordered by offset along the first normal.
std::size_t splitter(const std::vector<Polygon>& polygons) {
  if (polygons.size() < kBalanceList) return 0;
  const Point3 n = polygons[0].plane.normal;
  std::vector<std::pair<double, std::size_t>> parallel;
  for (std::size_t k = 0; k < polygons.size(); ++k) {
    const Plane& q = polygons[k].plane;
    const double along = dot(n, q.normal);
    if (std::fabs(along) < 1.0 - 1e-12) continue;
    parallel.emplace_back(along > 0.0 ? q.offset : -q.offset, k);
  }
  const std::size_t count = parallel.size();
  if (count < kBalanceParallel) return 0;
  const std::size_t rank = static_cast<std::size_t>(std::count_if(
      parallel.begin(), parallel.end(), [&](const auto& e) { return e < parallel[0]; }));
  if (4 * rank >= count && 4 * rank <= 3 * count) return 0;
  const auto middle = parallel.begin() + static_cast<std::ptrdiff_t>(count / 2);
  std::nth_element(parallel.begin(), middle, parallel.end());
  return middle->second;
}

// Two planes next in a chain turn by a fine step when their unit normals
// differ by less than this: a sliver cut off between two such planes, a few
// steps from where a face was cut along a third, is thinner than the weld's
// merge step (1e-6) over a unit of length.
constexpr double kFineTurn = 1e-3;

// The chain's planes turned to start after the widest turn between the
// normals of two planes next in it that a fine step follows, when that turn is
// wider than the one from the last plane back to the first. The outside
// pieces a chain cuts depend on its order, each cut off by the planes before
// it; its inside is the same in any order. The box leaves out the sides of a
// fine cylinder far from the other operand, so those kept make one run of a
// fan of planes, with a wide turn where the others were. A chain that starts
// inside that run (where the cylinder's sides start) cuts a face across the
// fan along its first plane, and every piece cut later on the far side of the
// fan ends on that cut, those next to it thinner than the weld's merge step:
// the weld folds them into a sheet and the result opens. Started at the run's
// end, each piece lies between two neighbouring planes. A chain without fine
// steps (coarser faceting) is left as it is.
void start_after_widest_turn(std::vector<Plane>& chain) {
  const std::size_t n = chain.size();
  if (n < 3) return;
  const auto turn = [&](std::size_t from, std::size_t to) {
    const Point3 d = chain[to].normal - chain[from].normal;
    return dot(d, d);
  };
  const double fine = kFineTurn * kFineTurn;
  std::size_t start = 0;
  double widest = turn(n - 1, 0);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double t = turn(i - 1, i);
    if (t > widest && turn(i, i + 1) < fine) {
      widest = t;
      start = i;
    }
  }
  std::rotate(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(start), chain.end());
}

// Leaves out of the chain every plane equal, bit for bit, to one before it
// (the coplanar faces of a convex operand: a square prism whose sides hold
// thousands of collinear corners): it would send every ring the same way
// again, so the answers and pieces stay the same, while a ring on such a plane
// (the other operand's top, its corners on the sides) would be read once per
// repeat, a cost quadratic in the corners.
void drop_repeated_planes(std::vector<Plane>& chain) {
  const auto bits = [](const Plane& p) {
    return std::array<std::uint64_t, 4>{
        std::bit_cast<std::uint64_t>(p.normal.x), std::bit_cast<std::uint64_t>(p.normal.y),
        std::bit_cast<std::uint64_t>(p.normal.z), std::bit_cast<std::uint64_t>(p.offset)};
  };
  struct BitsHash {
    std::size_t operator()(const std::array<std::uint64_t, 4>& b) const noexcept {
      return mix64(mix64(mix64(b[0] ^ mix64(b[1])) ^ b[2]) ^ b[3]);
    }
  };
  tsl::robin_set<std::array<std::uint64_t, 4>, BitsHash> seen;
  seen.reserve(chain.size());
  std::size_t kept = 0;
  for (const Plane& p : chain) {
    if (seen.insert(bits(p)).second) chain[kept++] = p;
  }
  chain.resize(kept);
}

}  // namespace

std::optional<BspTree> build_chain(const std::vector<Polygon>& polygons,
                                   const std::optional<Box>& box) {
  BspTree tree;
  CancelPoll poll(1u << 14);
  // The planes of the polygons that take part, in polygon order.
  std::vector<Plane> chain;
  std::int32_t parent = -1;  // -1: the chain is the root
  if (box) {
    // The box planes head the tree; a polygon takes part when some of it lies
    // inside the box (at least 3 points of its ring cut by the box planes).
    const std::array<Plane, 6> planes = box_planes(*box);
    std::vector<Point3> ring;
    std::vector<Point3> front;
    std::vector<Point3> back;
    for (const Polygon& p : polygons) {
      poll.tick();
      if (inside_box(p.points, *box, planes, ring, front, back) != nullptr) {
        chain.push_back(p.plane);
      }
    }
    if (chain.empty()) return std::nullopt;
    start_after_widest_turn(chain);
    parent = head_with_box(tree, planes);
  } else {
    chain.reserve(polygons.size());
    for (const Polygon& p : polygons) chain.push_back(p.plane);
    if (chain.empty()) return tree;
  }
  drop_repeated_planes(chain);
  // Each node's back child is the next polygon's node.
  const std::int32_t head = node_index(tree.nodes.size());
  if (parent < 0) {
    tree.root = head;
  } else {
    tree.nodes[static_cast<std::size_t>(parent)].back = head;
  }
  tree.body = head;
  tree.box = box;
  tree.nodes.reserve(tree.nodes.size() + chain.size());
  for (std::size_t k = 0; k < chain.size(); ++k) {
    poll.tick();
    BspNode node;
    node.plane = chain[k];
    node.back = k + 1 < chain.size() ? node_index(tree.nodes.size() + 1) : kInsideLeaf;
    tree.nodes.push_back(node);
  }
  return tree;
}

std::optional<BspTree> build_tree(std::vector<Polygon> polygons, const std::optional<Box>& box,
                                  bool convex) {
  if (convex) return build_chain(polygons, box);
  BspTree tree;
  CancelPoll poll(1u << 14);
  Pending first;
  if (box) {
    // The box planes head the tree; each polygon keeps only its part inside.
    const std::array<Plane, 6> planes = box_planes(*box);
    std::vector<Point3> ring;
    std::vector<Point3> front;
    std::vector<Point3> back;
    for (Polygon& p : polygons) {
      poll.tick();
      const std::vector<Point3>* cut = inside_box(p.points, *box, planes, ring, front, back);
      if (cut == nullptr) continue;
      append_piece(first, cut == &p.points ? std::move(p.points) : std::move(ring), p.plane);
    }
    if (first.polygons.empty()) return std::nullopt;
    first.parent = head_with_box(tree, planes);
    // The first node made below is the box's last plane's back child.
    tree.body = node_index(tree.nodes.size());
    tree.box = box;
  } else {
    first.boxes.reserve(polygons.size());
    for (const Polygon& p : polygons) first.boxes.push_back(ring_box(p.points));
    first.polygons = std::move(polygons);
    if (first.polygons.empty()) return tree;
  }

  std::vector<Pending> stack;
  stack.push_back(std::move(first));
  std::vector<Point3> front_ring;
  std::vector<Point3> back_ring;
  while (!stack.empty()) {
    Pending work = std::move(stack.back());
    stack.pop_back();
    const std::int32_t index = node_index(tree.nodes.size());
    const std::size_t split_by = splitter(work.polygons);
    BspNode node;
    node.plane = work.polygons[split_by].plane;
    if (work.parent < 0) {
      tree.root = index;
    } else if (work.front_of_parent) {
      tree.nodes[static_cast<std::size_t>(work.parent)].front = index;
    } else {
      tree.nodes[static_cast<std::size_t>(work.parent)].back = index;
    }
    tree.nodes.push_back(node);

    Pending front;
    Pending back;
    front.parent = back.parent = index;
    front.front_of_parent = true;
    for (std::size_t k = 0; k < work.polygons.size(); ++k) {
      if (k == split_by) continue;
      poll.tick();
      Polygon& p = work.polygons[k];
      std::optional<Side> side = side_of_box(node.plane, work.boxes[k]);
      if (!side) side = classify(node.plane, p.points);
      switch (*side) {
        case Side::Front:
          front.polygons.push_back(std::move(p));
          front.boxes.push_back(work.boxes[k]);
          break;
        case Side::Back:
          back.polygons.push_back(std::move(p));
          back.boxes.push_back(work.boxes[k]);
          break;
        case Side::Coplanar:
          break;
        case Side::Spanning:
          split_ring(node.plane, p.points, front_ring, back_ring);
          if (!front_ring.empty()) append_piece(front, std::move(front_ring), p.plane);
          if (!back_ring.empty()) append_piece(back, std::move(back_ring), p.plane);
          front_ring.clear();
          back_ring.clear();
          break;
      }
    }
    // Each list is freed as soon as its node is made: a convex chain holds one
    // list at a time. The front list is taken first.
    work = Pending{};
    if (!back.polygons.empty()) stack.push_back(std::move(back));
    if (!front.polygons.empty()) stack.push_back(std::move(front));
  }
  return tree;
}

}  // namespace quorvelid::Boolean
