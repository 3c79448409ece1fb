#include "graph/nearest_index.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "base/cancel.h"
#include "base/vec3.h"
#include "base/worker_pool.h"
#include "graph/graph.h"

namespace quorvelid::GraphUtil {

namespace {

// Leaves of 8 to 16 points: five to ten lines, asked for together before
// they are read. Smaller leaves add a level per halving, a wait for memory on
// a tree out of cache; larger ones add lines to every leaf a query reads.
constexpr std::uint32_t kLeaf = 16;

// The depth of the tree of n > 0 points: the least at which halving n that
// many times (sizes at depth d are n / 2^d rounded either way) leaves at most
// kLeaf points. A query's pending nodes lie at increasing depths (each
// descent pushes below the node it starts from), so it keeps at most
// depth + 1 of them.
constexpr std::size_t tree_depth(std::size_t n) noexcept {
  std::size_t depth = 0;
  while (((n - 1) >> depth) + 1 > kLeaf) ++depth;
  return depth;
}
constexpr std::size_t kMaxPending = 32;
static_assert(tree_depth(std::numeric_limits<std::uint32_t>::max()) + 1 <= kMaxPending);

// Node numbers run to 2^(depth + 1) - 1 (0 unused), four to a line.
std::size_t line_count(std::size_t n) noexcept {
  return n == 0 ? 0 : ((std::size_t{2} << tree_depth(n)) - 1) / 4 + 1;
}

// How far ahead of the descent node lines are asked for: the lines `kAhead`
// levels below a node (2^kAhead / 4 of them) while the node's own split is
// read, so a tree out of cache waits for memory about once per kAhead levels.
constexpr std::size_t kAhead = 4;

double coordinate(const Point3& p, std::uint32_t axis) noexcept {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The corner c with its coordinate on axis set to v. Written per coordinate,
// with no index that varies, so a query's cell stays in registers.
std::array<double, 3> with(const std::array<double, 3>& c, std::uint32_t axis, double v) noexcept {
  return {axis == 0 ? v : c[0], axis == 1 ? v : c[1], axis == 2 ? v : c[2]};
}

// The query clamped to the box, per coordinate: the point of the box the
// graph distance is least at (see the header for why d of it bounds the box).
Point3 clamped(const std::array<double, 3>& q, const std::array<double, 3>& lo,
               const std::array<double, 3>& hi) noexcept {
  return {std::clamp(q[0], lo[0], hi[0]), std::clamp(q[1], lo[1], hi[1]),
          std::clamp(q[2], lo[2], hi[2])};
}

// Asks for the lines of [p, p + bytes) ahead of their reads: the reads down
// the tree depend on each other, so on a tree out of cache each level would
// otherwise wait for memory in turn.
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

// A node a query has still to read: its cell, its bound and its points.
struct NearestIndex::Pending {
  Coords lo;
  Coords hi;
  double near;
  std::uint32_t node;
  std::uint32_t begin;
  std::uint32_t end;
};

// Finishes node i over its entries: its lowest position, and above the leaves
// its split, which orders its range into its children's halves and sets
// their ranges (ranges[k]: the entries [first, second) of node k).
void NearestIndex::build_node(std::vector<Entry>& entries, std::size_t i, Ranges& ranges) {
  const std::uint32_t begin = ranges[i].first;
  const std::uint32_t end = ranges[i].second;
  Point3 lo = entries[begin].p;
  Point3 hi = lo;
  std::uint32_t min_index = entries[begin].index;
  for (std::uint32_t k = begin + 1; k < end; ++k) {
    const Entry& e = entries[k];
    lo = {std::min(lo.x, e.p.x), std::min(lo.y, e.p.y), std::min(lo.z, e.p.z)};
    hi = {std::max(hi.x, e.p.x), std::max(hi.y, e.p.y), std::max(hi.z, e.p.z)};
    min_index = std::min(min_index, e.index);
  }
  Node& out = lines_[i / 4].node[i % 4];
  out.min_index = min_index;
  if (i == 1) {
    lo_ = {lo.x, lo.y, lo.z};
    hi_ = {hi.x, hi.y, hi.z};
  }
  if (i >= first_leaf_) return;
  // The widest axis of the points' box (an extent may overflow to infinity:
  // only the choice of axis, never an answer, depends on it).
  const double extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
  const std::uint32_t axis =
      extent[0] >= extent[1] ? (extent[0] >= extent[2] ? 0 : 2) : (extent[1] >= extent[2] ? 1 : 2);
  const std::uint32_t mid = begin + (end - begin) / 2;
  // Equal coordinates split by position, so the lower positions of a pile of
  // equal points go to the first child.
  std::nth_element(entries.begin() + begin, entries.begin() + mid, entries.begin() + end,
                   [axis](const Entry& a, const Entry& b) {
                     const double ca = coordinate(a.p, axis);
                     const double cb = coordinate(b.p, axis);
                     return ca < cb || (ca == cb && a.index < b.index);
                   });
  out.axis = axis;
  out.split = coordinate(entries[mid].p, axis);
  ranges[2 * i] = {begin, mid};
  ranges[2 * i + 1] = {mid, end};
}

NearestIndex::NearestIndex(std::span<const Point3> points, std::span<const VertexHandle> vertices) {
  if (vertices.size() != points.size()) throw std::invalid_argument("one vertex a point");
  std::size_t finite_count = 0;
  for (const Point3& p : points) finite_count += finite(p) ? 1 : 0;
  std::vector<Entry> entries;
  entries.reserve(finite_count);
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (finite(points[k])) entries.push_back({points[k], static_cast<std::uint32_t>(k)});
  }
  check_cancel();
  if (entries.empty()) return;
  const auto n = static_cast<std::uint32_t>(entries.size());
  first_leaf_ = std::size_t{1} << tree_depth(n);
  lines_.assign(line_count(n), NodeLine{});
  Ranges ranges(2 * first_leaf_);
  ranges[1] = {0, n};
  // Level by level (level d holds nodes 2^d to 2^(d+1) - 1): the nodes of a
  // level own disjoint ranges of the entries, so they are built in parallel,
  // in pieces of about kPiecePoints points. Each node's result depends on its
  // range alone, never on the pool's size.
  constexpr std::size_t kPiecePoints = std::size_t{1} << 15;
  for (std::size_t level = 1; level <= first_leaf_; level *= 2) {
    const std::size_t grain = std::max<std::size_t>(1, kPiecePoints / (n / level + 1));
    WorkerPool::parallel_pieces(level, grain, [&](std::size_t b, std::size_t e) {
      for (std::size_t j = b; j < e; ++j) build_node(entries, level + j, ranges);
    });
  }
  slots_.reserve(entries.size());
  for (const Entry& e : entries) {
    slots_.push_back({e.p, e.index, vertices[e.index].index, vertices[e.index].id});
  }
}

void NearestIndex::prefetch_below(std::size_t i, std::size_t levels) const noexcept {
  const std::size_t first = (i << levels) / 4;
  const std::size_t count = std::max<std::size_t>(1, (std::size_t{1} << levels) / 4);
  if (first + count <= lines_.size()) prefetch(&lines_[first], count * sizeof(NodeLine));
}

template <bool kAny>
const NearestIndex::Slot* NearestIndex::search(Point3 query, double bound) const {
  // Every d(p) is NaN or infinite for such a query, and no d(p) is below a
  // bound of 0 or less (or NaN).
  if (first_leaf_ == 0 || !finite(query) || !(bound > 0.0)) return nullptr;
  double best = bound;
  std::int64_t best_index = -1;  // none: a point equal to the bound is not below it
  const Slot* best_slot = nullptr;
  // A node may hold a better point: one nearer than the best, or as near at a
  // lower position (its lowest position read only then).
  const auto worth = [&](double near, std::size_t i) {
    return near < best ||
           (near == best && static_cast<std::int64_t>(node(i).min_index) < best_index);
  };
  const Coords q = {query.x, query.y, query.z};
  std::array<Pending, kMaxPending> pending;
  std::size_t top = 0;
  // The root starts the walk in place: a cell written to the stack and read
  // back at once would wait on the store.
  Pending p = {lo_, hi_, distance(clamped(q, lo_, hi_), query),
               1,   0,   static_cast<std::uint32_t>(slots_.size())};
  for (;;) {
    if (worth(p.near, p.node)) {
      // Down to the leaf whose cell is nearest, the farther children pending.
      std::size_t i = p.node;
      while (i < first_leaf_) {
        prefetch_below(i, kAhead);
        const Node& split = node(i);
        const std::uint32_t mid = p.begin + (p.end - p.begin) / 2;
        if (2 * i >= first_leaf_) {
          // Both leaves: the query reads one now and often the other next.
          prefetch(&slots_[p.begin], (p.end - p.begin) * sizeof(Slot));
        }
        Pending far = p;
        if (coordinate(query, split.axis) <= split.split) {
          far.lo = with(p.lo, split.axis, split.split);
          far.node = static_cast<std::uint32_t>(2 * i + 1);
          far.begin = mid;
          p.hi = with(p.hi, split.axis, split.split);
          p.end = mid;
          i = 2 * i;
        } else {
          far.hi = with(p.hi, split.axis, split.split);
          far.node = static_cast<std::uint32_t>(2 * i);
          far.end = mid;
          p.lo = with(p.lo, split.axis, split.split);
          p.begin = mid;
          i = 2 * i + 1;
        }
        // The nearer cell still holds q's clamp: its bound is the parent's.
        far.near = distance(clamped(q, far.lo, far.hi), query);
        if (worth(far.near, far.node)) pending[top++] = far;
      }
      for (std::uint32_t k = p.begin; k < p.end; ++k) {
        const Slot& s = slots_[k];
        const double d = distance(s.p, query);
        if (d < best || (d == best && static_cast<std::int64_t>(s.index) < best_index)) {
          if constexpr (kAny) return &s;
          best = d;
          best_index = s.index;
          best_slot = &s;
        }
      }
    }
    if (top == 0) break;
    p = pending[--top];
  }
  return best_slot;
}

std::optional<std::uint32_t> NearestIndex::nearest_below(Point3 query, double bound) const {
  const Slot* s = search<false>(query, bound);
  if (s == nullptr) return std::nullopt;
  return s->index;
}

std::optional<VertexHandle> NearestIndex::nearest_vertex_below(Point3 query, double bound) const {
  const Slot* s = search<false>(query, bound);
  if (s == nullptr) return std::nullopt;
  return VertexHandle{s->id, s->row};
}

bool NearestIndex::any_below(Point3 query, double bound) const {
  return search<true>(query, bound) != nullptr;
}

std::size_t NearestIndex::bytes() const noexcept {
  return sizeof(NearestIndex) + slots_.capacity() * sizeof(Slot) +
         lines_.capacity() * sizeof(NodeLine);
}

std::size_t NearestIndex::bytes_for(std::size_t n) noexcept {
  return sizeof(NearestIndex) + n * sizeof(Slot) + line_count(n) * sizeof(NodeLine);
}

}  // namespace quorvelid::GraphUtil
