#include "boolean/clip.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <utility>

#include "base/background.h"
#include "base/cancel.h"
#include "base/errors.h"
#include "base/worker_pool.h"

namespace quorvelid::Boolean {

namespace {

// Where a piece a leaf calls inside lies against the box of a restricted tree
// (BspTree::start): within it the verdict holds; wholly outside it the piece
// is outside the operand (outside its bounding box). A piece across the box's
// side is one the operand's planes do not close off, which a solid never
// gives (none of its boundary lies near that side): an operand with no
// thickness there (a flat box, a prism of height 0), whose tree reads a
// half-space as its inside. It encloses no volume, so such a piece is
// outside as well: the box adds no volume to an operand.
bool inside_box(const std::vector<Point3>& ring, const Box& box) {
  const Box b = ring_box(ring);
  for (int i = 0; i < 3; ++i) {
    if (!(box[i] <= b[i] && b[i + 3] <= box[i + 3])) return false;
  }
  return true;
}

// clip_polygon's walk from the tree's start; with a box, the inside verdicts
// are checked against it (inside_box).
//
// Rejoining. A split cuts a ring along a node's plane, which need not be
// where the other solid's surface is: when every piece the walk makes below a
// split is kept (each reached a leaf of the side asked for, none dropped as
// too small), the cut separates nothing, and the ring as it was before the
// split is kept instead of its pieces, in the place of the first of them. A
// polygon the other solid does not cross therefore comes out whole, however
// many planes cut it on the way (a face of one operand in a region where the
// other's tree has many nodes would otherwise leave as many faces). Splits
// form a tree (each records the split it came from, made before it), and the
// pieces below one split are one run of `kept`: the part behind waits on the
// stack until the part in front is walked to its leaves.
void walk_tree(const Polygon& polygon, const BspTree& tree, CoplanarRule rule, bool keep_inside,
               std::vector<std::vector<Point3>>& kept) {
  const Box* box = tree.box ? &*tree.box : nullptr;
  struct Step {
    std::vector<Point3> ring;
    std::int32_t node;
    std::int32_t split;  // the split the ring came from; -1: the polygon itself
  };
  struct Split {
    std::vector<Point3> ring;  // before the split
    std::int32_t parent;
    bool whole = true;  // every piece below it kept
  };
  std::vector<Split> splits;
  std::vector<std::int32_t> piece_split;  // per piece pushed, its split
  bool whole = true;                      // every piece of the polygon kept
  const auto lose = [&](std::int32_t s) {
    // Not every piece below s is kept: nor below any split above it.
    for (; s >= 0 && splits[static_cast<std::size_t>(s)].whole;
         s = splits[static_cast<std::size_t>(s)].parent) {
      splits[static_cast<std::size_t>(s)].whole = false;
    }
    if (s < 0) whole = false;
  };
  const std::size_t first_piece = kept.size();
  std::vector<Step> stack;
  stack.push_back(Step{polygon.points, tree.start(), -1});
  std::vector<Point3> front;
  std::vector<Point3> back;
  while (!stack.empty()) {
    Step step = std::move(stack.back());
    stack.pop_back();
    // Walk down while the ring stays whole; only a split pushes.
    for (;;) {
      if (step.node < 0) {
        bool inside = step.node == kInsideLeaf;
        if (inside && box != nullptr) inside = inside_box(step.ring, *box);
        if (inside == keep_inside) {
          kept.push_back(std::move(step.ring));
          piece_split.push_back(step.split);
        } else {
          lose(step.split);
        }
        break;
      }
      const BspNode& node = tree.nodes[static_cast<std::size_t>(step.node)];
      const Side side = classify_piece(node.plane, polygon.plane.normal, step.ring);
      if (side == Side::Front) {
        step.node = node.front;
      } else if (side == Side::Back) {
        step.node = node.back;
      } else if (side == Side::Coplanar) {
        const bool same = dot(polygon.plane.normal, node.plane.normal) > 0.0;
        const bool to_front = same ? rule.same_to_front : rule.opposite_to_front;
        step.node = to_front ? node.front : node.back;
      } else {
        split_ring(node.plane, step.ring, front, back);
        const auto id = static_cast<std::int32_t>(splits.size());
        splits.push_back(Split{std::move(step.ring), step.split});
        // A part too small to keep leaves a gap the ring before would cover.
        if (front.empty() || back.empty()) lose(id);
        // The back part waits; the front part goes on (pieces come out front first).
        if (!back.empty()) stack.push_back(Step{std::move(back), node.back, id});
        back = std::vector<Point3>();
        if (front.empty()) break;
        step.ring = std::move(front);
        front = std::vector<Point3>();
        step.node = node.front;
        step.split = id;
      }
    }
  }
  if (splits.empty()) return;
  if (whole) {
    // Every piece kept: the polygon is one piece, as if no plane had cut it.
    kept.resize(first_piece);
    kept.push_back(polygon.points);
    return;
  }
  // The topmost whole split above each split (-1: none); parents come first.
  std::vector<std::int32_t> top(splits.size(), -1);
  for (std::size_t s = 0; s < splits.size(); ++s) {
    if (!splits[s].whole) continue;
    const std::int32_t parent = splits[s].parent;
    top[s] = parent >= 0 && top[static_cast<std::size_t>(parent)] >= 0
                 ? top[static_cast<std::size_t>(parent)]
                 : static_cast<std::int32_t>(s);
  }
  std::size_t out = first_piece;
  std::int32_t last_joined = -1;
  for (std::size_t k = 0; k < piece_split.size(); ++k) {
    const std::int32_t s = piece_split[k];
    const std::int32_t joined = s >= 0 ? top[static_cast<std::size_t>(s)] : -1;
    if (joined < 0) {
      if (out != first_piece + k) kept[out] = std::move(kept[first_piece + k]);
      ++out;
    } else if (joined != last_joined) {
      kept[out++] = std::move(splits[static_cast<std::size_t>(joined)].ring);
      last_joined = joined;
    }
  }
  kept.resize(out);
}

}  // namespace

void clip_polygon(const Polygon& polygon, const BspTree& tree, CoplanarRule rule, bool keep_inside,
                  std::vector<std::vector<Point3>>& kept) {
  walk_tree(polygon, tree, rule, keep_inside, kept);
}

namespace {

// A ring longer than this, with more planes than this still to walk, leaves
// the plain walk for the linked one: below these sizes a copy of the ring per
// plane costs less than the linked walk's bookkeeping.
constexpr std::size_t kLinkedRing = 48;
constexpr std::size_t kLinkedPlanes = 32;
// Every this many planes the linked walk checks that it reads fewer than half
// of the points a plane; a read costs it about as much as a plain walk's pass
// over two points. Handed back, the ring is taken up again once it doubled.
constexpr std::size_t kLinkedWindow = 32;

// The finest grid of a cube face: a group is split while it holds more than
// eight planes, so a polygon near the planes tests a handful of them per leaf
// it reaches (on 16k-face spheres, four or sixteen a leaf cost about as much;
// two cost more in group tests). Its side is a power of two (the quadtree) of
// 2^10 (a million cells a face), whatever the number of planes: the planes of
// a cylinder's sides all fall in one row of cells, whose leaves a grid sized
// by the count would leave holding some sqrt(n) planes each.
constexpr std::size_t kLeafPlanes = 8;
constexpr int kMaxLevels = 10;

// The quadtree key of a unit normal on a grid of side 2^levels: its cube face
// (dominant axis and sign) above the cell's interleaved grid coordinates.
std::uint64_t cell_key(Point3 n, int levels) {
  const double c[3] = {n.x, n.y, n.z};
  int axis = 0;
  for (int i = 1; i < 3; ++i) {
    if (std::fabs(c[i]) > std::fabs(c[axis])) axis = i;
  }
  const double major = std::fabs(c[axis]);
  const std::size_t side = std::size_t{1} << levels;
  const auto cell = [&](double t) {
    const double f = major > 0.0 ? (t / major + 1.0) * 0.5 : 0.5;
    const double k = std::floor(f * static_cast<double>(side));
    return static_cast<std::uint64_t>(std::clamp(k, 0.0, static_cast<double>(side - 1)));
  };
  const std::uint64_t face = static_cast<std::uint64_t>(axis) * 2 + (c[axis] < 0.0 ? 1 : 0);
  const std::uint64_t u = cell(c[(axis + 1) % 3]);
  const std::uint64_t v = cell(c[(axis + 2) % 3]);
  std::uint64_t key = 0;
  for (int bit = 0; bit < levels; ++bit) {
    key |= ((u >> bit) & 1u) << (2 * bit + 1);
    key |= ((v >> bit) & 1u) << (2 * bit);
  }
  return (face << (2 * kMaxLevels)) | key;
}

// The bound of the planes members[begin, end) (clip.h).
void bound_group(const std::vector<Plane>& planes, const std::vector<std::uint32_t>& members,
                 ChainIndex::Group& g) {
  Point3 axis{0.0, 0.0, 0.0};
  Point3 origin{0.0, 0.0, 0.0};
  for (std::uint32_t i = g.begin; i != g.end; ++i) {
    const Plane& p = planes[members[i]];
    axis = axis + p.normal;
    origin = origin + p.normal * p.offset;  // the plane's point nearest the origin
  }
  const double len = length(axis);
  g.axis = len > 0.0 ? axis * (1.0 / len) : planes[members[g.begin]].normal;
  g.origin = origin * (1.0 / static_cast<double>(g.end - g.begin));
  g.spread = 0.0;
  g.reach = -INFINITY;
  g.near_reach = INFINITY;
  for (std::uint32_t i = g.begin; i != g.end; ++i) {
    const Plane& p = planes[members[i]];
    const double reach = signed_distance(p, g.origin);
    g.spread = std::fmax(g.spread, length(p.normal - g.axis));
    g.reach = std::fmax(g.reach, reach);
    g.near_reach = std::fmin(g.near_reach, reach);
  }
}

// The linked walk (see clip.h): the ring as a doubly linked list whose points
// are read only at the planes where their certificate runs out.
class LinkedWalk {
 public:
  struct Outcome {
    bool finished = true;  // false: the plain walk takes over at plane `step`
    bool inside = false;
    std::size_t step = 0;
  };

