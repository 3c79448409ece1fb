#include "boolean/weld.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/worker_pool.h"
#include "boolean/polygon.h"

namespace quorvelid::Boolean {

namespace {

using Key = std::array<std::int64_t, 3>;

struct KeyHash {
  std::size_t operator()(const Key& k) const noexcept {
    std::uint64_t h = mix64(static_cast<std::uint64_t>(k[0]));
    h = mix64(h ^ static_cast<std::uint64_t>(k[1]));
    return mix64(h ^ static_cast<std::uint64_t>(k[2]));
  }
};

// Compares the three coordinates inline (the default compares the bytes
// through a library call).
struct KeyEqual {
  bool operator()(const Key& a, const Key& b) const noexcept {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  }
};

struct PairHash {
  std::size_t operator()(std::uint64_t k) const noexcept { return mix64(k); }
};

Key key_of(Point3 p) noexcept { return {merge_key(p.x), merge_key(p.y), merge_key(p.z)}; }

std::uint64_t edge_key(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t lo = std::min(a, b);
  const std::uint64_t hi = std::max(a, b);
  return (lo << 32) | hi;
}

// Distance within which a welded vertex counts as lying on an edge: one key
// step. Cuts by nearly parallel planes (the fan of many faces meeting at a
// pole) put genuine vertices a few key steps apart along an edge; a wider
// tolerance would thread them into edges they do not lie on.
constexpr double kOnEdge = 1e-6;

// Distance below which two welded vertices are one, also one key step: copies
// of one crossing computed along different cuts may fall on either side of a
// key boundary, and a vertex closer than this to an edge's end is that end
// (inserting it would walk a loop of vertices all within the tolerance of one
// another).
constexpr double kMerge = 1e-6;

// T-junction and spike passes: each pass settles the vertices the previous one
// inserted; a handful always suffice in practice, the bound keeps it linear.
constexpr int kMaxPasses = 4;

// Merge passes over crowded edges: each pass merges disjoint pairs, so a stack
// of k folded tips needs about log2(k) passes; the bound keeps it linear.
constexpr int kMaxFoldPasses = 8;

struct Uses {
  std::uint32_t count = 0;
  std::int32_t balance = 0;  // +1 per walk from the lower row, -1 per walk from the higher
};

std::uint32_t find_root(std::vector<std::uint32_t>& parent, std::uint32_t x) {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

// Joins the groups of a and b: the root of smaller rank becomes the other's
// parent, so whatever the order of the joins each root is the smallest rank of
// its group.
template <class Rank>
void unite(std::vector<std::uint32_t>& parent, std::uint32_t a, std::uint32_t b, Rank&& rank) {
  const std::uint32_t ra = find_root(parent, a);
  const std::uint32_t rb = find_root(parent, b);
  if (ra == rb) return;
  if (rank(ra) < rank(rb)) {
    parent[rb] = ra;
  } else {
    parent[ra] = rb;
  }
}

// Runs body(begin, end) over [0, n) in pieces of `grain` on the worker pool.
// The calling thread polls the cancellation hook between batches of pieces;
// workers only read the flag it raises and stop early. The pieces depend on n
// and grain alone. A single piece runs on the calling thread: handing it to
// the pool would only add the wait for a worker.
template <class Body>
void parallel_pieces(std::size_t n, std::size_t grain, Body&& body) {
  constexpr std::size_t kBatchPieces = 64;
  const std::size_t pieces = (n + grain - 1) / grain;
  if (pieces == 1) {
    check_cancel();
    body(0, n);
    check_cancel();
    return;
  }
  for (std::size_t start = 0; start < pieces; start += kBatchPieces) {
    check_cancel();
    const std::size_t count = std::min(kBatchPieces, pieces - start);
    WorkerPool::parallel_for(count, 1, [&](std::size_t b, std::size_t e) {
      for (std::size_t piece = start + b; piece != start + e; ++piece) {
        if (cancel_requested()) return;
        body(piece * grain, std::min(n, (piece + 1) * grain));
      }
    });
  }
  check_cancel();
}

// Keys are sharded by the high bits of their hash, so each shard's map can be
// built on its own thread; the number of shards is fixed.
constexpr int kShardBits = 6;
constexpr std::size_t kShards = std::size_t{1} << kShardBits;

std::size_t shard_of(std::size_t hash) noexcept { return hash >> (64 - kShardBits); }

// The rows grouped by shard, each shard's rows in increasing order, at
// [start[s], start[s + 1]) of the result. Rows where `take` is false are left
// out.
template <class Take>
std::vector<std::uint32_t> rows_by_shard(const std::vector<std::size_t>& hashes, Take&& take,
                                         std::vector<std::uint32_t>& start) {
  start.assign(kShards + 1, 0);
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    if (take(i)) ++start[shard_of(hashes[i]) + 1];
  }
  for (std::size_t s = 0; s < kShards; ++s) start[s + 1] += start[s];
  std::vector<std::uint32_t> rows(start[kShards]);
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    if (take(i)) rows[fill[shard_of(hashes[i])]++] = static_cast<std::uint32_t>(i);
  }
  return rows;
}

// The undirected edges of a set of rings, numbered, with their walks: per
// lower end, the higher ends sorted. Read by row rather than through a hash,
// so building it and looking an edge up touch a few adjacent entries; a hub
// vertex costs a sort of its own edges and a binary search per look-up.
class EdgeIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // Built on the worker pool: the half-edges counted and filled in per lower
  // end with atomic adds, each run then sorted, which leaves no trace of the
  // order they came in (equal entries are alike).
  EdgeIndex(const std::vector<std::vector<std::uint32_t>>& faces, std::size_t vertex_count,
            CancelPoll& poll)
      : start_(vertex_count + 1, 0) {
    constexpr std::size_t kFaceGrain = 2048;
    constexpr std::size_t kVertexGrain = 4096;
    auto for_each_half_edge = [&](auto&& visit) {
      parallel_pieces(faces.size(), kFaceGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f != end; ++f) {
          const auto& face = faces[f];
          for (std::size_t i = 0; i < face.size(); ++i) {
            visit(face[i], face[i + 1 == face.size() ? 0 : i + 1]);
          }
        }
      });
    };
    for_each_half_edge([&](std::uint32_t a, std::uint32_t b) {
      std::atomic_ref<std::uint32_t>(start_[std::min(a, b) + 1])
          .fetch_add(1, std::memory_order_relaxed);
    });
    poll.tick(vertex_count);
    for (std::size_t v = 0; v < vertex_count; ++v) start_[v + 1] += start_[v];
    // Per half-edge its higher end and, in the low bit, whether it is walked
    // from the higher end.
    std::vector<std::uint64_t> walks(start_[vertex_count]);
    {
      std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
      for_each_half_edge([&](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t at = std::atomic_ref<std::uint32_t>(fill[std::min(a, b)])
                                     .fetch_add(1, std::memory_order_relaxed);
        walks[at] = (static_cast<std::uint64_t>(std::max(a, b)) << 1) | (a > b ? 1 : 0);
      });
    }
    // Each run sorted and its edges counted, then one entry per edge with its
    // walks.
    std::vector<std::uint32_t> edge_start(vertex_count + 1, 0);
    parallel_pieces(vertex_count, kVertexGrain, [&](std::size_t begin, std::size_t end) {
      for (std::size_t v = begin; v != end; ++v) {
        std::uint64_t* run = walks.data() + start_[v];
        const std::uint32_t length = start_[v + 1] - start_[v];
        sort_run(run, run + length);
        std::uint32_t edges = 0;
        for (std::uint32_t k = 0; k < length; ++k) {
          edges += k == 0 || run[k] >> 1 != run[k - 1] >> 1 ? 1 : 0;
        }
        edge_start[v + 1] = edges;
      }
    });
    poll.tick(vertex_count);
    for (std::size_t v = 0; v < vertex_count; ++v) edge_start[v + 1] += edge_start[v];
    high_.resize(edge_start[vertex_count]);
    uses_.resize(edge_start[vertex_count]);
    parallel_pieces(vertex_count, kVertexGrain, [&](std::size_t begin, std::size_t end) {
      for (std::size_t v = begin; v != end; ++v) {
        std::uint32_t write = edge_start[v];
        const std::uint32_t stop = start_[v + 1];
        for (std::uint32_t k = start_[v]; k < stop;) {
          const std::uint64_t hi = walks[k] >> 1;
          Uses u;
          for (; k < stop && walks[k] >> 1 == hi; ++k) {
            ++u.count;
            u.balance += (walks[k] & 1) != 0 ? -1 : 1;
          }
          high_[write] = static_cast<std::uint32_t>(hi);
          uses_[write] = u;
          ++write;
        }
      }
    });
    start_ = std::move(edge_start);
  }

  [[nodiscard]] std::size_t size() const noexcept { return high_.size(); }

  // The number of the edge between a and b, or kNone when no ring walks it.
  [[nodiscard]] std::uint32_t find(std::uint32_t a, std::uint32_t b) const noexcept {
    const std::uint32_t lo = std::min(a, b);
    const std::uint32_t hi = std::max(a, b);
    if (lo + 1 >= start_.size()) return kNone;
    const auto begin = high_.begin() + start_[lo];
    const auto end = high_.begin() + start_[lo + 1];
    const auto it = std::lower_bound(begin, end, hi);
    if (it == end || *it != hi) return kNone;
    return static_cast<std::uint32_t>(it - high_.begin());
  }

  // The walks of an edge some ring walks.
  [[nodiscard]] const Uses& at(std::uint32_t a, std::uint32_t b) const { return uses_[find(a, b)]; }
  [[nodiscard]] Uses& at(std::uint32_t a, std::uint32_t b) { return uses_[find(a, b)]; }

 private:
  // Runs are a vertex's edges, a handful but for hubs: insertion sort below
  // a few dozen entries.
  static void sort_run(std::uint64_t* begin, std::uint64_t* end) {
    if (end - begin > 32) {
      std::sort(begin, end);
      return;
    }
    for (std::uint64_t* i = begin + (begin != end ? 1 : 0); i < end; ++i) {
      const std::uint64_t x = *i;
      std::uint64_t* j = i;
      for (; j != begin && *(j - 1) > x; --j) *j = *(j - 1);
      *j = x;
    }
  }

  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> high_;
  std::vector<Uses> uses_;
};

