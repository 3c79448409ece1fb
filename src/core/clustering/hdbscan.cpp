#include "clustering/hdbscan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "base/cancel.h"
#include "base/errors.h"
#include "base/union_find.h"

namespace quorvelid::Cluster::hdbscan {

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline double distance(Point3 a, Point3 b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

inline bool has_nan(Point3 p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

// The larger operand, a NaN one passed over (NaN only when both are).
inline double max_skip_nan(double a, double b) {
  if (std::isnan(a)) return b;
  return b > a ? b : a;
}

inline double reachability(double d, double core_a, double core_b) {
  return max_skip_nan(max_skip_nan(d, core_a), core_b);
}

// ---- phase 1: the s-th smallest distance to another point ----

// A k-d tree over the points without a NaN coordinate, split at the median of
// the widest axis down to leaves of kLeafSize points.
//
// Pruning never changes a value. A box's bound is the distance formula applied
// to the per-axis gaps between the query and the box, each gap rounded as the
// point's own difference would be; rounding is monotone, so the bound is at
// most the rounded distance of every point in the box. A box whose bound is
// not below the current s-th smallest distance cannot lower it.
class KdTree {
 public:
  KdTree(const std::vector<Point3>& points, std::vector<std::uint32_t> members)
      : points_(points), members_(std::move(members)) {
    if (members_.empty()) return;
    nodes_.push_back({{}, {}, 0, static_cast<std::uint32_t>(members_.size()), 0});
    std::vector<std::uint32_t> todo{0};
    while (!todo.empty()) {
      const std::uint32_t id = todo.back();
      todo.pop_back();
      const std::uint32_t begin = nodes_[id].begin;
      const std::uint32_t end = nodes_[id].end;
      Point3 lo = points_[members_[begin]];
      Point3 hi = lo;
      for (std::uint32_t k = begin + 1; k < end; ++k) {
        const Point3 p = points_[members_[k]];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
      nodes_[id].lo = lo;
      nodes_[id].hi = hi;
      if (end - begin <= kLeafSize) continue;
      int axis = 0;
      double widest = hi.x - lo.x;
      if (hi.y - lo.y > widest) {
        axis = 1;
        widest = hi.y - lo.y;
      }
      if (hi.z - lo.z > widest) axis = 2;
      const std::uint32_t mid = begin + (end - begin) / 2;
      std::nth_element(members_.begin() + begin, members_.begin() + mid, members_.begin() + end,
                       [&](std::uint32_t a, std::uint32_t b) {
                         return coordinate(points_[a], axis) < coordinate(points_[b], axis);
                       });
      const auto left = static_cast<std::uint32_t>(nodes_.size());
      nodes_.push_back({{}, {}, begin, mid, 0});
      nodes_.push_back({{}, {}, mid, end, 0});
      nodes_[id].left = left;
      todo.push_back(left);
      todo.push_back(left + 1);
    }
  }

  // The k-th smallest non-NaN distance (k >= 1) from point i to the other
  // members, or NaN when fewer than k are at a non-NaN distance. heap and
  // stack are scratch space. Returns the number of points visited in cost.
  double kth(std::uint32_t i, std::size_t k, std::vector<double>& heap,
             std::vector<std::uint32_t>& stack, std::uint64_t& cost) const {
    heap.clear();
    stack.clear();
    if (!nodes_.empty()) stack.push_back(0);
    const Point3 q = points_[i];
    while (!stack.empty()) {
      const Node& node = nodes_[stack.back()];
      stack.pop_back();
      if (heap.size() == k && bound(q, node) >= heap.front()) continue;
      if (node.left == 0) {
        cost += node.end - node.begin;
        for (std::uint32_t m = node.begin; m < node.end; ++m) {
          const std::uint32_t j = members_[m];
          if (j == i) continue;
          const double d = distance(q, points_[j]);
          if (std::isnan(d)) continue;
          if (heap.size() < k) {
            heap.push_back(d);
            std::push_heap(heap.begin(), heap.end());
          } else if (d < heap.front()) {
            std::pop_heap(heap.begin(), heap.end());
            heap.back() = d;
            std::push_heap(heap.begin(), heap.end());
          }
        }
        continue;
      }
      // The nearer child is searched first: it tightens the bound sooner.
      const std::uint32_t a = node.left;
      const std::uint32_t b = node.left + 1;
      const bool a_first = bound(q, nodes_[a]) <= bound(q, nodes_[b]);
      stack.push_back(a_first ? b : a);
      stack.push_back(a_first ? a : b);
    }
    return heap.size() == k ? heap.front() : kNaN;
  }

 private:
  static constexpr std::uint32_t kLeafSize = 16;

  struct Node {
    Point3 lo, hi;  // the box of the node's points
    std::uint32_t begin, end;
    std::uint32_t left;  // children left and left + 1; 0 for a leaf
  };

  static double coordinate(Point3 p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

  static double gap(double q, double lo, double hi) {
    if (q < lo) return lo - q;
    if (q > hi) return q - hi;
    return 0.0;
  }

  static double bound(Point3 q, const Node& node) {
    const double gx = gap(q.x, node.lo.x, node.hi.x);
    const double gy = gap(q.y, node.lo.y, node.hi.y);
    const double gz = gap(q.z, node.lo.z, node.hi.z);
    return std::sqrt((gx * gx + gy * gy) + gz * gz);
  }

  const std::vector<Point3>& points_;
  std::vector<std::uint32_t> members_;
  std::vector<Node> nodes_;
};

// Beyond this many neighbours a heap costs more than selecting in a full row.
constexpr std::size_t kHeapLimit = 256;

// ---- phases 4 to 7 ----

// The single-linkage hierarchy: nodes 0 to n-1 are the points, node n + k the
// k-th join.
struct Hierarchy {
  std::size_t points = 0;
  std::vector<std::uint32_t> left, right, size;
  std::vector<double> distance;
  std::uint32_t root = 0;

  [[nodiscard]] bool is_point(std::uint32_t node) const { return node < points; }
  [[nodiscard]] std::uint32_t size_of(std::uint32_t node) const {
    return is_point(node) ? 1 : size[node - points];
  }
  std::uint32_t join(std::uint32_t a, std::uint32_t b, double d) {
    left.push_back(a);
    right.push_back(b);
    size.push_back(size_of(a) + size_of(b));
    distance.push_back(d);
    return static_cast<std::uint32_t>(points + left.size() - 1);
  }
};

Hierarchy single_linkage(const std::vector<Point3>& points, const std::vector<TreeEdge>& tree) {
  const std::size_t n = points.size();
  Hierarchy h;
  h.points = n;
  // Ascending weight, equal weights in the order Prim added them (a sort on
  // (weight, position) rather than a stable sort: no temporary buffer).
  std::vector<std::uint32_t> order(tree.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return tree[a].weight < tree[b].weight || (tree[a].weight == tree[b].weight && a < b);
  });
  std::vector<std::uint32_t> parent;
  union_find::reset(parent, n);
  std::vector<std::uint32_t> rank(n, 0);
  std::vector<std::uint32_t> node(parent);
  const auto unite = [&](std::uint32_t ra, std::uint32_t rb, std::uint32_t joined) {
    if (rank[ra] < rank[rb]) {
      parent[ra] = rb;
      node[rb] = joined;
    } else {
      parent[rb] = ra;
      if (rank[ra] == rank[rb]) ++rank[ra];
      node[ra] = joined;
    }
  };
  for (const std::uint32_t k : order) {
    const TreeEdge& e = tree[k];
    const std::uint32_t ra = union_find::find_root(parent, e.tree_point);
    const std::uint32_t rb = union_find::find_root(parent, e.added);
    unite(ra, rb, h.join(node[ra], node[rb], e.weight));
  }
  // Separate trees (points no finite key reached) join last, at an infinite
  // distance, in the order of their lowest point.
  std::vector<char> seen(n, 0);
  bool first = true;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (has_nan(points[i])) continue;
    const std::uint32_t r = union_find::find_root(parent, i);
    if (seen[r]) continue;
    seen[r] = 1;
    h.root = first ? node[r] : h.join(h.root, node[r], kInf);
    first = false;
  }
  return h;
}

}  // namespace

namespace {

// Phases 5 to 7 on a hierarchy of at least two points: per point the kept
// cluster it belongs to, or -1.
std::vector<std::int64_t> select_clusters(const Hierarchy& h, std::uint64_t min_cluster_size,
                                          const std::vector<Point3>& points) {
  const std::size_t n = h.points;
  const std::uint64_t least = std::max<std::uint64_t>(min_cluster_size, 1);
  // Cluster 0 is the whole set, born at lambda 0; a child always has a larger
  // number than its parent.
  std::vector<std::int64_t> parent{-1};
  std::vector<double> birth{0.0};
  std::vector<double> stability{0.0};
  std::vector<std::int64_t> left_from(n, -1);  // the cluster each point falls out of

  // A point or child cluster leaving at lambda adds (lambda - birth) per point;
  // leaving at the birth lambda adds nothing (also when both are infinite).
  const auto add = [&](std::int64_t c, double lambda, double count) {
    if (lambda != birth[c]) stability[c] += (lambda - birth[c]) * count;
  };
  std::vector<std::uint32_t> below;
  const auto fall_out = [&](std::uint32_t node, std::int64_t c, double lambda) {
    below.assign(1, node);
    while (!below.empty()) {
      const std::uint32_t m = below.back();
      below.pop_back();
      if (h.is_point(m)) {
        left_from[m] = c;
        add(c, lambda, 1.0);
      } else {
        below.push_back(h.left[m - n]);
        below.push_back(h.right[m - n]);
      }
    }
  };

  std::vector<std::pair<std::uint32_t, std::int64_t>> todo{{h.root, 0}};
  while (!todo.empty()) {
    const auto [node, c] = todo.back();
    todo.pop_back();
    if (h.is_point(node)) {  // a cluster of one point (min_cluster_size 0 or 1)
      left_from[node] = c;
      continue;
    }
    const double d = h.distance[node - n];
    const double lambda = d > 0.0 ? 1.0 / d : kInf;
    const std::uint32_t a = h.left[node - n];
    const std::uint32_t b = h.right[node - n];
    const bool a_big = h.size_of(a) >= least;
    const bool b_big = h.size_of(b) >= least;
    if (a_big && b_big) {
      for (const std::uint32_t child : {a, b}) {
        add(c, lambda, static_cast<double>(h.size_of(child)));
        parent.push_back(c);
        birth.push_back(lambda);
        stability.push_back(0.0);
        todo.push_back({child, static_cast<std::int64_t>(parent.size() - 1)});
      }
    } else {
      if (!a_big) fall_out(a, c, lambda);
      if (!b_big) fall_out(b, c, lambda);
      if (a_big) todo.push_back({a, c});
      if (b_big) todo.push_back({b, c});
    }
  }

  // Excess of mass, children before parents; the whole set is never kept.
  const std::size_t clusters = parent.size();
  std::vector<char> kept(clusters, 0);
  std::vector<double> children_sum(clusters, 0.0);
  for (std::size_t c = clusters - 1; c >= 1; --c) {
    double value = stability[c];
    if (children_sum[c] > stability[c]) {
      value = children_sum[c];
    } else {
      kept[c] = 1;
    }
    children_sum[static_cast<std::size_t>(parent[c])] += value;
  }
  // A kept cluster stands for its whole subtree: owner[c] is the kept cluster
  // at or above c.
  std::vector<std::int64_t> owner(clusters, -1);
  for (std::size_t c = 1; c < clusters; ++c) {
    const std::int64_t above = owner[static_cast<std::size_t>(parent[c])];
    owner[c] = above >= 0 ? above : (kept[c] ? static_cast<std::int64_t>(c) : -1);
  }
  std::vector<std::int64_t> group(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    if (left_from[i] >= 0 && !has_nan(points[i])) {
      group[i] = owner[static_cast<std::size_t>(left_from[i])];
    }
  }
  return group;
}

}  // namespace

std::vector<double> core_distances(const std::vector<Point3>& points, std::size_t s) {
  const std::size_t n = points.size();
  std::vector<double> core(n, 0.0);
  if (s == 0) return core;
  std::vector<std::uint32_t> members;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!has_nan(points[i])) members.push_back(i);
  }
  CancelPoll poll;
  std::vector<double> row;
  if (s > kHeapLimit) {
    for (std::uint32_t i = 0; i < n; ++i) {
      core[i] = kNaN;
      if (has_nan(points[i])) continue;
      row.clear();
      for (const std::uint32_t j : members) {
        if (j == i) continue;
        const double d = distance(points[i], points[j]);
        if (!std::isnan(d)) row.push_back(d);
      }
      poll.tick(members.size());
      if (row.size() < s) continue;
      std::nth_element(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(s - 1), row.end());
      core[i] = row[s - 1];
    }
    return core;
  }
  const KdTree tree(points, std::move(members));
  std::vector<std::uint32_t> stack;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (has_nan(points[i])) {
      core[i] = kNaN;
      continue;
    }
    std::uint64_t cost = 0;
    core[i] = tree.kth(i, s, row, stack, cost);
    poll.tick(cost);
  }
  return core;
}