  LinkedWalk(const Polygon& polygon, const ChainIndex& index, const std::uint32_t* order,
             std::size_t count)
      : polygon_(polygon), index_(index), order_(order), count_(count) {}

  // Walks planes order[0, count) with `ring`, as clip_chain's plain
  // loop: front pieces (and the ring, once it lies in front) go to `kept` when
  // !keep_inside. When finished inside, `ring` is the inside ring; when not
  // finished, `ring` is the ring as it stands before plane `step`.
  Outcome run(std::vector<Point3>& ring, CoplanarRule rule, bool keep_inside,
              std::vector<std::vector<Point3>>& kept) {
    prepare(ring);
    std::size_t window_reads = 0;
    std::size_t window_points = 0;
    for (std::size_t t = 0; t < count_; ++t) {
      if (t % kLinkedWindow == 0) {
        // Most points read at every plane (planes in no order of direction):
        // the plain walk does the same work for less.
        if (2 * window_reads > window_points) {
          ring = materialize();
          return Outcome{false, false, t};
        }
        window_reads = 0;
        window_points = 0;
      }
      const Plane& plane = index_.planes[order_[t]];
      due_.clear();
      for (std::int32_t id = due_head_[t]; id >= 0; id = nodes_[at(id)].next_due) {
        if (nodes_[at(id)].alive) due_.push_back(id);
      }
      window_reads += due_.size();
      window_points += alive_;
      bool front_any = false;
      bool back_any = alive_ > due_.size();
      std::size_t not_behind = 0;
      std::int32_t first_front = -1;
      for (const std::int32_t id : due_) {
        Node& node = nodes_[at(id)];
        node.distance = signed_distance(plane, node.p);
        node.side = static_cast<std::int8_t>(side_of(node.distance));
        node.stamp = static_cast<std::int64_t>(t);
        if (node.side > 0) {
          front_any = true;
          if (first_front < 0) first_front = id;
        }
        if (node.side < 0) back_any = true;
        if (node.side >= 0) ++not_behind;
      }
      bool goes_on = !front_any && back_any;  // Back
      if (!front_any && !back_any) {          // Coplanar
        const bool same = dot(polygon_.plane.normal, plane.normal) > 0.0;
        goes_on = !(same ? rule.same_to_front : rule.opposite_to_front);
      }
      if (goes_on) {
        for (const std::int32_t id : due_) reschedule(id, t);
        continue;
      }
      if (front_any && back_any && near_parallel(plane.normal, polygon_.plane.normal)) {
        // Spanning a plane nearly its own: classify_piece takes the ring as
        // lying on it when every point is within tol::kNearPlane, which the
        // points not read here may not be. The plain walk takes this plane, so
        // both walks cut (or keep whole) the same rings.
        ring = materialize();
        return Outcome{false, false, t};
      }
      if (!back_any) {
        // In front (or coplanar, taken to the front): the ring is outside,
        // and the caller keeps the polygon whole in place of its pieces.
        return Outcome{true, false, t};
      }
      if (!split(t, plane, first_front, not_behind, keep_inside, kept)) {
        if (stopped_) {
          ring = materialize();
          return Outcome{false, false, t};
        }
        return Outcome{true, false, t};
      }
    }
    // The inside piece is read back: kept, or checked against the tree's box.
    ring = materialize();
    return Outcome{true, true, count_};
  }