using UseMap = EdgeIndex;

UseMap count_uses(const std::vector<std::vector<std::uint32_t>>& faces, std::size_t vertex_count,
                  CancelPoll& poll) {
  return EdgeIndex(faces, vertex_count, poll);
}

// A half-edge not walked exactly once each way: its ends, its face and its
// position in that face.
struct OpenHalfEdge {
  std::uint32_t a;
  std::uint32_t b;
  std::uint32_t face;
  std::uint32_t at;
};

// The walks of the rings across the T-junction passes. A full count (an
// EdgeIndex, the base) is taken once; afterwards only the edges whose walks
// may differ from the base are counted again: the edges that were open at a
// count (their status is reported again) and every edge a ring gained or lost
// since the base (touched by whoever changed the ring). Every other edge has
// the walks it had at the base, where it was matched, so it still is. The
// changed edges are counted by one scan of the rings that reads a small set;
// once that set is no longer small against the rings, the full count is taken
// again.
class WalkTracker {
 public:
  // Faces per task of a scan on the worker pool.
  static constexpr std::size_t kFaceGrain = 2048;

  // The open half-edges, in face order.
  std::vector<OpenHalfEdge> open(const std::vector<std::vector<std::uint32_t>>& faces,
                                 std::size_t vertex_count, CancelPoll& poll) {
    std::vector<OpenHalfEdge> out;
    if (!base_ || 4 * dirty_.size() > half_edges_) {
      base_.emplace(faces, vertex_count, poll);
      dirty_.clear();
      const EdgeIndex& base = *base_;
      const auto pieces =
          scan<OpenHalfEdge>(faces, [&](std::vector<OpenHalfEdge>& piece, const OpenHalfEdge& h) {
            const Uses& u = base.at(h.a, h.b);
            if (u.count != 2 || u.balance != 0) piece.push_back(h);
          });
      half_edges_ = 0;
      for (const auto& face : faces) half_edges_ += face.size();
      for (const auto& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
      dirty_.reserve(out.size());
    } else {
      build_filter();
      // The half-edges of changed edges with their slots, per piece of faces
      // on the worker pool; then per changed edge its walks now.
      using Changed = std::pair<OpenHalfEdge, std::uint32_t>;
      const auto changed =
          scan<Changed>(faces, [&](std::vector<Changed>& piece, const OpenHalfEdge& h) {
            const std::uint32_t slot = dirty_slot(h.a, h.b);
            if (slot != kClean) piece.emplace_back(h, slot);
          });
      half_edges_ = 0;
      for (const auto& face : faces) half_edges_ += face.size();
      std::vector<Uses> uses(dirty_.size());
      for (const auto& piece : changed) {
        poll.tick(piece.size());
        for (const auto& [h, slot] : piece) {
          ++uses[slot].count;
          uses[slot].balance += h.a < h.b ? 1 : -1;
        }
      }
      for (const auto& piece : changed) {
        for (const auto& [h, slot] : piece) {
          const Uses& u = uses[slot];
          if (u.count != 2 || u.balance != 0) out.push_back(h);
        }
      }
    }
    for (const OpenHalfEdge& h : out) touch(h.a, h.b);
    return out;
  }

  // Marks the edge between a and b as changed since the base.
  void touch(std::uint32_t a, std::uint32_t b) {
    if (!base_) return;
    dirty_.try_emplace(edge_key(a, b), static_cast<std::uint32_t>(dirty_.size()));
    filter_stale_ = true;
  }

  void touch_ring(const std::vector<std::uint32_t>& ring) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      touch(ring[i], ring[i + 1 == ring.size() ? 0 : i + 1]);
    }
  }

  // A number per undirected edge the rings walk, for rings changed since the
  // last open() only as touched: base numbers for unchanged edges, numbers past
  // them for changed ones. Empty when an edge is missing (rings changed
  // without being touched), or when no count was taken.
  [[nodiscard]] std::vector<std::uint32_t> edge_numbers(
      const std::vector<std::vector<std::uint32_t>>& faces, std::uint32_t& edge_count,
      CancelPoll& poll) {
    std::vector<std::uint32_t> numbers;
    if (!base_) return numbers;
    build_filter();
    std::vector<std::size_t> face_start(faces.size() + 1, 0);
    for (std::size_t f = 0; f < faces.size(); ++f) {
      face_start[f + 1] = face_start[f] + faces[f].size();
    }
    numbers.resize(face_start[faces.size()]);
    const auto base_count = static_cast<std::uint32_t>(base_->size());
    std::vector<std::uint8_t> missing((faces.size() + kFaceGrain - 1) / kFaceGrain, 0);
    parallel_pieces(faces.size(), kFaceGrain, [&](std::size_t begin, std::size_t end) {
      for (std::size_t f = begin; f != end; ++f) {
        const auto& face = faces[f];
        std::uint32_t* number = numbers.data() + face_start[f];
        for (std::size_t i = 0; i < face.size(); ++i) {
          const std::uint32_t a = face[i];
          const std::uint32_t b = face[i + 1 == face.size() ? 0 : i + 1];
          const std::uint32_t slot = dirty_slot(a, b);
          number[i] = slot != kClean ? base_count + slot : base_->find(a, b);
          if (number[i] == EdgeIndex::kNone) missing[begin / kFaceGrain] = 1;
        }
      }
    });
    poll.tick(missing.size());
    for (std::uint8_t m : missing) {
      if (m != 0) return {};
    }
    edge_count = base_count + static_cast<std::uint32_t>(dirty_.size());
    return numbers;
  }

 private:
  static constexpr std::uint32_t kClean = UINT32_MAX;

  // Per piece of faces, on the worker pool, the entries `pick` appends for
  // each half-edge; the pieces in face order.
  template <class Entry, class Pick>
  static std::vector<std::vector<Entry>> scan(const std::vector<std::vector<std::uint32_t>>& faces,
                                              Pick&& pick) {
    std::vector<std::vector<Entry>> pieces((faces.size() + kFaceGrain - 1) / kFaceGrain);
    parallel_pieces(faces.size(), kFaceGrain, [&](std::size_t begin, std::size_t end) {
      auto& piece = pieces[begin / kFaceGrain];
      for (auto f = static_cast<std::uint32_t>(begin); f != end; ++f) {
        const auto& face = faces[f];
        for (std::uint32_t i = 0; i < face.size(); ++i) {
          pick(piece, OpenHalfEdge{face[i], face[i + 1 == face.size() ? 0 : i + 1], f, i});
        }
      }
    });
    return pieces;
  }

  // One bit per hash of a changed edge, about 16 bits an edge: most
  // half-edges are unchanged, and the bit says so without reading the map.
  void build_filter() {
    if (!filter_stale_) return;
    filter_stale_ = false;
    bits_ = 64;
    while (bits_ < 16 * dirty_.size()) bits_ *= 2;
    filter_.assign(bits_ / 64, 0);
    for (const auto& entry : dirty_) {
      const std::size_t bit = PairHash{}(entry.first) & (bits_ - 1);
      filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
  }

  [[nodiscard]] std::uint32_t dirty_slot(std::uint32_t a, std::uint32_t b) const {
    const std::uint64_t key = edge_key(a, b);
    const std::size_t h = PairHash{}(key);
    const std::size_t bit = h & (bits_ - 1);
    if ((filter_[bit / 64] >> (bit % 64) & 1) == 0) return kClean;
    const auto it = dirty_.find(key, h);
    return it == dirty_.end() ? kClean : it->second;
  }

  std::optional<EdgeIndex> base_;
  tsl::robin_map<std::uint64_t, std::uint32_t, PairHash> dirty_;  // edge -> slot
  std::vector<std::uint64_t> filter_;
  std::size_t bits_ = 64;
  bool filter_stale_ = true;
  std::size_t half_edges_ = 0;  // at the last count
};