std::vector<TreeEdge> spanning_tree(const std::vector<Point3>& points,
                                    const std::vector<double>& core) {
  const std::size_t n = points.size();
  std::vector<std::uint32_t> usable;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!has_nan(points[i])) usable.push_back(i);
  }
  if (usable.size() < 2) return {};

  // The points outside the tree, compacted: a chosen point's slot takes the
  // last one. key is the smallest reachability to the tree so far, from is
  // the tree point of lowest index at that key.
  struct Outside {
    std::vector<std::uint32_t> index;
    std::vector<double> x, y, z, core, key;
    std::vector<std::uint32_t> from;
  } out;
  const std::uint32_t start = usable[0];
  const Point3 s = points[start];
  for (std::size_t r = 1; r < usable.size(); ++r) {
    const std::uint32_t j = usable[r];
    const Point3 p = points[j];
    out.index.push_back(j);
    out.x.push_back(p.x);
    out.y.push_back(p.y);
    out.z.push_back(p.z);
    out.core.push_back(core[j]);
    out.key.push_back(reachability(distance(s, p), core[start], core[j]));
    out.from.push_back(start);
  }

  // The smallest key below the largest finite double, ties to the lowest
  // point index (the order of the slots is not the order of the points).
  const auto better = [](double key, std::uint32_t index, double best, std::uint32_t best_index) {
    return key < kLargest && (key < best || (key == best && index < best_index));
  };
  std::size_t size = out.index.size();
  std::size_t pick = size;
  double best = kLargest;
  for (std::size_t r = 0; r < size; ++r) {
    if (better(out.key[r], out.index[r], best, pick < size ? out.index[pick] : 0)) {
      best = out.key[r];
      pick = r;
    }
  }

  std::vector<TreeEdge> edges;
  edges.reserve(size);
  CancelPoll poll;
  while (pick < size) {
    const std::uint32_t added = out.index[pick];
    edges.push_back({out.from[pick], added, out.key[pick]});
    const Point3 a{out.x[pick], out.y[pick], out.z[pick]};
    const double core_a = out.core[pick];
    --size;
    out.index[pick] = out.index[size];
    out.x[pick] = out.x[size];
    out.y[pick] = out.y[size];
    out.z[pick] = out.z[size];
    out.core[pick] = out.core[size];
    out.key[pick] = out.key[size];
    out.from[pick] = out.from[size];

    pick = size;
    best = kLargest;
    std::uint32_t best_index = 0;
    for (std::size_t r = 0; r < size; ++r) {
      const double m =
          reachability(distance(a, Point3{out.x[r], out.y[r], out.z[r]}), core_a, out.core[r]);
      double& key = out.key[r];
      if (m < key || (std::isnan(key) && !std::isnan(m))) {
        key = m;
        out.from[r] = added;
      } else if (m == key && added < out.from[r]) {
        out.from[r] = added;
      }
      if (better(key, out.index[r], best, best_index)) {
        best = key;
        best_index = out.index[r];
        pick = r;
      }
    }
    poll.tick(size + 1);
  }
  return edges;
}