 private:
  struct Node {
    Point3 p;
    double radius = 0.0;    // |p - origin|
    double distance = 0.0;  // to the plane of step `stamp`
    std::int64_t stamp = -1;
    std::int32_t prev = -1;
    std::int32_t next = -1;
    std::int32_t next_due = -1;  // the next node due at the same step
    std::int8_t side = -1;       // at step `stamp`
    bool alive = true;
  };

  static std::size_t at(std::int32_t id) { return static_cast<std::size_t>(id); }

  void prepare(const std::vector<Point3>& ring) {
    const Box b = ring_box(polygon_.points);
    origin_ = Point3{(b[0] + b[3]) * 0.5, (b[1] + b[4]) * 0.5, (b[2] + b[5]) * 0.5};
    turn_.assign(count_, 0.0);
    drift_.assign(count_, 0.0);
    for (std::size_t j = 1; j < count_; ++j) {
      const Plane& a = index_.planes[order_[j - 1]];
      const Plane& c = index_.planes[order_[j]];
      turn_[j] = turn_[j - 1] + length(c.normal - a.normal);
      drift_[j] =
          drift_[j - 1] + std::fabs(signed_distance(c, origin_) - signed_distance(a, origin_));
    }
    tolerance_ = 4.0 * (static_cast<double>(count_) + 16.0) * DBL_EPSILON;
    due_head_.assign(count_, -1);
    nodes_.clear();
    nodes_.reserve(ring.size() * 2);
    const auto n = static_cast<std::int32_t>(ring.size());
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t id = add(ring[at(i)]);
      nodes_[at(id)].prev = i == 0 ? n - 1 : i - 1;
      nodes_[at(id)].next = i + 1 == n ? 0 : i + 1;
      push(id, 0);
    }
    head_ = 0;
    alive_ = ring.size();
    stopped_ = false;
  }