// The candidates of one T-junction pass in a tree of boxes: each node halves
// its rows at the median of its box's longest axis, down to kLeafRows rows. An
// edge descends only into the boxes its segment, widened by the tolerance,
// passes through, so a long edge beside a dense cut (a slab face carrying the
// thousands of points of its cut with a fine cylinder) reads the points near
// it rather than every point its coordinate range spans on some axis.
struct CandidateTree {
  struct Node {
    Point3 lo;
    Point3 hi;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint32_t left = 0;  // the children are left and left + 1; 0 for a leaf
  };
  std::vector<std::uint32_t> rows;
  std::vector<Node> nodes;
};

constexpr std::uint32_t kLeafRows = 8;

double coordinate(Point3 p, int axis) noexcept { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

// NaN sorts last so the split order stays a strict weak order; such a point
// never lies on an edge (its parameter along the edge is NaN).
double split_coordinate(Point3 p, int axis) noexcept {
  const double c = coordinate(p, axis);
  return std::isnan(c) ? HUGE_VAL : c;
}

// Sets the box of a node over its rows and, unless it is a leaf, halves its
// rows at the median of the box's longest axis; returns the middle row, or the
// node's end for a leaf. Touches only the node's own rows.
std::uint32_t settle_node(const std::vector<Point3>& positions, std::vector<std::uint32_t>& r,
                          CandidateTree::Node& node) {
  const std::uint32_t begin = node.begin;
  const std::uint32_t end = node.end;
  // NaN coordinates are left out of the box: a comparison with NaN is
  // false.
  Point3 lo{HUGE_VAL, HUGE_VAL, HUGE_VAL};
  Point3 hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (std::uint32_t i = begin; i < end; ++i) {
    const Point3 p = positions[r[i]];
    if (p.x < lo.x) lo.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
  }
  node.lo = lo;
  node.hi = hi;
  if (end - begin <= kLeafRows) return end;
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (coordinate(hi, a) - coordinate(lo, a) > coordinate(hi, axis) - coordinate(lo, axis)) {
      axis = a;
    }
  }
  const std::uint32_t mid = begin + (end - begin) / 2;
  std::nth_element(r.begin() + begin, r.begin() + mid, r.begin() + end,
                   [&](std::uint32_t a, std::uint32_t b) {
                     const double ca = split_coordinate(positions[a], axis);
                     const double cb = split_coordinate(positions[b], axis);
                     return ca < cb || (ca == cb && a < b);
                   });
  return mid;
}

// Splits the nodes down from `root`, appending the children to `nodes`.
void settle_subtree(const std::vector<Point3>& positions, std::vector<std::uint32_t>& r,
                    std::vector<CandidateTree::Node>& nodes, std::uint32_t root) {
  std::vector<std::uint32_t> pending{root};
  while (!pending.empty()) {
    const std::uint32_t n = pending.back();
    pending.pop_back();
    const std::uint32_t mid = settle_node(positions, r, nodes[n]);
    if (mid == nodes[n].end) continue;
    const auto left = static_cast<std::uint32_t>(nodes.size());
    const std::uint32_t begin = nodes[n].begin;
    const std::uint32_t end = nodes[n].end;
    nodes[n].left = left;
    nodes.push_back({{}, {}, begin, mid, 0});
    nodes.push_back({{}, {}, mid, end, 0});
    pending.push_back(left);
    pending.push_back(left + 1);
  }
}

// The top levels are split on this thread, down to kTreeTasks subtrees or
// fewer, which are then split on the worker pool, each into nodes of its own
// appended in order of the subtrees. Each node's rows and split depend only on
// the nodes above it, so the tree is the same whatever the number of threads.
constexpr std::size_t kTreeTasks = 64;

CandidateTree candidate_tree(const std::vector<Point3>& positions, std::vector<std::uint32_t> rows,
                             CancelPoll& poll) {
  CandidateTree tree;
  tree.rows = std::move(rows);
  std::vector<std::uint32_t>& r = tree.rows;
  tree.nodes.push_back({{}, {}, 0, static_cast<std::uint32_t>(r.size()), 0});
  // Breadth first, a level at a time.
  std::vector<std::uint32_t> level{0};
  std::vector<std::uint32_t> next;
  while (!level.empty() && 2 * level.size() <= kTreeTasks) {
    next.clear();
    for (std::uint32_t n : level) {
      poll.tick(tree.nodes[n].end - tree.nodes[n].begin);
      const std::uint32_t mid = settle_node(positions, r, tree.nodes[n]);
      if (mid == tree.nodes[n].end) continue;
      const auto left = static_cast<std::uint32_t>(tree.nodes.size());
      const std::uint32_t begin = tree.nodes[n].begin;
      const std::uint32_t end = tree.nodes[n].end;
      tree.nodes[n].left = left;
      tree.nodes.push_back({{}, {}, begin, mid, 0});
      tree.nodes.push_back({{}, {}, mid, end, 0});
      next.push_back(left);
      next.push_back(left + 1);
    }
    level.swap(next);
  }
  // Each subtree numbered from 0 (its root) on its own.
  std::vector<std::vector<CandidateTree::Node>> subtrees(level.size());
  parallel_pieces(level.size(), 1, [&](std::size_t k, std::size_t) {
    subtrees[k].push_back(tree.nodes[level[k]]);
    settle_subtree(positions, r, subtrees[k], 0);
  });
  for (std::size_t k = 0; k < level.size(); ++k) {
    const auto& sub = subtrees[k];
    // Node j > 0 of the subtree goes to base + j - 1.
    const auto base = static_cast<std::uint32_t>(tree.nodes.size());
    auto global = [&](std::uint32_t j) { return j == 0 ? level[k] : base + j - 1; };
    for (std::uint32_t j = 0; j < sub.size(); ++j) {
      CandidateTree::Node node = sub[j];
      if (node.left != 0) node.left = global(node.left);
      if (j == 0) {
        tree.nodes[level[k]] = node;
      } else {
        tree.nodes.push_back(node);
      }
    }
  }
  return tree;
}

// Whether the segment from `a` along `e` (parameters 0 to 1) meets the box
// widened by `pad` on every side.
bool segment_meets_box(Point3 a, Point3 e, Point3 lo, Point3 hi, double pad) noexcept {
  double t0 = 0.0;
  double t1 = 1.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double o = coordinate(a, axis);
    const double d = coordinate(e, axis);
    const double l = coordinate(lo, axis) - pad;
    const double h = coordinate(hi, axis) + pad;
    if (d == 0.0) {
      if (!(o >= l && o <= h)) return false;
      continue;
    }
    double ta = (l - o) / d;
    double tb = (h - o) / d;
    if (ta > tb) std::swap(ta, tb);
    // fmax and fmin without the library call: a NaN bound leaves t0 and t1
    // as they are.
    if (ta > t0) t0 = ta;
    if (tb < t1) t1 = tb;
    if (!(t0 <= t1)) return false;
  }
  return true;
}

// The vertices among the tree's rows that lie on the edge from a to b (within
// kOnEdge, clear of both ends within kMerge), appended to `found` in order
// along it; `on_edge` and `pending` are scratch. Reads only, so edges can be
// searched on several threads at once.
void vertices_on_edge(const std::vector<Point3>& positions, const CandidateTree& tree,
                      std::uint32_t a, std::uint32_t b, std::vector<std::uint32_t>& found,
                      std::vector<std::pair<double, std::uint32_t>>& on_edge,
                      std::vector<std::uint32_t>& pending) {
  const Point3 pa = positions[a];
  const Point3 pb = positions[b];
  const Point3 e = pb - pa;
  const double ee = dot(e, e);
  if (!(ee > 0.0)) return;
  // Twice the tolerance, plus the rounding of the clip at these
  // magnitudes: the box test only prunes, the test below decides.
  const double scale = std::fmax(std::fmax(std::fabs(pa.x), std::fabs(pa.y)),
                                 std::fmax(std::fmax(std::fabs(pa.z), std::fabs(pb.x)),
                                           std::fmax(std::fabs(pb.y), std::fabs(pb.z))));
  const double pad = 2.0 * kOnEdge + 1e-12 * scale;
  on_edge.clear();
  pending.assign(1, 0);
  while (!pending.empty()) {
    const CandidateTree::Node& node = tree.nodes[pending.back()];
    pending.pop_back();
    if (!segment_meets_box(pa, e, node.lo, node.hi, pad)) continue;
    if (node.left != 0) {
      pending.push_back(node.left);
      pending.push_back(node.left + 1);
      continue;
    }
    for (std::uint32_t k = node.begin; k < node.end; ++k) {
      const std::uint32_t c = tree.rows[k];
      if (c == a || c == b) continue;
      const Point3 pc = positions[c];
      const double t = dot(pc - pa, e) / ee;
      if (!(t > 0.0 && t < 1.0)) continue;
      const Point3 off = pc - (pa + e * t);
      if (dot(off, off) > kOnEdge * kOnEdge) continue;
      // Not at either end within the tolerance.
      const Point3 da = pc - pa;
      const Point3 db = pc - pb;
      if (dot(da, da) <= kMerge * kMerge || dot(db, db) <= kMerge * kMerge) continue;
      on_edge.emplace_back(t, c);
    }
  }
  // By parameter, then row: the order the tree was read in does not matter.
  std::sort(on_edge.begin(), on_edge.end());
  for (const auto& [t, c] : on_edge) {
    (void)t;
    found.push_back(c);
  }
}

