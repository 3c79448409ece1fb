// T-junctions: every edge not walked exactly once each way gets the welded
// vertices lying on it inserted in order along it, found through a tree of
// boxes over the candidate vertices. Spikes: a step to a vertex and straight
// back is cut from its ring, and rings left flat are dropped.
#include "boolean/weld_junctions.h"

#include <algorithm>
#include <cmath>

#include "boolean/polygon.h"

namespace quorvelid::Boolean::weld_detail {

namespace {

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

// Settles node n and, unless it is a leaf, appends its two children to
// `nodes` and their numbers to `queue`.
void split_node(const std::vector<Point3>& positions, std::vector<std::uint32_t>& r,
                std::vector<CandidateTree::Node>& nodes, std::uint32_t n,
                std::vector<std::uint32_t>& queue) {
  const std::uint32_t mid = settle_node(positions, r, nodes[n]);
  if (mid == nodes[n].end) return;
  const auto left = static_cast<std::uint32_t>(nodes.size());
  const std::uint32_t begin = nodes[n].begin;
  const std::uint32_t end = nodes[n].end;
  nodes[n].left = left;
  nodes.push_back({{}, {}, begin, mid, 0});
  nodes.push_back({{}, {}, mid, end, 0});
  queue.push_back(left);
  queue.push_back(left + 1);
}

// Splits the nodes down from `root`, appending the children to `nodes`.
void settle_subtree(const std::vector<Point3>& positions, std::vector<std::uint32_t>& r,
                    std::vector<CandidateTree::Node>& nodes, std::uint32_t root) {
  std::vector<std::uint32_t> pending{root};
  while (!pending.empty()) {
    const std::uint32_t n = pending.back();
    pending.pop_back();
    split_node(positions, r, nodes, n, pending);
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
      split_node(positions, r, tree.nodes, n, next);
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

}  // namespace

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
  parallel_pieces(open.size(), kEdgesPerChunk, [&](std::size_t begin, std::size_t end) {
    Chunk& chunk = chunks[begin / kEdgesPerChunk];
    std::vector<std::pair<double, std::uint32_t>> on_edge;
    std::vector<std::uint32_t> pending;
    chunk.end.reserve(end - begin);
    for (std::size_t k = begin; k != end; ++k) {
      if (cancel_requested()) return;
      vertices_on_edge(positions, tree, open[k].a, open[k].b, chunk.found, on_edge, pending);
      chunk.end.push_back(static_cast<std::uint32_t>(chunk.found.size()));
    }
  });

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

namespace {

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

}  // namespace

bool remove_spikes(const std::vector<Point3>& positions,
                   std::vector<std::vector<std::uint32_t>>& faces, Sources& source) {
  constexpr std::size_t kGrain = 1024;
  // Per ring, 1 when it changed; a ring dropped is left empty (a kept one has
  // at least 3 vertices).
  std::vector<std::uint8_t> changed(faces.size(), 0);
  parallel_pieces(faces.size(), kGrain, [&](std::size_t begin, std::size_t end) {
    std::vector<std::uint32_t> kept;
    std::vector<Point3> points;
    for (std::size_t f = begin; f != end; ++f) {
      std::vector<std::uint32_t>& face = faces[f];
      const bool keep = reduce_ring(positions, face, kept, points);
      changed[f] = kept.size() != face.size() || !keep ? 1 : 0;
      if (!keep) {
        face.clear();
      } else if (kept.size() != face.size()) {
        face.assign(kept.begin(), kept.end());
      }
    }
  });
  CancelPoll poll;
  drop_empty_rings(faces, source, poll);
  return std::find(changed.begin(), changed.end(), 1) != changed.end();
}

bool remove_spikes(const std::vector<Point3>& positions,
                   std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                   CancelPoll& poll, WalkTracker& walks, const std::vector<std::uint32_t>& only) {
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
  // Kept rings have at least 3 vertices.
  if (dropped) drop_empty_rings(faces, source, poll);
  return any;
}

}  // namespace quorvelid::Boolean::weld_detail