  std::int32_t add(Point3 p) {
    if (nodes_.size() >= static_cast<std::size_t>(INT32_MAX)) {
      throw OverflowError("a clipped ring cannot hold more than 2147483646 points");
    }
    Node node;
    node.p = p;
    node.radius = length(p - origin_);
    nodes_.push_back(node);
    return static_cast<std::int32_t>(nodes_.size() - 1);
  }

  void push(std::int32_t id, std::size_t step) {
    nodes_[at(id)].next_due = due_head_[step];
    due_head_[step] = id;
  }

  // Files the node under the first step after t at which its certificate
  // (clip.h) no longer shows it strictly behind; nowhere when it holds to the
  // last plane. The bound grows with the step, so a gallop and a bisection
  // find that step.
  void reschedule(std::int32_t id, std::size_t t) {
    const Node& node = nodes_[at(id)];
    const double d = node.distance;
    const double r = node.radius;
    const auto behind = [&](std::size_t s) {
      const double bound = (d + (r * (turn_[s] - turn_[t]) + (drift_[s] - drift_[t]))) +
                           tolerance_ * (r * turn_[s] + drift_[s]);
      return bound < -kChainSkipMargin;
    };
    std::size_t lo = t + 1;
    if (lo >= count_) return;
    if (!behind(lo)) {
      push(id, lo);
      return;
    }
    std::size_t hi = count_;
    for (std::size_t stride = 1;; stride *= 2) {
      if (count_ - lo <= stride) break;
      if (!behind(lo + stride)) {
        hi = lo + stride;
        break;
      }
      lo += stride;
    }
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (behind(mid)) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    if (hi < count_) push(id, hi);
  }

  std::vector<Point3> materialize() const {
    std::vector<Point3> out;
    out.reserve(alive_);
    std::int32_t id = head_;
    for (std::size_t k = 0; k < alive_; ++k) {
      out.push_back(nodes_[at(id)].p);
      id = nodes_[at(id)].next;
    }
    return out;
  }