// Unmatched edges per task of the T-junction search: a fixed number, so the
// lists gathered do not depend on the number of threads.
constexpr std::size_t kEdgesPerChunk = 64;

// Inserts into every edge not walked exactly once each way every vertex of
// such an edge that lies on it (within kOnEdge, clear of both ends), in order
// along it. True when a vertex was inserted; `grown_faces` gets the rows of the
// rings that changed, in order, and `open_count` the number of open
// half-edges. The edges are searched on the worker pool, the vertices found
// gathered in edge order, and the rings then grown on this thread; the edges
// the rings gained are touched in `walks`.
bool split_at_t_junctions(const std::vector<Point3>& positions,
                          std::vector<std::vector<std::uint32_t>>& faces, WalkTracker& walks,
                          std::vector<std::uint32_t>& grown_faces, std::size_t& open_count,
                          CancelPoll& poll) {
  grown_faces.clear();
  // The unmatched half-edges, in face order.
  const std::vector<OpenHalfEdge> open = walks.open(faces, positions.size(), poll);
  open_count = open.size();
  std::vector<std::uint32_t> candidates;
  candidates.reserve(2 * open.size());
  for (const OpenHalfEdge& h : open) {
    candidates.push_back(h.a);
    candidates.push_back(h.b);
  }
  if (candidates.empty()) return false;
  // Each vertex once, by row.
  {
    std::vector<std::uint8_t> seen(positions.size(), 0);
    for (std::uint32_t v : candidates) seen[v] = 1;
    candidates.clear();
    for (std::uint32_t v = 0; v < seen.size(); ++v) {
      if (seen[v] != 0) candidates.push_back(v);
    }
  }
  const CandidateTree tree = candidate_tree(positions, std::move(candidates), poll);

  // Per chunk of open edges the vertices found, and per edge the end of its
  // run in them.
  struct Chunk {
    std::vector<std::uint32_t> found;
    std::vector<std::uint32_t> end;
  };
  std::vector<Chunk> chunks((open.size() + kEdgesPerChunk - 1) / kEdgesPerChunk);
  // Batches bound the time between two polls of the hook on this thread.
  constexpr std::size_t kBatch = 256;
  for (std::size_t start = 0; start < chunks.size(); start += kBatch) {
    check_cancel();
    const std::size_t count = std::min(kBatch, chunks.size() - start);
    WorkerPool::parallel_for(count, 1, [&](std::size_t b, std::size_t e) {
      std::vector<std::pair<double, std::uint32_t>> on_edge;
      std::vector<std::uint32_t> pending;
      for (std::size_t c = start + b; c != start + e; ++c) {
        Chunk& chunk = chunks[c];
        const std::size_t last = std::min(open.size(), (c + 1) * kEdgesPerChunk);
        chunk.end.reserve(last - c * kEdgesPerChunk);
        for (std::size_t k = c * kEdgesPerChunk; k != last; ++k) {
          if (cancel_requested()) return;
          vertices_on_edge(positions, tree, open[k].a, open[k].b, chunk.found, on_edge, pending);
          chunk.end.push_back(static_cast<std::uint32_t>(chunk.found.size()));
        }
      }
    });
  }
  check_cancel();

  // Only the rings with an open half-edge can grow.
  std::vector<std::uint32_t> grown;
  for (std::size_t k = 0; k < open.size();) {
    const std::uint32_t f = open[k].face;
    std::vector<std::uint32_t>& face = faces[f];
    grown.clear();
    std::size_t copied = 0;  // the next vertex of the ring to copy
    for (; k < open.size() && open[k].face == f; ++k) {
      poll.tick();
      const Chunk& chunk = chunks[k / kEdgesPerChunk];
      const std::size_t j = k % kEdgesPerChunk;
      const std::uint32_t from = j == 0 ? 0 : chunk.end[j - 1];
      const std::uint32_t to = chunk.end[j];
      if (from == to) continue;
      const std::size_t at = open[k].at;
      grown.insert(grown.end(), face.begin() + static_cast<std::ptrdiff_t>(copied),
                   face.begin() + static_cast<std::ptrdiff_t>(at) + 1);
      copied = at + 1;
      grown.insert(grown.end(), chunk.found.begin() + from, chunk.found.begin() + to);
      // The edges the ring gained.
      std::uint32_t prev = open[k].a;
      for (std::uint32_t r = from; r != to; ++r) {
        walks.touch(prev, chunk.found[r]);
        prev = chunk.found[r];
      }
      walks.touch(prev, open[k].b);
    }
    if (copied == 0) continue;
    grown.insert(grown.end(), face.begin() + static_cast<std::ptrdiff_t>(copied), face.end());
    face.swap(grown);
    grown_faces.push_back(f);
  }
  return !grown_faces.empty();
}

// One ring with its spikes and the repeated neighbours that leaves removed,
// cyclically, into `kept` (`points` is scratch); false when the ring is left
// with fewer than 3 vertices or, when it changed, no area.
bool reduce_ring(const std::vector<Point3>& positions, const std::vector<std::uint32_t>& face,
                 std::vector<std::uint32_t>& kept, std::vector<Point3>& points) {
  kept.clear();
  for (std::uint32_t v : face) {
    if (!kept.empty() && kept.back() == v) continue;
    if (kept.size() >= 2 && kept[kept.size() - 2] == v) {
      kept.pop_back();
      continue;
    }
    kept.push_back(v);
  }
  // The seam between the ring's end and its start.
  std::size_t first = 0;
  for (;;) {
    const std::size_t n = kept.size() - first;
    if (n < 3) break;
    if (kept.back() == kept[first]) {
      kept.pop_back();
    } else if (kept[kept.size() - 2] == kept[first]) {
      kept.pop_back();
    } else if (kept.back() == kept[first + 1]) {
      ++first;
    } else {
      break;
    }
  }
  kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(first));
  bool keep = kept.size() >= 3;
  if (keep && kept.size() != face.size()) {
    points.clear();
    for (std::uint32_t v : kept) points.push_back(positions[v]);
    keep = ring_plane(points).has_value();
  }
  return keep;
}

// Removes from each ring every spike (a step to a vertex and straight back,
// x y x becoming x) and the repeated neighbours that leaves, cyclically; then
// drops rings left with fewer than 3 vertices or no area. A sliver the weld
// flattened onto a line ends as such a ring once its long side carries the
// vertices of its other sides. True when a ring changed. The rings are
// reduced on the worker pool.
bool remove_spikes(const std::vector<Point3>& positions,
                   std::vector<std::vector<std::uint32_t>>& faces) {
  constexpr std::size_t kGrain = 1024;
  // Per ring: bit 0 set when it changed, bit 1 when it is kept.
  std::vector<std::uint8_t> state(faces.size(), 0);
  parallel_pieces(faces.size(), kGrain, [&](std::size_t begin, std::size_t end) {
    std::vector<std::uint32_t> kept;
    std::vector<Point3> points;
    for (std::size_t f = begin; f != end; ++f) {
      std::vector<std::uint32_t>& face = faces[f];
      const bool keep = reduce_ring(positions, face, kept, points);
      const bool changed = kept.size() != face.size() || !keep;
      if (kept.size() != face.size()) face.assign(kept.begin(), kept.end());
      state[f] = static_cast<std::uint8_t>((changed ? 1 : 0) | (keep ? 2 : 0));
    }
  });
  bool any = false;
  std::size_t write = 0;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    any = any || (state[f] & 1) != 0;
    if ((state[f] & 2) == 0) continue;
    if (write != f) faces[write] = std::move(faces[f]);
    ++write;
  }
  faces.resize(write);
  return any;
}

