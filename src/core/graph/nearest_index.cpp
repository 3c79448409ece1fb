#include "graph/nearest_index.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/cancel.h"
#include "base/tolerances.h"
#include "base/vec3.h"
#include "base/worker_pool.h"
#include "graph/graph.h"

namespace quorvelid::GraphUtil {

namespace {

// Leaves of 16 to 32 points: a leaf's points are contiguous and fetched ahead
// of their reads, so a larger leaf costs little more than a smaller one, and
// the tree is a level shallower than with 16 (a cold tree costs a wait for
// memory per level), the nodes under a tenth of the memory.
constexpr std::uint32_t kLeaf = 32;

// The depth of the tree of n > 0 points: the least at which halving n that
// many times (a node splits at its middle position, so the sizes at depth d
// are n / 2^d rounded either way) leaves at most kLeaf points. At most 27 for a
// 32-bit count; a query keeps at most one pending node per level.
std::size_t tree_depth(std::size_t n) noexcept {
  std::size_t depth = 0;
  while (((n - 1) >> depth) + 1 > kLeaf) ++depth;
  return depth;
}
constexpr std::size_t kMaxPending = 64;

// The node count of the tree of n points: a perfect tree (every leaf at the
// depth), so the children of node i are 2i + 1 and 2i + 2 and a query can
// fetch the levels below a node before it knows which nodes it reads.
std::size_t node_count(std::size_t n) noexcept {
  return n == 0 ? 0 : (std::size_t{2} << tree_depth(n)) - 1;
}

double coordinate(const Point3& p, int axis) noexcept {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The query clamped to the box, per coordinate: the point of the box the
// graph distance is least at (see the header for why d of it bounds the box).
Point3 clamped(Point3 q, const Point3& lo, const Point3& hi) noexcept {
  return {std::clamp(q.x, lo.x, hi.x), std::clamp(q.y, lo.y, hi.y), std::clamp(q.z, lo.z, hi.z)};
}

// Asks for the lines of [p, p + bytes) ahead of their reads: a query's reads
// down the tree depend on each other, so on a tree out of cache each level
// would wait for memory in turn.
void prefetch(const void* p, std::size_t bytes) noexcept {
  const char* c = static_cast<const char*>(p);
  for (std::size_t k = 0; k < bytes; k += 64) __builtin_prefetch(c + k);
}

}  // namespace

// A point and its list position, sorted together while the tree is built.
struct NearestIndex::Entry {
  Point3 p;
  std::uint32_t index;
};

// Finishes node i of the tree over the entries: its box and lowest position,
// and for a node above the leaves its split, which sets its children's ranges.
void NearestIndex::build_node(std::vector<Entry>& entries, std::size_t i, std::size_t internal) {
  Node& node = nodes_[i];
  const std::uint32_t begin = node.begin;
  const std::uint32_t end = node.end;
  Point3 lo = entries[begin].p;
  Point3 hi = lo;
  std::uint32_t min_index = entries[begin].index;
  for (std::uint32_t k = begin + 1; k < end; ++k) {
    const Entry& e = entries[k];
    lo = {std::min(lo.x, e.p.x), std::min(lo.y, e.p.y), std::min(lo.z, e.p.z)};
    hi = {std::max(hi.x, e.p.x), std::max(hi.y, e.p.y), std::max(hi.z, e.p.z)};
    min_index = std::min(min_index, e.index);
  }
  node.lo = lo;
  node.hi = hi;
  node.min_index = min_index;
  if (i >= internal) return;
  // The widest axis (an extent may overflow to infinity: only the choice of
  // axis, never an answer, depends on it).
  const double extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
  const int axis =
      extent[0] >= extent[1] ? (extent[0] >= extent[2] ? 0 : 2) : (extent[1] >= extent[2] ? 1 : 2);
  const std::uint32_t mid = begin + (end - begin) / 2;
  // Equal coordinates split by position, so the lower positions of a pile of
  // equal points go left.
  std::nth_element(entries.begin() + begin, entries.begin() + mid, entries.begin() + end,
                   [axis](const Entry& a, const Entry& b) {
                     const double ca = coordinate(a.p, axis);
                     const double cb = coordinate(b.p, axis);
                     return ca < cb || (ca == cb && a.index < b.index);
                   });
  node.left = static_cast<std::uint32_t>(2 * i + 1);
  nodes_[2 * i + 1] = {{}, {}, begin, mid, 0, 0};
  nodes_[2 * i + 2] = {{}, {}, mid, end, 0, 0};
}

NearestIndex::NearestIndex(std::span<const Point3> points) {
  std::size_t finite_count = 0;
  for (const Point3& p : points) finite_count += finite(p) ? 1 : 0;
  std::vector<Entry> entries;
  entries.reserve(finite_count);
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (finite(points[k])) entries.push_back({points[k], static_cast<std::uint32_t>(k)});
  }
  check_cancel();
  if (entries.empty()) return;
  const std::size_t n = entries.size();
  const std::size_t count = node_count(n);
  const std::size_t internal = count / 2;  // the nodes above the leaves
  nodes_.assign(count, Node{});
  nodes_[0] = {{}, {}, 0, static_cast<std::uint32_t>(n), 0, 0};
  // Level by level (the nodes of level d are 2^d - 1 to 2^(d+1) - 2): the nodes
  // of a level own disjoint ranges of the entries, so they are built in
  // parallel, in pieces of about kPiecePoints points. Each node's result
  // depends on its range alone, never on the pool's size.
  constexpr std::size_t kPiecePoints = std::size_t{1} << 15;
  for (std::size_t first = 0; first < count; first = 2 * first + 1) {
    const std::size_t level = first + 1;
    const std::size_t grain = std::max<std::size_t>(1, kPiecePoints / (n / level + 1));
    WorkerPool::parallel_pieces(level, grain, [&](std::size_t b, std::size_t e) {
      for (std::size_t k = b; k < e; ++k) build_node(entries, first + k, internal);
    });
  }
  points_.reserve(entries.size());
  indices_.reserve(entries.size());
  for (const Entry& e : entries) {
    points_.push_back(e.p);
    indices_.push_back(e.index);
  }
}

template <bool kAny>
std::int64_t NearestIndex::search(Point3 query, double bound) const {
  // Every d(p) is NaN or infinite for such a query, and no d(p) is below a
  // bound of 0 or less (or NaN).
  if (nodes_.empty() || !finite(query) || !(bound > 0.0)) return -1;
  double best = bound;
  std::int64_t best_index = -1;  // none: a point equal to the bound is not below it
  // A node may hold a better point: one nearer than the best, or as near at a
  // lower position.
  const auto worth = [&](double near, std::uint32_t min_index) {
    return near < best || (near == best && static_cast<std::int64_t>(min_index) < best_index);
  };
  const auto bound_of = [&](const Node& node) {
    return distance(clamped(query, node.lo, node.hi), query);
  };
  struct Pending {
    std::uint32_t node;
    double near;
  };
  std::array<Pending, kMaxPending> pending;
  std::size_t top = 0;
  pending[top++] = {0, bound_of(nodes_[0])};
  while (top > 0) {
    const Pending p = pending[--top];
    const Node& node = nodes_[p.node];
    if (!worth(p.near, node.min_index)) continue;
    if (node.left == 0) {
      for (std::uint32_t k = node.begin; k < node.end; ++k) {
        const double d = distance(points_[k], query);
        if (d < best || (d == best && static_cast<std::int64_t>(indices_[k]) < best_index)) {
          if constexpr (kAny) return indices_[k];
          best = d;
          best_index = indices_[k];
        }
      }
      continue;
    }
    // Up to three levels ahead: the nodes below the children (4, contiguous)
    // and below those (8), and once the levels below are leaves, the points
    // under this node (contiguous too). The query reads some of them later.
    const std::size_t grandchildren = 2 * static_cast<std::size_t>(node.left) + 1;
    const std::size_t below = 2 * grandchildren + 1;
    if (grandchildren < nodes_.size()) prefetch(&nodes_[grandchildren], 4 * sizeof(Node));
    if (below < nodes_.size()) {
      prefetch(&nodes_[below], 8 * sizeof(Node));
    } else {
      prefetch(&points_[node.begin], (node.end - node.begin) * sizeof(Point3));
    }
    Pending first{node.left, bound_of(nodes_[node.left])};
    Pending second{node.left + 1, bound_of(nodes_[node.left + 1])};
    const std::uint32_t first_min = nodes_[first.node].min_index;
    const std::uint32_t second_min = nodes_[second.node].min_index;
    if (second.near < first.near || (second.near == first.near && second_min < first_min)) {
      std::swap(first, second);
    }
    // The nearer child is read first (pushed last).
    if (worth(second.near, nodes_[second.node].min_index)) pending[top++] = second;
    if (worth(first.near, nodes_[first.node].min_index)) pending[top++] = first;
  }
  return best_index;
}

std::optional<std::uint32_t> NearestIndex::nearest_below(Point3 query, double bound) const {
  const std::int64_t k = search<false>(query, bound);
  if (k < 0) return std::nullopt;
  return static_cast<std::uint32_t>(k);
}

bool NearestIndex::any_below(Point3 query, double bound) const {
  return search<true>(query, bound) >= 0;
}

std::size_t NearestIndex::bytes() const noexcept {
  return sizeof(NearestIndex) + points_.capacity() * sizeof(Point3) +
         indices_.capacity() * sizeof(std::uint32_t) + nodes_.capacity() * sizeof(Node);
}

std::size_t NearestIndex::bytes_for(std::size_t n) noexcept {
  return sizeof(NearestIndex) + n * (sizeof(Point3) + sizeof(std::uint32_t)) +
         node_count(n) * sizeof(Node);
}

}  // namespace quorvelid::GraphUtil