  // split_ring's front part of the run [first, last] not behind the plane at
  // step t, with its crossings (when cut), read from the head: the run from
  // the head on, the crossings, then the run up to the head; or, with the head
  // behind, the run between its crossings.
  std::vector<Point3> front_part(std::size_t t, std::int32_t first, std::int32_t last,
                                 const Point3* first_cross, const Point3* last_cross,
                                 std::size_t size) const {
    std::vector<Point3> front;
    front.reserve(size);
    const auto stamp = static_cast<std::int64_t>(t);
    const bool head_in_run = nodes_[at(head_)].stamp == stamp && nodes_[at(head_)].side >= 0;
    const std::int32_t start = head_in_run ? head_ : first;
    for (std::int32_t id = start;; id = nodes_[at(id)].next) {
      if (!head_in_run && id == first && first_cross != nullptr) front.push_back(*first_cross);
      front.push_back(nodes_[at(id)].p);
      if (id == last) break;
    }
    if (last_cross != nullptr) front.push_back(*last_cross);
    if (head_in_run) {
      if (first_cross != nullptr) front.push_back(*first_cross);
      for (std::int32_t id = first; id != head_; id = nodes_[at(id)].next) {
        front.push_back(nodes_[at(id)].p);
      }
    }
    return front;
  }

  // split_ring at step t, when the points not behind the plane form one run
  // of the ring (otherwise stopped_ is set). Returns whether a back part is
  // left to walk on.
  bool split(std::size_t t, const Plane& plane, std::int32_t first_front, std::size_t not_behind,
             bool keep_inside, std::vector<std::vector<Point3>>& kept) {
    const auto side = [&](std::int32_t id) {
      const Node& node = nodes_[at(id)];
      return node.stamp == static_cast<std::int64_t>(t) ? node.side : std::int8_t{-1};
    };
    // Some point is behind, so both walks stop.
    std::int32_t first = first_front;
    std::int32_t last = first_front;
    std::size_t run = 1;
    while (side(nodes_[at(first)].prev) >= 0) {
      first = nodes_[at(first)].prev;
      ++run;
    }
    while (side(nodes_[at(last)].next) >= 0) {
      last = nodes_[at(last)].next;
      ++run;
    }
    if (run != not_behind) {
      stopped_ = true;
      return false;
    }
    const std::int32_t before = nodes_[at(first)].prev;
    const std::int32_t after = nodes_[at(last)].next;
    const bool cut_first = side(first) > 0;
    const bool cut_last = side(last) > 0;
    const Point3 first_cross =
        cut_first ? crossing(plane, nodes_[at(first)].p, nodes_[at(before)].p) : Point3{};
    const Point3 last_cross =
        cut_last ? crossing(plane, nodes_[at(last)].p, nodes_[at(after)].p) : Point3{};
    const std::size_t cuts = (cut_first ? 1 : 0) + (cut_last ? 1 : 0);

    if (!keep_inside && run + cuts >= 3) {
      kept.push_back(front_part(t, first, last, cut_first ? &first_cross : nullptr,
                                cut_last ? &last_cross : nullptr, run + cuts));
    }

    std::size_t removed = 0;
    for (std::int32_t id = first;; id = nodes_[at(id)].next) {
      if (side(id) > 0) ++removed;
      if (id == last) break;
    }
    const std::size_t back_size = alive_ - removed + cuts;
    if (back_size < 3) return false;

    // The back part: the points on the plane stay between the crossings.
    const bool head_cut = side(head_) > 0;
    std::int32_t new_head = -1;
    chain_.clear();
    if (cut_first) chain_.push_back(add(first_cross));
    bool past_head = false;
    for (std::int32_t id = first;; id = nodes_[at(id)].next) {
      if (side(id) == 0) {
        chain_.push_back(id);
        if (past_head && new_head < 0) new_head = id;
      } else {
        nodes_[at(id)].alive = false;
      }
      if (id == head_) past_head = true;
      if (id == last) break;
    }
    if (cut_last) {
      chain_.push_back(add(last_cross));
      if (new_head < 0) new_head = chain_.back();
    }
    std::int32_t prev = before;
    for (const std::int32_t id : chain_) {
      nodes_[at(prev)].next = id;
      nodes_[at(id)].prev = prev;
      prev = id;
    }
    nodes_[at(prev)].next = after;
    nodes_[at(after)].prev = prev;
    if (head_cut) head_ = new_head;
    alive_ = back_size;

    for (const std::int32_t id : due_) {
      if (nodes_[at(id)].alive) reschedule(id, t);
    }
    if (cut_first) fresh(chain_.front(), plane, t);
    if (cut_last) fresh(chain_.back(), plane, t);
    return true;
  }