// The same for the rings `only` names (rows in order), the others being left
// as they are: a ring remove_spikes left is free of spikes and repeated
// neighbours, cyclically, so a second call would leave it as it is, and
// `only` may name just the rings changed since the last call. The edges of
// every ring changed or dropped, before and after, are touched in `walks`.
bool remove_spikes(const std::vector<Point3>& positions,
                   std::vector<std::vector<std::uint32_t>>& faces, CancelPoll& poll,
                   WalkTracker& walks, const std::vector<std::uint32_t>& only) {
  std::vector<std::uint32_t> kept;
  std::vector<Point3> points;
  bool any = false;
  bool dropped = false;
  for (std::uint32_t f : only) {
    std::vector<std::uint32_t>& face = faces[f];
    poll.tick(face.size());
    const bool keep = reduce_ring(positions, face, kept, points);
    if (kept.size() == face.size() && keep) continue;
    any = true;
    walks.touch_ring(face);
    if (!keep) {
      face.clear();
      dropped = true;
      continue;
    }
    face.assign(kept.begin(), kept.end());
    walks.touch_ring(face);
  }
  if (dropped) {
    // Kept rings have at least 3 vertices.
    faces.erase(std::remove_if(faces.begin(), faces.end(),
                               [](const std::vector<std::uint32_t>& face) { return face.empty(); }),
                faces.end());
  }
  return any;
}

// Merges welded vertices closer than kMerge (in chains): two copies of one
// point on either side of a key boundary would otherwise stay apart, each
// ending an edge the other's faces do not walk. Each group takes its first
// operand vertex, else its first vertex. Faces are renumbered; the repeated
// neighbours that leaves are removed by remove_spikes. The grid is built and
// the close pairs found on the worker pool; the groups do not depend on the
// order the pairs are met in.
void merge_close_vertices(const std::vector<Point3>& positions,
                          const std::vector<std::optional<VertexHandle>>& existing,
                          std::vector<std::vector<std::uint32_t>>& faces) {
  const auto n = static_cast<std::uint32_t>(positions.size());
  // Cells three merge steps wide: a point in the lower half of its cell (along
  // an axis) has every point closer than kMerge in its cell or the one below,
  // with half a cell to spare for rounding; likewise upward. So 8 cells are
  // read per point, not 27.
  constexpr double kCell = 3.0 * kMerge;
  constexpr std::size_t kGrain = 4096;
  auto fits = [](Point3 p) {
    // Far or non-finite coordinates do not fit the grid: such vertices merge
    // only by key.
    return std::fabs(p.x) < 1e9 && std::fabs(p.y) < 1e9 && std::fabs(p.z) < 1e9;
  };
  const KeyHash hash;
  std::vector<Key> cell(n);
  std::vector<std::size_t> hashes(n, 0);
  std::vector<std::uint8_t> fit(n, 0);
  parallel_pieces(n, kGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i != end; ++i) {
      const Point3 p = positions[i];
      if (!fits(p)) continue;
      fit[i] = 1;
      cell[i] = {static_cast<std::int64_t>(std::floor(p.x / kCell)),
                 static_cast<std::int64_t>(std::floor(p.y / kCell)),
                 static_cast<std::int64_t>(std::floor(p.z / kCell))};
      hashes[i] = hash(cell[i]);
    }
  });
  // Per shard its cells, numbered as first met, the vertices of each cell (by
  // row) at [start[c], start[c + 1]) of members, and one bit per hash of an
  // occupied cell, about 16 bits a cell: most cells beside a vertex are empty,
  // and the bit says so without reading the map.
  struct Shard {
    tsl::robin_map<Key, std::uint32_t, KeyHash, KeyEqual> grid;
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> members;
    std::vector<std::uint64_t> occupied;
    std::size_t bits = 64;
  };
  std::vector<std::uint32_t> shard_start;
  const std::vector<std::uint32_t> rows = rows_by_shard(
      hashes, [&](std::size_t i) { return fit[i] != 0; }, shard_start);
  std::vector<Shard> shards(kShards);
  std::vector<std::uint32_t> number(n, 0);  // per fitting vertex, its cell in its shard
  parallel_pieces(kShards, 1, [&](std::size_t s, std::size_t) {
    Shard& shard = shards[s];
    const std::uint32_t begin = shard_start[s];
    const std::uint32_t end = shard_start[s + 1];
    shard.grid.reserve(end - begin);
    shard.start.assign(1, 0);
    for (std::uint32_t k = begin; k != end; ++k) {
      const std::uint32_t i = rows[k];
      const auto [it, fresh] =
          shard.grid.try_emplace(cell[i], static_cast<std::uint32_t>(shard.start.size() - 1));
      if (fresh) shard.start.push_back(0);
      ++shard.start[it->second + 1];
      number[i] = it->second;
    }
    for (std::size_t c = 1; c < shard.start.size(); ++c) shard.start[c] += shard.start[c - 1];
    shard.members.resize(end - begin);
    std::vector<std::uint32_t> fill(shard.start.begin(), shard.start.end() - 1);
    for (std::uint32_t k = begin; k != end; ++k) {
      const std::uint32_t i = rows[k];
      shard.members[fill[number[i]]++] = i;
    }
    while (shard.bits < 16 * shard.grid.size()) shard.bits *= 2;
    shard.occupied.assign(shard.bits / 64, 0);
    for (const auto& entry : shard.grid) {
      const std::size_t bit = hash(entry.first) & (shard.bits - 1);
      shard.occupied[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
  });
  // The pairs closer than kMerge, per piece of vertices.
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> pairs((n + kGrain - 1) /
                                                                          kGrain);
  parallel_pieces(n, kGrain, [&](std::size_t begin, std::size_t end) {
    auto& found = pairs[begin / kGrain];
    for (std::size_t row = begin; row != end; ++row) {
      if (fit[row] == 0) continue;
      const auto i = static_cast<std::uint32_t>(row);
      const Key& c = cell[i];
      const Point3 p = positions[i];
      const double f[3] = {p.x / kCell - static_cast<double>(c[0]),
                           p.y / kCell - static_cast<double>(c[1]),
                           p.z / kCell - static_cast<double>(c[2])};
      std::int64_t step[3];
      for (int a = 0; a < 3; ++a) step[a] = f[a] < 0.5 ? -1 : 1;
      for (int corner = 0; corner < 8; ++corner) {
        const Shard* shard = &shards[shard_of(hashes[i])];
        std::uint32_t at = number[i];
        if (corner != 0) {
          const Key near{c[0] + ((corner & 1) ? step[0] : 0), c[1] + ((corner & 2) ? step[1] : 0),
                         c[2] + ((corner & 4) ? step[2] : 0)};
          const std::size_t h = hash(near);
          shard = &shards[shard_of(h)];
          const std::size_t bit = h & (shard->bits - 1);
          if ((shard->occupied[bit / 64] >> (bit % 64) & 1) == 0) continue;
          const auto it = shard->grid.find(near, h);
          if (it == shard->grid.end()) continue;
          at = it->second;
        }
        for (std::uint32_t k = shard->start[at]; k != shard->start[at + 1]; ++k) {
          const std::uint32_t j = shard->members[k];
          if (j <= i) continue;
          const Point3 d = positions[j] - p;
          if (dot(d, d) >= kMerge * kMerge) continue;
          found.emplace_back(i, j);
        }
      }
    }
  });
  // Operand vertices first, then by row: the smaller rank wins, so each root
  // is the smallest rank of its group whatever the order of the pairs.
  auto rank = [&](std::uint32_t i) {
    return (static_cast<std::uint64_t>(existing[i] ? 0 : 1) << 32) | i;
  };
  std::vector<std::uint32_t> parent;
  for (const auto& piece : pairs) {
    for (const auto& [i, j] : piece) {
      if (parent.empty()) {
        parent.resize(n);
        for (std::uint32_t k = 0; k < n; ++k) parent[k] = k;
      }
      unite(parent, i, j, rank);
    }
  }
  if (parent.empty()) return;
  for (std::uint32_t k = 0; k < n; ++k) parent[k] = find_root(parent, k);
  parallel_pieces(faces.size(), 1024, [&](std::size_t begin, std::size_t end) {
    for (std::size_t f = begin; f != end; ++f) {
      for (std::uint32_t& v : faces[f]) v = parent[v];
    }
  });
}

// Puts c into the first face that walks from -> to, between the two.
// False when no face walks that edge.
bool insert_between(std::vector<std::vector<std::uint32_t>>& faces, std::uint32_t from,
                    std::uint32_t to, const std::vector<std::uint32_t>& inserted) {
  for (auto& face : faces) {
    for (std::size_t i = 0; i < face.size(); ++i) {
      const std::size_t j = i + 1 == face.size() ? 0 : i + 1;
      if (face[i] != from || face[j] != to) continue;
      face.insert(face.begin() + static_cast<std::ptrdiff_t>(j), inserted.begin(), inserted.end());
      return true;
    }
  }
  return false;
}

// The half-edges left unmatched once every pair walked once each way is set
// aside: per undirected edge, |walks one way - walks the other| of them, in
// the majority direction, taken in face order. Every vertex has as many of
// them leaving as arriving (each ring is a cycle), so they form closed loops.
std::vector<std::pair<std::uint32_t, std::uint32_t>> open_half_edges(
    const std::vector<std::vector<std::uint32_t>>& faces, std::size_t vertex_count,
    CancelPoll& poll) {
  UseMap excess = count_uses(faces, vertex_count, poll);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> open;
  for (const auto& face : faces) {
    for (std::size_t i = 0; i < face.size(); ++i) {
      const std::uint32_t a = face[i];
      const std::uint32_t b = face[i + 1 == face.size() ? 0 : i + 1];
      Uses& u = excess.at(a, b);
      const std::int32_t way = a < b ? 1 : -1;
      if (u.balance * way <= 0) continue;
      u.balance -= way;
      open.emplace_back(a, b);
    }
  }
  return open;
}

// Links the open half-edges into simple loops (a vertex met twice on a walk
// closes the loop since its first visit).
std::vector<std::vector<std::uint32_t>> open_loops(
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& open, CancelPoll& poll) {
  // Leaving half-edges per vertex, in the order found.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> leaving;  // (from, index)
  leaving.reserve(open.size());
  for (std::uint32_t i = 0; i < open.size(); ++i) leaving.emplace_back(open[i].first, i);
  std::sort(leaving.begin(), leaving.end());
  std::vector<bool> used(open.size(), false);
  auto next_of = [&](std::uint32_t v) -> std::int64_t {
    auto it = std::lower_bound(leaving.begin(), leaving.end(), std::make_pair(v, 0u));
    for (; it != leaving.end() && it->first == v; ++it) {
      if (!used[it->second]) return it->second;
    }
    return -1;
  };
  std::vector<std::vector<std::uint32_t>> loops;
  std::vector<std::uint32_t> path;
  tsl::robin_map<std::uint32_t, std::size_t> on_path;
  for (std::uint32_t s = 0; s < open.size(); ++s) {
    if (used[s]) continue;
    path.clear();
    on_path.clear();
    std::int64_t h = s;
    while (h >= 0) {
      poll.tick();
      used[static_cast<std::size_t>(h)] = true;
      const auto [from, to] = open[static_cast<std::size_t>(h)];
      on_path.emplace(from, path.size());
      path.push_back(from);
      const auto seen = on_path.find(to);
      if (seen != on_path.end()) {
        const std::size_t at = seen->second;
        loops.emplace_back(path.begin() + static_cast<std::ptrdiff_t>(at), path.end());
        for (std::size_t k = at; k < path.size(); ++k) on_path.erase(path[k]);
        path.resize(at);
        if (path.empty()) break;
      }
      h = next_of(to);
    }
  }
  return loops;
}

// Ear clipping of one ring (welded indices) in the plane of the given normal:
// each step cuts the corner of best shape (twice its area over the sum of its
// squared sides) among the convex corners holding no other vertex of the
// ring; when none qualifies, the most convex corner. Appends the triangles.
void clip_ears(const std::vector<Point3>& positions, std::vector<std::uint32_t> ring, Point3 normal,
               std::vector<std::array<std::uint32_t, 3>>& out, CancelPoll& poll) {
  // Project by dropping the normal's largest axis, keeping the ring
  // counter-clockwise in the projection.
  const double ax = std::fabs(normal.x);
  const double ay = std::fabs(normal.y);
  const double az = std::fabs(normal.z);
  const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
  const double sign = (drop == 0 ? normal.x : (drop == 1 ? normal.y : normal.z)) < 0.0 ? -1.0 : 1.0;
  auto flat = [&](std::uint32_t v) {
    const Point3 p = positions[v];
    if (drop == 0) return std::array<double, 2>{p.y, p.z * sign};
    if (drop == 1) return std::array<double, 2>{p.z, p.x * sign};
    return std::array<double, 2>{p.x, p.y * sign};
  };
  auto turn = [](const std::array<double, 2>& a, const std::array<double, 2>& b,
                 const std::array<double, 2>& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  };
  while (ring.size() > 3) {
    const std::size_t n = ring.size();
    std::size_t best = n;
    double best_shape = 0.0;
    std::size_t most_convex = 0;
    double most_turn = -INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
      poll.tick();
      const auto p = flat(ring[i == 0 ? n - 1 : i - 1]);
      const auto c = flat(ring[i]);
      const auto q = flat(ring[i + 1 == n ? 0 : i + 1]);
      const double t = turn(p, c, q);
      if (t > most_turn) {
        most_turn = t;
        most_convex = i;
      }
      if (!(t > 0.0)) continue;
      bool empty = true;
      for (std::size_t k = 0; k < n && empty; ++k) {
        const std::uint32_t v = ring[k];
        if (v == ring[i] || v == ring[i == 0 ? n - 1 : i - 1] || v == ring[i + 1 == n ? 0 : i + 1])
          continue;
        const auto r = flat(v);
        empty = !(turn(p, c, r) >= 0.0 && turn(c, q, r) >= 0.0 && turn(q, p, r) >= 0.0);
      }
      if (!empty) continue;
      const auto sq = [](const std::array<double, 2>& a, const std::array<double, 2>& b) {
        return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
      };
      const double shape = t / (sq(p, c) + sq(c, q) + sq(q, p));
      if (best == n || shape > best_shape) {
        best = i;
        best_shape = shape;
      }
    }
    const std::size_t i = best == n ? most_convex : best;
    out.push_back({ring[i == 0 ? n - 1 : i - 1], ring[i], ring[i + 1 == n ? 0 : i + 1]});
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
  }
  out.push_back({ring[0], ring[1], ring[2]});
}