std::vector<std::int32_t> labels(const std::vector<Point3>& points, std::uint64_t min_cluster_size,
                                 std::uint64_t min_samples) {
  const std::size_t n = points.size();
  if (n == 0) return {};
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw OverflowError("HDBSCAN takes at most 2147483647 points");
  }
  const std::size_t s = static_cast<std::size_t>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(min_samples, 1), n - 1));
  const std::size_t usable = static_cast<std::size_t>(
      std::count_if(points.begin(), points.end(), [](Point3 p) { return !has_nan(p); }));

  std::vector<std::int64_t> group(n, -1);
  if (usable == 1) {
    // A lone point is a group of one, kept when a group of one is a cluster.
    for (std::size_t i = 0; i < n; ++i) {
      if (!has_nan(points[i])) group[i] = 0;
    }
  } else if (usable > 1) {
    const std::vector<double> core = core_distances(points, s);
    const Hierarchy h = single_linkage(points, spanning_tree(points, core));
    group = select_clusters(h, min_cluster_size, points);
  }

  // Group sizes, then labels in the order of each group's lowest point. Groups
  // are cluster numbers, up to 2n - 2 with clusters of one point.
  const std::int64_t groups = 1 + *std::max_element(group.begin(), group.end());
  std::vector<std::uint64_t> size(static_cast<std::size_t>(groups), 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (group[i] >= 0) ++size[static_cast<std::size_t>(group[i])];
  }
  std::vector<std::int32_t> label_of(static_cast<std::size_t>(groups), -1);
  std::vector<std::int32_t> out(n, -1);
  std::int32_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (group[i] < 0) continue;
    const auto g = static_cast<std::size_t>(group[i]);
    if (size[g] < min_cluster_size) continue;
    if (label_of[g] < 0) label_of[g] = next++;
    out[i] = label_of[g];
  }
  return out;
}

}  // namespace quorvelid::Cluster::hdbscan