  // A crossing made at step t: scheduled from its own distance to the plane.
  void fresh(std::int32_t id, const Plane& plane, std::size_t t) {
    Node& node = nodes_[at(id)];
    node.distance = signed_distance(plane, node.p);
    node.side = static_cast<std::int8_t>(side_of(node.distance));
    node.stamp = static_cast<std::int64_t>(t);
    reschedule(id, t);
  }

  const Polygon& polygon_;
  const ChainIndex& index_;
  const std::uint32_t* order_;
  std::size_t count_;
  Point3 origin_;
  std::vector<double> turn_;   // running sum of |n_j - n_(j-1)|
  std::vector<double> drift_;  // running sum of |e_j - e_(j-1)|
  double tolerance_ = 0.0;
  std::vector<Node> nodes_;
  std::vector<std::int32_t> due_head_;
  std::vector<std::int32_t> due_;
  std::vector<std::int32_t> chain_;
  std::int32_t head_ = 0;
  std::size_t alive_ = 0;
  bool stopped_ = false;
};

}  // namespace

std::optional<ChainIndex> chain_index(const BspTree& tree) {
  if (tree.start() < 0) return std::nullopt;
  ChainIndex index;
  index.planes.reserve(tree.nodes.size());
  std::int32_t at = tree.start();
  while (at >= 0) {
    // A chain visits every node once, in increasing order.
    if (index.planes.size() >= tree.nodes.size()) return std::nullopt;
    const BspNode& node = tree.nodes[static_cast<std::size_t>(at)];
    if (node.front != kOutsideLeaf) return std::nullopt;
    if (node.back >= 0 && node.back <= at) return std::nullopt;
    if (node.back < 0 && node.back != kInsideLeaf) return std::nullopt;
    index.planes.push_back(node.plane);
    at = node.back;
  }
  index.box = tree.box;
  // Planes sorted by their cell's key (chain order within a cell): every
  // quadtree node's planes are one run of the sorted list.
  const int levels = kMaxLevels;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
  keyed.reserve(index.planes.size());
  for (std::size_t k = 0; k < index.planes.size(); ++k) {
    keyed.emplace_back(cell_key(index.planes[k].normal, levels), static_cast<std::uint32_t>(k));
  }
  std::sort(keyed.begin(), keyed.end());
  index.members.reserve(keyed.size());
  for (const auto& entry : keyed) index.members.push_back(entry.second);
  // Groups are made level by level: a group's children are appended together
  // when the loop reaches it, so they are consecutive.
  const auto level_key = [&](std::uint32_t i, int level) {
    return keyed[i].first >> (2 * (levels - level));
  };
  std::vector<int> level_of;
  for (std::uint32_t i = 0; i < keyed.size();) {
    std::uint32_t j = i;
    while (j < keyed.size() && level_key(j, 0) == level_key(i, 0)) ++j;
    ChainIndex::Group g;
    g.begin = i;
    g.end = j;
    index.roots.push_back(static_cast<std::uint32_t>(index.groups.size()));
    index.groups.push_back(g);
    level_of.push_back(0);
    i = j;
  }
  for (std::size_t gi = 0; gi < index.groups.size(); ++gi) {
    bound_group(index.planes, index.members, index.groups[gi]);
    const int level = level_of[gi];
    const std::uint32_t begin = index.groups[gi].begin;
    const std::uint32_t end = index.groups[gi].end;
    if (level == levels || end - begin <= kLeafPlanes) continue;
    const auto first_child = static_cast<std::uint32_t>(index.groups.size());
    for (std::uint32_t i = begin; i < end;) {
      std::uint32_t j = i;
      while (j < end && level_key(j, level + 1) == level_key(i, level + 1)) ++j;
      ChainIndex::Group g;
      g.begin = i;
      g.end = j;
      index.groups.push_back(g);
      level_of.push_back(level + 1);
      i = j;
    }
    index.groups[gi].child = first_child;
    index.groups[gi].children = static_cast<std::uint32_t>(index.groups.size()) - first_child;
  }
  return index;
}