// Closes what the earlier phases left open: the open half-edges are linked
// into loops (slivers of near-zero area between a cut and the faces beside
// it) and each loop is filled, walked the other way, with triangles. A loop
// or triangle of no area is instead closed by putting its middle vertices
// into the edge that spans them. True when a face changed or was added.
bool close_open_loops(const std::vector<Point3>& positions,
                      std::vector<std::vector<std::uint32_t>>& faces, CancelPoll& poll) {
  const auto open = open_half_edges(faces, positions.size(), poll);
  if (open.empty()) return false;
  const auto loops = open_loops(open, poll);
  std::vector<Point3> points;
  std::vector<std::array<std::uint32_t, 3>> triangles;
  // Puts into the spanning edge(s) the vertices of a flat ring (walked by the
  // faces as given) that lie strictly between their ends.
  auto thread_flat = [&](const std::vector<std::uint32_t>& ring) {
    std::vector<std::pair<double, std::uint32_t>> between;
    std::vector<std::uint32_t> inserted;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const std::uint32_t a = ring[i];
      const std::uint32_t b = ring[i + 1 == ring.size() ? 0 : i + 1];
      const Point3 pa = positions[a];
      const Point3 e = positions[b] - pa;
      const double ee = dot(e, e);
      if (!(ee > 0.0)) continue;
      between.clear();
      for (std::uint32_t c : ring) {
        if (c == a || c == b) continue;
        const double t = dot(positions[c] - pa, e) / ee;
        if (t > 0.0 && t < 1.0) between.emplace_back(t, c);
      }
      if (between.empty()) continue;
      std::sort(between.begin(), between.end());
      inserted.clear();
      for (const auto& [t, c] : between) {
        (void)t;
        inserted.push_back(c);
      }
      insert_between(faces, a, b, inserted);
    }
  };
  for (const auto& loop : loops) {
    points.clear();
    for (std::uint32_t v : loop) points.push_back(positions[v]);
    const std::optional<Plane> plane = ring_plane(points);
    if (!plane) {
      thread_flat(loop);
      continue;
    }
    // The fill walks the loop the other way.
    std::vector<std::uint32_t> fill(loop.rbegin(), loop.rend());
    triangles.clear();
    clip_ears(positions, fill, plane->normal * -1.0, triangles, poll);
    // Flat triangles last: the edge spanning one may be another triangle's.
    std::vector<std::vector<std::uint32_t>> flat;
    for (const auto& t : triangles) {
      if (ring_plane({positions[t[0]], positions[t[1]], positions[t[2]]})) {
        faces.push_back({t[0], t[1], t[2]});
      } else {
        // The faces walk this flat triangle the other way.
        flat.push_back({t[2], t[1], t[0]});
      }
    }
    for (const auto& ring : flat) thread_flat(ring);
  }
  return true;
}

// Least cosine between the normals of two rings merged across a crowded
// edge, either facing: pieces of nearly one plane (neighbouring thin faces of
// one fan, about 1e-3 apart), never the faces of the other operand that meet
// them along the seam.
constexpr double kFoldCosine = 0.99;

// Merges, across every edge more than two rings walk, pairs of rings that walk
// it in opposite directions and lie in nearly one plane: the tips of thin
// neighbouring faces that a cut running along them left within a key step of
// one another, which the T-junction pass threads onto one shared chain, each
// tip folded over the next (a tip the weld moved across its neighbour faces
// the other way, hence either facing). The merged ring walks the first ring
// from the edge's end round to its start, then the second ring from there
// back; a ring that walks the edge both ways is split there into two instead.
// The chains left walked both ways become spikes for remove_spikes. Every edge
// keeps its balance of walks each way. Each ring changes at most once per
// call, in face order. True when a ring changed.
bool merge_crowded_folds(const std::vector<Point3>& positions,
                         std::vector<std::vector<std::uint32_t>>& faces, CancelPoll& poll) {
  const UseMap uses = count_uses(faces, positions.size(), poll);
  tsl::robin_map<std::uint64_t, std::vector<std::uint32_t>, PairHash> walkers;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    const auto& face = faces[f];
    for (std::size_t i = 0; i < face.size(); ++i) {
      poll.tick();
      const std::uint32_t a = face[i];
      const std::uint32_t b = face[i + 1 == face.size() ? 0 : i + 1];
      if (uses.at(a, b).count > 2) walkers[edge_key(a, b)].push_back(f);
    }
  }
  if (walkers.empty()) return false;
  std::vector<Point3> points;
  auto normal_of = [&](const std::vector<std::uint32_t>& ring) {
    points.clear();
    for (std::uint32_t v : ring) points.push_back(positions[v]);
    return ring_plane(points);
  };
  // The position of the step from -> to in the ring, or its size when absent.
  auto step_at = [](const std::vector<std::uint32_t>& ring, std::uint32_t from, std::uint32_t to) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      if (ring[i] == from && ring[i + 1 == ring.size() ? 0 : i + 1] == to) return i;
    }
    return ring.size();
  };
  std::vector<bool> touched(faces.size(), false);
  bool any = false;
  std::vector<std::uint32_t> merged;
  std::vector<std::vector<std::uint32_t>> split;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    if (touched[f]) continue;
    const std::vector<std::uint32_t>& x = faces[f];
    std::optional<Plane> px;
    for (std::size_t i = 0; i < x.size() && !touched[f]; ++i) {
      const std::uint32_t a = x[i];
      const std::uint32_t b = x[i + 1 == x.size() ? 0 : i + 1];
      const auto it = walkers.find(edge_key(a, b));
      if (it == walkers.end()) continue;
      const std::size_t back = step_at(x, b, a);
      if (back != x.size()) {
        std::vector<std::uint32_t> rest;
        for (std::size_t k = (back + 1) % x.size(); k != i; k = (k + 1) % x.size()) {
          rest.push_back(x[k]);
        }
        merged.clear();
        for (std::size_t k = (i + 1) % x.size(); k != back; k = (k + 1) % x.size()) {
          merged.push_back(x[k]);
        }
        faces[f] = merged;
        split.push_back(std::move(rest));
        touched[f] = true;
        any = true;
        break;
      }
      if (!px) px = normal_of(x);
      if (!px) break;
      for (std::uint32_t g : it->second) {
        poll.tick();
        if (g == f || touched[g]) continue;
        const std::vector<std::uint32_t>& y = faces[g];
        const std::size_t j = step_at(y, b, a);
        if (j == y.size()) continue;
        const std::optional<Plane> py = normal_of(y);
        if (!py || !(std::fabs(dot(px->normal, py->normal)) > kFoldCosine)) continue;
        merged.clear();
        for (std::size_t k = 1; k <= x.size(); ++k) merged.push_back(x[(i + k) % x.size()]);
        for (std::size_t k = 2; k < y.size(); ++k) merged.push_back(y[(j + k) % y.size()]);
        faces[f] = merged;
        faces[g].clear();
        touched[f] = true;
        touched[g] = true;
        any = true;
        break;
      }
    }
  }
  if (!any) return false;
  for (auto& ring : split) faces.push_back(std::move(ring));
  std::size_t write = 0;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    if (faces[f].empty()) continue;
    if (write != f) faces[write] = std::move(faces[f]);
    ++write;
  }
  faces.resize(write);
  return true;
}

// Length below which an edge used by more than two faces is collapsed: the
// sheets that meet there are copies of one seam a few key steps apart (cuts of
// nearly parallel planes), not two solids touching along an edge, which are
// always much longer at the scale of these operands.
constexpr double kCollapse = 1e-5;

// Merges the ends of every edge shorter than kCollapse that more than two
// faces walk; the end kept is an operand vertex when one is, else the lower
// row. Faces are renumbered; the repeated neighbours and flat rings that
// leaves are removed by remove_spikes. Sets crowded when any edge is walked
// by more than two faces. True when an edge was collapsed.
bool collapse_crowded_edges(const std::vector<Point3>& positions,
                            const std::vector<std::optional<VertexHandle>>& existing,
                            std::vector<std::vector<std::uint32_t>>& faces, bool& crowded,
                            CancelPoll& poll) {
  const UseMap uses = count_uses(faces, positions.size(), poll);
  crowded = false;
  std::vector<std::uint32_t> parent;
  auto rank = [&](std::uint32_t i) {
    return (static_cast<std::uint64_t>(existing[i] ? 0 : 1) << 32) | i;
  };
  for (const auto& face : faces) {
    for (std::size_t i = 0; i < face.size(); ++i) {
      poll.tick();
      const std::uint32_t a = face[i];
      const std::uint32_t b = face[i + 1 == face.size() ? 0 : i + 1];
      if (uses.at(a, b).count <= 2) continue;
      crowded = true;
      const Point3 d = positions[a] - positions[b];
      if (!(dot(d, d) < kCollapse * kCollapse)) continue;
      if (parent.empty()) {
        parent.resize(positions.size());
        for (std::uint32_t k = 0; k < parent.size(); ++k) parent[k] = k;
      }
      unite(parent, a, b, rank);
    }
  }
  if (parent.empty()) return false;
  for (auto& face : faces) {
    for (std::uint32_t& v : face) v = find_root(parent, v);
  }
  return true;
}

// Drops the vertices no face uses (rings dropped, vertices merged away),
// keeping the others in order, and renumbers the faces.
void drop_unused_vertices(WeldedBoundary& out, std::vector<std::vector<std::uint32_t>>& faces) {
  std::vector<std::uint32_t> slot(out.positions.size(), UINT32_MAX);
  for (const auto& face : faces) {
    for (std::uint32_t v : face) slot[v] = 0;
  }
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < slot.size(); ++i) {
    if (slot[i] == UINT32_MAX) continue;
    slot[i] = next;
    out.positions[next] = out.positions[i];
    out.existing[next] = out.existing[i];
    ++next;
  }
  out.positions.resize(next);
  out.existing.resize(next);
  for (auto& face : faces) {
    for (std::uint32_t& v : face) v = slot[v];
  }
}

}  // namespace

std::int64_t merge_key(double x) noexcept {
  if (std::isnan(x)) return 0;
  const double r = std::round(x * 1000000.0);
  // 2^63 is exact in a double; anything at or beyond it saturates.
  if (r >= 9223372036854775808.0) return INT64_MAX;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(r);
}