namespace {

// Working storage of clip_chain, kept by a task from one polygon to the next.
struct ChainWork {
  std::vector<std::uint32_t> planes;
  std::vector<Point3> ring;
  std::vector<Point3> front;
  std::vector<Point3> back;
};

// The planes of the chain the box does not lie far behind, in chain order, in
// `planes`. False when the box lies wholly in front of some plane: the polygon
// has no inside piece.
//
// The box is read through its half-extents h along the axes: a plane of
// normal n sees it reach |n . h| := |n_x| h_x + |n_y| h_y + |n_z| h_z from its
// centre, which a tall thin box (a side face of a tall cylinder) keeps small
// for every plane across its height, where its bounding sphere would reach
// half the height. A group bounds n_k . (x - m) = v . (x - m) + (n_k - v) . (x - m)
// by |v . h| + a r (its axis over the box, its spread over the sphere). Each
// bounds n_k . (x - m) over the box as r does, so the rule of clip.h holds
// with it in place of r: a plane skipped is still one every ring met lies far
// behind, and the walk's pieces are the same.
bool near_planes(const Box& box, const ChainIndex& index, std::vector<std::uint32_t>& planes) {
  const Point3 lo{box[0], box[1], box[2]};
  const Point3 hi{box[3], box[4], box[5]};
  const Point3 centre = (lo + hi) * 0.5;
  const Point3 half = (hi - lo) * 0.5;
  const double radius = length(half);
  const auto reach = [&](Point3 n) {
    return (std::fabs(n.x) * half.x + std::fabs(n.y) * half.y) + std::fabs(n.z) * half.z;
  };
  planes.clear();
  // Depth first; a node pushes at most four children, so the stack holds at
  // most the six roots and three more a level.
  std::array<std::uint32_t, 6 + 3 * (kMaxLevels + 1)> stack{};
  std::size_t depth = 0;
  for (const std::uint32_t r : index.roots) stack[depth++] = r;
  while (depth > 0) {
    const ChainIndex::Group& g = index.groups[stack[--depth]];
    const Point3 d = centre - g.origin;
    const double along = dot(g.axis, d);
    const double extent = reach(g.axis) + g.spread * radius;
    const double off_axis = g.spread * length(d);
    if (((along - extent) - off_axis) + g.near_reach > kChainSkipMargin) return false;
    if (((extent + along) + off_axis) + g.reach < -kChainSkipMargin) continue;
    if (g.children > 0) {
      for (std::uint32_t c = 0; c < g.children; ++c) stack[depth++] = g.child + c;
      continue;
    }
    for (std::uint32_t i = g.begin; i != g.end; ++i) {
      const std::uint32_t k = index.members[i];
      const double dk = signed_distance(index.planes[k], centre);
      const double ek = reach(index.planes[k].normal);
      if (dk - ek > kChainSkipMargin) return false;
      if (dk + ek < -kChainSkipMargin) continue;
      planes.push_back(k);
    }
  }
  std::sort(planes.begin(), planes.end());
  return true;
}

// The walk of clip_polygon down the chain's near planes: the part in front of
// a plane is outside (a piece, kept when !keep_inside), the part behind goes
// on; what is left is inside. The walk reads the polygon's own ring until the
// first split, then work.ring. Returns whether an inside part is left; it is
// work.ring when `current` ends there, else the polygon whole.
bool walk_chain(const Polygon& polygon, const ChainIndex& index, CoplanarRule rule,
                bool keep_inside, std::vector<std::vector<Point3>>& kept, ChainWork& work,
                const std::vector<Point3>*& current) {
  const std::vector<std::uint32_t>& planes = work.planes;
  std::vector<Point3>& ring = work.ring;
  std::vector<Point3>& front = work.front;
  std::vector<Point3>& back = work.back;
  std::size_t linked_from = kLinkedRing;
  for (std::size_t t = 0; t < planes.size(); ++t) {
    if (current->size() > linked_from && planes.size() - t > kLinkedPlanes) {
      if (current != &ring) {
        ring = polygon.points;
        current = &ring;
      }
      LinkedWalk walk(polygon, index, planes.data() + t, planes.size() - t);
      const LinkedWalk::Outcome o = walk.run(ring, rule, keep_inside, kept);
      if (o.finished) return o.inside;
      t += o.step;  // the plain walk goes on from that plane
      linked_from = 2 * ring.size();
    }
    const Plane& plane = index.planes[planes[t]];
    const Side side = classify_piece(plane, polygon.plane.normal, *current);
    if (side == Side::Back) continue;
    if (side == Side::Coplanar) {
      const bool same = dot(polygon.plane.normal, plane.normal) > 0.0;
      if (!(same ? rule.same_to_front : rule.opposite_to_front)) continue;
    }
    // In front: outside, and the pieces so far give way to the polygon.
    if (side != Side::Spanning) return false;
    split_ring(plane, *current, front, back);
    if (!keep_inside && !front.empty()) kept.push_back(front);
    if (back.empty()) return false;
    ring.swap(back);
    current = &ring;
  }
  return true;
}

// The pieces of one polygon clipped by a chain, given the polygon's box: the
// same inside piece as clip_polygon. Outside, a polygon with no inside piece
// comes back whole (the chain would cut it into pieces that tile it);
// otherwise its outside pieces are clip_polygon's. With `whole_as_empty`, a
// polygon that comes back whole comes back as an empty ring instead of a copy
// (Pieces). With the tree's box, the inside piece is checked against it
// (inside_box).
void clip_chain(const Polygon& polygon, const Box& box, const ChainIndex& index, CoplanarRule rule,
                bool keep_inside, std::vector<std::vector<Point3>>& kept, ChainWork& work,
                bool whole_as_empty) {
  const auto keep_whole = [&] {
    if (whole_as_empty) {
      kept.emplace_back();
    } else {
      kept.push_back(polygon.points);
    }
  };
  if (!near_planes(box, index, work.planes)) {
    // Wholly in front of some plane: no inside piece.
    if (!keep_inside) keep_whole();
    return;
  }
  const std::size_t first_piece = kept.size();
  const std::vector<Point3>* current = &polygon.points;
  bool inside = walk_chain(polygon, index, rule, keep_inside, kept, work, current);
  if (inside && index.box) inside = inside_box(*current, *index.box);
  if (keep_inside) {
    if (!inside) return;
    if (current == &work.ring) {
      kept.push_back(std::move(work.ring));
    } else {
      keep_whole();
    }
  } else if (!inside) {
    // No inside piece: the outside pieces tile the polygon, which is one piece.
    kept.resize(first_piece);
    keep_whole();
  }
}

// Polygons per task of clip_pieces, and per list of pieces. A fixed number,
// so the lists do not depend on the number of threads; one polygon a task
// when they are few (a box operand): each of them may walk a long chain.
std::size_t chunk_size(std::size_t polygons) { return polygons < 64 ? 1 : 16; }

}  // namespace