WeldedBoundary weld(const std::vector<std::vector<Point3>>& rings,
                    const std::vector<std::pair<VertexHandle, Point3>>& reuse) {
  WeldedBoundary out;
  CancelPoll poll(4096);

  // (1) Welding, on the worker pool: the keys of the operand vertices and of
  // the points; per shard of keys the first operand vertex and the first point
  // with each key; the first points numbered in their order.
  constexpr std::size_t kGrain = 4096;
  std::vector<Key> operand_key(reuse.size());
  std::vector<std::size_t> operand_hash(reuse.size());
  parallel_pieces(reuse.size(), kGrain, [&](std::size_t begin, std::size_t end) {
    const KeyHash hash;
    for (std::size_t i = begin; i != end; ++i) {
      operand_key[i] = key_of(reuse[i].second);
      operand_hash[i] = hash(operand_key[i]);
    }
  });
  std::vector<std::size_t> ring_start(rings.size() + 1, 0);
  for (std::size_t r = 0; r < rings.size(); ++r) {
    ring_start[r + 1] = ring_start[r] + rings[r].size();
  }
  const std::size_t point_count = ring_start[rings.size()];
  constexpr std::size_t kRingGrain = 1024;
  std::vector<Key> keys(point_count);
  std::vector<std::size_t> hashes(point_count);
  parallel_pieces(rings.size(), kRingGrain, [&](std::size_t begin, std::size_t end) {
    const KeyHash hash;
    for (std::size_t r = begin; r != end; ++r) {
      std::size_t at = ring_start[r];
      for (const Point3& p : rings[r]) {
        keys[at] = key_of(p);
        hashes[at] = hash(keys[at]);
        ++at;
      }
    }
  });
  // Per point the first point with its key, and for a first point the operand
  // vertex of its key (UINT32_MAX when none).
  std::vector<std::uint32_t> first_point(point_count);
  std::vector<std::uint32_t> operand(point_count, UINT32_MAX);
  {
    auto all = [](std::size_t) { return true; };
    std::vector<std::uint32_t> operand_start;
    const std::vector<std::uint32_t> operand_rows = rows_by_shard(operand_hash, all, operand_start);
    std::vector<std::uint32_t> shard_start;
    const std::vector<std::uint32_t> rows = rows_by_shard(hashes, all, shard_start);
    parallel_pieces(kShards, 1, [&](std::size_t s, std::size_t) {
      tsl::robin_map<Key, std::uint32_t, KeyHash, KeyEqual> operand_keys;
      operand_keys.reserve(operand_start[s + 1] - operand_start[s]);
      for (std::uint32_t k = operand_start[s]; k != operand_start[s + 1]; ++k) {
        const std::uint32_t i = operand_rows[k];
        operand_keys.try_emplace(operand_key[i], i);
      }
      tsl::robin_map<Key, std::uint32_t, KeyHash, KeyEqual> seen;
      // Sized for the points, each vertex shared by a few rings.
      seen.reserve((shard_start[s + 1] - shard_start[s]) / 2 + 1);
      for (std::uint32_t k = shard_start[s]; k != shard_start[s + 1]; ++k) {
        const std::uint32_t i = rows[k];
        const auto [it, fresh] = seen.try_emplace(keys[i], i);
        first_point[i] = it->second;
        if (!fresh) continue;
        const auto op = operand_keys.find(keys[i], hashes[i]);
        if (op != operand_keys.end()) operand[i] = op->second;
      }
    });
  }
  // The welded vertex of each first point: per piece of rings the number of
  // first points, then their vertices numbered from the pieces' sums.
  const std::size_t pieces = (rings.size() + kRingGrain - 1) / kRingGrain;
  std::vector<std::uint32_t> piece_start(pieces + 1, 0);
  parallel_pieces(rings.size(), kRingGrain, [&](std::size_t begin, std::size_t end) {
    std::uint32_t count = 0;
    for (std::size_t i = ring_start[begin]; i != ring_start[end]; ++i) {
      count += first_point[i] == i ? 1 : 0;
    }
    piece_start[begin / kRingGrain + 1] = count;
  });
  for (std::size_t k = 0; k < pieces; ++k) piece_start[k + 1] += piece_start[k];
  out.positions.resize(piece_start[pieces]);
  out.existing.resize(piece_start[pieces]);
  std::vector<std::uint32_t> vertex_of(point_count);  // set for first points
  parallel_pieces(rings.size(), kRingGrain, [&](std::size_t begin, std::size_t end) {
    std::uint32_t next = piece_start[begin / kRingGrain];
    for (std::size_t r = begin; r != end; ++r) {
      std::size_t i = ring_start[r];
      for (const Point3& p : rings[r]) {
        if (first_point[i] == i) {
          vertex_of[i] = next;
          if (operand[i] != UINT32_MAX) {
            out.positions[next] = reuse[operand[i]].second;
            out.existing[next] = reuse[operand[i]].first;
          } else {
            out.positions[next] = p;
          }
          ++next;
        }
        ++i;
      }
    }
  });
  // (2) Repeated neighbours, and rings left with no area, per ring on the
  // pool; the rings kept in their order.
  std::vector<std::vector<std::uint32_t>> faces(rings.size());
  parallel_pieces(rings.size(), kRingGrain, [&](std::size_t begin, std::size_t end) {
    std::vector<Point3> points;
    for (std::size_t r = begin; r != end; ++r) {
      std::vector<std::uint32_t>& face = faces[r];
      face.reserve(rings[r].size());
      for (std::size_t i = ring_start[r]; i != ring_start[r + 1]; ++i) {
        const std::uint32_t v = vertex_of[first_point[i]];
        if (face.empty() || face.back() != v) face.push_back(v);
      }
      while (face.size() > 1 && face.back() == face.front()) face.pop_back();
      if (face.size() >= 3) {
        points.clear();
        for (std::uint32_t v : face) points.push_back(out.positions[v]);
        if (ring_plane(points)) continue;
      }
      face.clear();
    }
  });
  // Kept rings have at least 3 vertices.
  faces.erase(std::remove_if(faces.begin(), faces.end(),
                             [](const std::vector<std::uint32_t>& face) { return face.empty(); }),
              faces.end());

  // (3) Close vertices, then spikes and T-junctions until every edge is
  // matched or a pass inserts nothing. After the first call, remove_spikes
  // needs to read only the rings the last pass grew.
  merge_close_vertices(out.positions, out.existing, faces);
  WalkTracker walks;
  std::vector<std::uint32_t> grown;
  std::size_t open_count = 0;
  bool settled = false;  // no half-edge open, no ring changed since
  remove_spikes(out.positions, faces);
  for (int pass = 0;; ++pass) {
    if (!split_at_t_junctions(out.positions, faces, walks, grown, open_count, poll)) {
      settled = open_count == 0;
      break;
    }
    remove_spikes(out.positions, faces, poll, walks, grown);
    if (pass + 1 == kMaxPasses) break;
  }
  // (4) Repair of what is still open or crowded: nothing, when the last pass
  // found every edge matched.
  for (int pass = 0; pass < kMaxPasses && !settled; ++pass) {
    bool crowded = false;
    const bool collapsed =
        collapse_crowded_edges(out.positions, out.existing, faces, crowded, poll);
    if (collapsed) remove_spikes(out.positions, faces);
    for (int fold = 0;
         crowded && fold < kMaxFoldPasses && merge_crowded_folds(out.positions, faces, poll);
         ++fold) {
      remove_spikes(out.positions, faces);
    }
    if (!close_open_loops(out.positions, faces, poll) && !collapsed) break;
  }

  // (5) Components by shared edges, numbered by their first face. Any
  // numbering of the edges gives the same components: the counts of the last
  // pass still hold when it settled the rings, else the edges are indexed
  // anew.
  const auto n = static_cast<std::uint32_t>(faces.size());
  std::vector<std::uint32_t> parent(n);
  for (std::uint32_t f = 0; f < n; ++f) parent[f] = f;
  std::uint32_t edge_count = 0;
  std::vector<std::uint32_t> numbers;
  if (settled) numbers = walks.edge_numbers(faces, edge_count, poll);
  if (numbers.empty()) {
    const EdgeIndex edges(faces, out.positions.size(), poll);
    edge_count = static_cast<std::uint32_t>(edges.size());
    for (const auto& face : faces) {
      poll.tick(face.size());
      for (std::size_t i = 0; i < face.size(); ++i) {
        numbers.push_back(edges.find(face[i], face[i + 1 == face.size() ? 0 : i + 1]));
      }
    }
  }
  std::vector<std::uint32_t> first_face(edge_count, EdgeIndex::kNone);
  std::size_t half_edge = 0;
  for (std::uint32_t f = 0; f < n; ++f) {
    const std::size_t size = faces[f].size();
    for (std::size_t i = 0; i < size; ++i) {
      poll.tick();
      std::uint32_t& first = first_face[numbers[half_edge++]];
      if (first == EdgeIndex::kNone) {
        first = f;
        continue;
      }
      const std::uint32_t ra = find_root(parent, first);
      const std::uint32_t rb = find_root(parent, f);
      // The smaller root wins, so each root is its component's first face.
      if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
    }
  }
  std::vector<std::uint32_t> component_of(n);
  std::vector<std::uint32_t> roots;
  std::vector<std::int64_t> slot(n, -1);
  for (std::uint32_t f = 0; f < n; ++f) {
    const std::uint32_t r = find_root(parent, f);
    if (slot[r] < 0) {
      slot[r] = static_cast<std::int64_t>(roots.size());
      roots.push_back(r);
    }
    component_of[f] = static_cast<std::uint32_t>(slot[r]);
  }
  // Each face's term on the worker pool, summed per component in face order.
  std::vector<double> term(n);
  parallel_pieces(n, WalkTracker::kFaceGrain, [&](std::size_t begin, std::size_t end) {
    std::vector<Point3> local;
    for (std::size_t f = begin; f != end; ++f) {
      const Point3 origin = out.positions[faces[roots[component_of[f]]][0]];
      local.clear();
      for (std::uint32_t v : faces[f]) local.push_back(out.positions[v] - origin);
      term[f] = signed_volume_term(local);
    }
  });
  std::vector<double> volume(roots.size(), 0.0);
  for (std::uint32_t f = 0; f < n; ++f) volume[component_of[f]] += term[f];
  bool any_outer = false;
  for (double v : volume) any_outer = any_outer || !(v < 0.0);
  std::vector<std::int64_t> shell_of(roots.size(), 0);
  std::size_t shell_count = n == 0 ? 0 : 1;
  for (std::size_t c = 0; c < roots.size(); ++c) {
    if (any_outer && volume[c] < 0.0) shell_of[c] = static_cast<std::int64_t>(shell_count++);
  }
  out.shells.assign(shell_count, {});
  for (std::uint32_t f = 0; f < n; ++f) {
    out.shells[static_cast<std::size_t>(shell_of[component_of[f]])].push_back(f);
  }
  // Vertices no ring uses go last: renumbering them keeps each face's edges.
  drop_unused_vertices(out, faces);
  out.faces = std::move(faces);
  return out;
}

}  // namespace quorvelid::Boolean