void clip_chain_polygon(const Polygon& polygon, const ChainIndex& index, CoplanarRule rule,
                        bool keep_inside, std::vector<std::vector<Point3>>& kept,
                        std::vector<std::uint32_t>& scratch) {
  ChainWork work;
  work.planes.swap(scratch);
  clip_chain(polygon, ring_box(polygon.points), index, rule, keep_inside, kept, work, false);
  work.planes.swap(scratch);
}

Pieces clip_pieces(const std::vector<Polygon>& polygons, const BspTree& tree, CoplanarRule rule,
                   bool keep_inside, const std::optional<Box>& region) {
  struct Chunk {
    std::vector<std::vector<Point3>> rings;
    std::vector<std::uint32_t> polygon;
  };
  const std::size_t size = chunk_size(polygons.size());
  std::vector<Chunk> chunks((polygons.size() + size - 1) / size);
  // A stop frees the pieces made so far (a ring each) on a background thread.
  const ReleaseOnUnwind release(chunks);
  const std::optional<ChainIndex> chain = chain_index(tree);
  WorkerPool::parallel_pieces(polygons.size(), size, [&](std::size_t begin, std::size_t end) {
    ChainWork work;
    Chunk& chunk = chunks[begin / size];
    // About a piece a polygon: one list each, grown only by split polygons.
    chunk.rings.reserve(2 * (end - begin));
    chunk.polygon.reserve(2 * (end - begin));
    for (std::size_t i = begin; i != end; ++i) {
      if (cancel_requested()) return;
      const Polygon& p = polygons[i];
      const Box box = ring_box(p.points);
      if (region && !boxes_meet(box, *region)) {
        if (!keep_inside) chunk.rings.emplace_back();
      } else if (chain) {
        clip_chain(p, box, *chain, rule, keep_inside, chunk.rings, work, true);
      } else {
        clip_polygon(p, tree, rule, keep_inside, chunk.rings);
      }
      chunk.polygon.resize(chunk.rings.size(), static_cast<std::uint32_t>(i));
    }
  });
  Pieces out;
  std::size_t total = 0;
  for (const Chunk& chunk : chunks) total += chunk.rings.size();
  out.rings.reserve(total);
  out.polygon.reserve(total);
  for (Chunk& chunk : chunks) {
    for (std::vector<Point3>& r : chunk.rings) out.rings.push_back(std::move(r));
    out.polygon.insert(out.polygon.end(), chunk.polygon.begin(), chunk.polygon.end());
    chunk = Chunk{};
  }
  return out;
}

}  // namespace quorvelid::Boolean
