#include "boolean/weld.h"

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include <algorithm>
#include <cmath>

#include "base/background.h"
#include "base/cancel.h"
#include "base/hash.h"
#include "base/numeric.h"
#include "base/union_find.h"
#include "boolean/polygon.h"
#include "boolean/weld_bridges.h"
#include "boolean/weld_detail.h"
#include "boolean/weld_edges.h"
#include "boolean/weld_junctions.h"
#include "boolean/weld_rejoin.h"
#include "boolean/weld_repair.h"
#include "boolean/weld_sheets.h"
#include "geometry/point_grid.h"
#include "geometry/ring_normal.h"

namespace quorvelid::Boolean {

using weld_detail::close_open_loops;
using weld_detail::collapse_crowded_edges;
using weld_detail::drop_empty_rings;
using weld_detail::drop_reversed_pairs;
using weld_detail::drop_seam_vertices;
using weld_detail::EdgeIndex;
using weld_detail::grow_polled;
using weld_detail::kMerge;
using weld_detail::merge_crowded_folds;
using weld_detail::parallel_pieces;
using weld_detail::rejoin_pieces;
using weld_detail::remove_spikes;
using weld_detail::separate_sheets;
using weld_detail::Sources;
using weld_detail::split_at_t_junctions;
using weld_detail::split_bridges;
using weld_detail::WalkTracker;

namespace {

using Key = MergeKey;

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

// T-junction and spike passes: each pass settles the vertices the previous one
// inserted; a handful always suffice in practice, the bound keeps it linear.
constexpr int kMaxPasses = 4;

// Merge passes over crowded edges: each pass merges disjoint pairs, so a stack
// of k folded tips needs about log2(k) passes; the bound keeps it linear.
constexpr int kMaxFoldPasses = 8;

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
  CancelPoll poll;
  start.assign(kShards + 1, 0);
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    poll.tick();
    if (take(i)) ++start[shard_of(hashes[i]) + 1];
  }
  for (std::size_t s = 0; s < kShards; ++s) start[s + 1] += start[s];
  std::vector<std::uint32_t> rows(start[kShards]);
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    poll.tick();
    if (take(i)) rows[fill[shard_of(hashes[i])]++] = static_cast<std::uint32_t>(i);
  }
  return rows;
}

// Cells three merge steps wide: a point in the lower half of its cell (along
// an axis) has every point closer than kMerge in its cell or the one below,
// with half a cell to spare for rounding; likewise upward. So 8 cells are read
// per point, not 27.
constexpr double kCell = 3.0 * kMerge;
constexpr std::size_t kMergeGrain = 4096;

// Per vertex its grid cell and that cell's hash, for the vertices that fit the
// grid: far or non-finite coordinates do not, and such vertices merge only by
// key.
struct GridCells {
  std::vector<PointGrid::CellKey> cell;
  std::vector<std::size_t> hashes;
  std::vector<std::uint8_t> fit;
};

GridCells grid_cells(const std::vector<Point3>& positions) {
  const std::size_t n = positions.size();
  const PointGrid::CellKeyHash hash;
  GridCells g{std::vector<PointGrid::CellKey>(n), std::vector<std::size_t>(n, 0),
              std::vector<std::uint8_t>(n, 0)};
  parallel_pieces(n, kMergeGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i != end; ++i) {
      const Point3 p = positions[i];
      // Below 1e9 every cell index is far inside the exact range of the cells.
      if (!(std::fabs(p.x) < 1e9 && std::fabs(p.y) < 1e9 && std::fabs(p.z) < 1e9)) continue;
      g.fit[i] = 1;
      g.cell[i] = PointGrid::cell_of(p, {0.0, 0.0, 0.0}, kCell);
      g.hashes[i] = hash(g.cell[i]);
    }
  });
  return g;
}

// Per shard its cells, numbered as first met, the vertices of each cell (by
// row) at [start[c], start[c + 1]) of members, and one bit per hash of an
// occupied cell, about 16 bits a cell: most cells beside a vertex are empty,
// and the bit says so without reading the map. The map, not PointGrid::Grid:
// it reaches a cell's members in one step fewer and numbers cells in row order,
// which made close_pairs two to three times faster on a million vertices.
struct Shard {
  tsl::robin_map<PointGrid::CellKey, std::uint32_t, PointGrid::CellKeyHash> grid;
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> members;
  std::vector<std::uint64_t> occupied;
  std::size_t bits = 64;
};

// The shards of the fitting vertices' cells, each built on its own thread;
// `number` gets per fitting vertex its cell in its shard.
std::vector<Shard> build_shards(const GridCells& g, std::vector<std::uint32_t>& number) {
  const PointGrid::CellKeyHash hash;
  std::vector<std::uint32_t> shard_start;
  const std::vector<std::uint32_t> rows = rows_by_shard(
      g.hashes, [&](std::size_t i) { return g.fit[i] != 0; }, shard_start);
  std::vector<Shard> shards(kShards);
  number.assign(g.cell.size(), 0);
  parallel_pieces(kShards, 1, [&](std::size_t s, std::size_t) {
    // A shard holds about a sixty-fourth of the vertices: tens of
    // milliseconds for millions, so it reads the token as it goes.
    CancelPoll poll;
    Shard& shard = shards[s];
    const std::uint32_t begin = shard_start[s];
    const std::uint32_t end = shard_start[s + 1];
    shard.grid.reserve(end - begin);
    shard.start.assign(1, 0);
    for (std::uint32_t k = begin; k != end; ++k) {
      poll.tick();
      const std::uint32_t i = rows[k];
      const auto [it, fresh] =
          shard.grid.try_emplace(g.cell[i], static_cast<std::uint32_t>(shard.start.size() - 1));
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
  return shards;
}

using ClosePairs = std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>>;

// The pairs (i, j), i < j, closer than kMerge, per piece of vertices.
ClosePairs close_pairs(const std::vector<Point3>& positions, const GridCells& g,
                       const std::vector<Shard>& shards, const std::vector<std::uint32_t>& number) {
  const PointGrid::CellKeyHash hash;
  const std::size_t n = positions.size();
  ClosePairs pairs((n + kMergeGrain - 1) / kMergeGrain);
  parallel_pieces(n, kMergeGrain, [&](std::size_t begin, std::size_t end) {
    auto& found = pairs[begin / kMergeGrain];
    for (std::size_t row = begin; row != end; ++row) {
      if (g.fit[row] == 0) continue;
      const auto i = static_cast<std::uint32_t>(row);
      const PointGrid::CellKey& c = g.cell[i];
      const Point3 p = positions[i];
      const double f[3] = {p.x / kCell - static_cast<double>(c.x),
                           p.y / kCell - static_cast<double>(c.y),
                           p.z / kCell - static_cast<double>(c.z)};
      std::int64_t step[3];
      for (int a = 0; a < 3; ++a) step[a] = f[a] < 0.5 ? -1 : 1;
      for (int corner = 0; corner < 8; ++corner) {
        const Shard* shard = &shards[shard_of(g.hashes[i])];
        std::uint32_t at = number[i];
        if (corner != 0) {
          const PointGrid::CellKey near{c.x + ((corner & 1) ? step[0] : 0),
                                        c.y + ((corner & 2) ? step[1] : 0),
                                        c.z + ((corner & 4) ? step[2] : 0)};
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
  return pairs;
}

// Joins each pair's vertices into one group and renumbers the faces to the
// groups' roots. Operand vertices first, then by row: the smaller rank wins,
// so each root is the smallest rank of its group whatever the order of the
// pairs.
void renumber_to_groups(const ClosePairs& pairs, std::size_t vertex_count,
                        const std::vector<std::optional<VertexHandle>>& existing,
                        std::vector<std::vector<std::uint32_t>>& faces) {
  const auto n = static_cast<std::uint32_t>(vertex_count);
  auto rank = [&](std::uint32_t i) {
    return (static_cast<std::uint64_t>(existing[i] ? 0 : 1) << 32) | i;
  };
  CancelPoll poll;
  std::vector<std::uint32_t> parent;
  for (const auto& piece : pairs) {
    poll.tick(piece.size());
    for (const auto& [i, j] : piece) {
      if (parent.empty()) {
        parent.resize(n);
        for (std::uint32_t k = 0; k < n; ++k) parent[k] = k;
      }
      union_find::unite_by_rank(parent, i, j, rank);
    }
  }
  if (parent.empty()) return;
  for (std::uint32_t k = 0; k < n; ++k) {
    poll.tick();
    parent[k] = union_find::find_root(parent, k);
  }
  parallel_pieces(faces.size(), 1024, [&](std::size_t begin, std::size_t end) {
    for (std::size_t f = begin; f != end; ++f) {
      for (std::uint32_t& v : faces[f]) v = parent[v];
    }
  });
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
  const GridCells g = grid_cells(positions);
  std::vector<std::uint32_t> number;
  const std::vector<Shard> shards = build_shards(g, number);
  renumber_to_groups(close_pairs(positions, g, shards, number), positions.size(), existing, faces);
}

// Drops the vertices no face uses (rings dropped, vertices merged away),
// keeping the others in order, and renumbers the faces.
void drop_unused_vertices(WeldedBoundary& out, std::vector<std::vector<std::uint32_t>>& faces,
                          CancelPoll& poll) {
  std::vector<std::uint32_t> slot(out.positions.size(), UINT32_MAX);
  for (const auto& face : faces) {
    poll.tick(face.size());
    for (std::uint32_t v : face) slot[v] = 0;
  }
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < slot.size(); ++i) {
    poll.tick();
    if (slot[i] == UINT32_MAX) continue;
    slot[i] = next;
    out.positions[next] = out.positions[i];
    out.existing[next] = out.existing[i];
    ++next;
  }
  out.positions.resize(next);
  out.existing.resize(next);
  for (auto& face : faces) {
    poll.tick(face.size());
    for (std::uint32_t& v : face) v = slot[v];
  }
}

constexpr std::size_t kRingGrain = 1024;

// The points of every ring, welded by key: ring r's points are the entries
// [ring_start[r], ring_start[r + 1]); per entry the first entry with its key,
// and for a first entry its welded vertex.
struct WeldedPoints {
  std::vector<std::size_t> ring_start;
  std::vector<std::uint32_t> first_point;
  std::vector<std::uint32_t> vertex_of;  // set for first points
};

// Per point its key and the key's hash, on the worker pool.
void key_points(const std::vector<std::vector<Point3>>& rings,
                const std::vector<std::size_t>& ring_start, std::vector<Key>& keys,
                std::vector<std::size_t>& hashes, CancelPoll& poll) {
  const std::size_t point_count = ring_start[rings.size()];
  grow_polled(keys, point_count, poll);
  grow_polled(hashes, point_count, poll);
  parallel_pieces(rings.size(), kRingGrain, [&](std::size_t begin, std::size_t end) {
    const KeyHash hash;
    for (std::size_t r = begin; r != end; ++r) {
      std::size_t at = ring_start[r];
      for (const Point3& p : rings[r]) {
        keys[at] = merge_key(p);
        hashes[at] = hash(keys[at]);
        ++at;
      }
    }
  });
}

// Per point the first point with its key, and for a first point the operand
// vertex of its key (UINT32_MAX when none): per shard of keys, on its own
// thread, the first operand vertex and the first point with each key.
void find_first_points(const std::vector<std::pair<VertexHandle, Point3>>& reuse,
                       const std::vector<Key>& keys, const std::vector<std::size_t>& hashes,
                       std::vector<std::uint32_t>& first_point,
                       std::vector<std::uint32_t>& operand) {
  constexpr std::size_t kGrain = 4096;
  std::vector<Key> operand_key(reuse.size());
  std::vector<std::size_t> operand_hash(reuse.size());
  parallel_pieces(reuse.size(), kGrain, [&](std::size_t begin, std::size_t end) {
    const KeyHash hash;
    for (std::size_t i = begin; i != end; ++i) {
      operand_key[i] = merge_key(reuse[i].second);
      operand_hash[i] = hash(operand_key[i]);
    }
  });
  first_point.assign(keys.size(), 0);
  operand.assign(keys.size(), UINT32_MAX);
  auto all = [](std::size_t) { return true; };
  std::vector<std::uint32_t> operand_start;
  const std::vector<std::uint32_t> operand_rows = rows_by_shard(operand_hash, all, operand_start);
  std::vector<std::uint32_t> shard_start;
  const std::vector<std::uint32_t> rows = rows_by_shard(hashes, all, shard_start);
  parallel_pieces(kShards, 1, [&](std::size_t s, std::size_t) {
    // Tens of milliseconds a shard for millions of points: the token is read
    // as it goes.
    CancelPoll poll;
    tsl::robin_map<Key, std::uint32_t, KeyHash, KeyEqual> operand_keys;
    operand_keys.reserve(operand_start[s + 1] - operand_start[s]);
    for (std::uint32_t k = operand_start[s]; k != operand_start[s + 1]; ++k) {
      poll.tick();
      const std::uint32_t i = operand_rows[k];
      operand_keys.try_emplace(operand_key[i], i);
    }
    tsl::robin_map<Key, std::uint32_t, KeyHash, KeyEqual> seen;
    // Sized for the points, each vertex shared by a few rings.
    seen.reserve((shard_start[s + 1] - shard_start[s]) / 2 + 1);
    for (std::uint32_t k = shard_start[s]; k != shard_start[s + 1]; ++k) {
      poll.tick();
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
// first points, then their vertices numbered from the pieces' sums, at the
// operand vertex of their key when there is one.
void number_vertices(const std::vector<std::vector<Point3>>& rings,
                     const std::vector<std::pair<VertexHandle, Point3>>& reuse,
                     const std::vector<std::uint32_t>& operand, WeldedPoints& w,
                     WeldedBoundary& out, CancelPoll& poll) {
  const std::vector<std::size_t>& ring_start = w.ring_start;
  const std::vector<std::uint32_t>& first_point = w.first_point;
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
  grow_polled(out.positions, piece_start[pieces], poll);
  grow_polled(out.existing, piece_start[pieces], poll);
  grow_polled(w.vertex_of, first_point.size(), poll);
  parallel_pieces(rings.size(), kRingGrain, [&](std::size_t begin, std::size_t end) {
    std::uint32_t next = piece_start[begin / kRingGrain];
    for (std::size_t r = begin; r != end; ++r) {
      std::size_t i = ring_start[r];
      for (const Point3& p : rings[r]) {
        if (first_point[i] == i) {
          w.vertex_of[i] = next;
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
}

// Welds the rings' points by key, on the worker pool, leaving the welded
// vertices in out.positions and out.existing.
WeldedPoints weld_points(const std::vector<std::vector<Point3>>& rings,
                         const std::vector<std::pair<VertexHandle, Point3>>& reuse,
                         WeldedBoundary& out, CancelPoll& poll) {
  WeldedPoints w;
  w.ring_start.assign(rings.size() + 1, 0);
  for (std::size_t r = 0; r < rings.size(); ++r) {
    poll.tick();
    w.ring_start[r + 1] = w.ring_start[r] + rings[r].size();
  }
  std::vector<Key> keys;
  std::vector<std::size_t> hashes;
  key_points(rings, w.ring_start, keys, hashes, poll);
  std::vector<std::uint32_t> operand;
  find_first_points(reuse, keys, hashes, w.first_point, operand);
  number_vertices(rings, reuse, operand, w, out, poll);
  return w;
}

// The rings over welded vertices, repeated neighbours dropped, and the rings
// left with no area dropped (per ring on the pool); the rings kept, each of at
// least 3 vertices, in their order.
std::vector<std::vector<std::uint32_t>> welded_faces(const std::vector<std::vector<Point3>>& rings,
                                                     const WeldedPoints& w,
                                                     const std::vector<Point3>& positions,
                                                     const Sources& ring_source, Sources& source,
                                                     CancelPoll& poll) {
  std::vector<std::vector<std::uint32_t>> faces(rings.size());
  parallel_pieces(rings.size(), kRingGrain, [&](std::size_t begin, std::size_t end) {
    std::vector<Point3> points;
    for (std::size_t r = begin; r != end; ++r) {
      std::vector<std::uint32_t>& face = faces[r];
      face.reserve(rings[r].size());
      for (std::size_t i = w.ring_start[r]; i != w.ring_start[r + 1]; ++i) {
        const std::uint32_t v = w.vertex_of[w.first_point[i]];
        if (face.empty() || face.back() != v) face.push_back(v);
      }
      while (face.size() > 1 && face.back() == face.front()) face.pop_back();
      if (face.size() >= 3) {
        points.clear();
        for (std::uint32_t v : face) points.push_back(positions[v]);
        if (ring_plane(points)) continue;
      }
      face.clear();
    }
  });
  if (ring_source.size() == rings.size()) {
    source = ring_source;
  } else {
    source.assign(rings.size(), weld_detail::kNoSource);
  }
  drop_empty_rings(faces, source, poll);
  return faces;
}

// Close vertices merged, then spikes and T-junctions until every edge is
// matched or a pass inserts nothing. After the first call, remove_spikes needs
// to read only the rings the last pass grew. True when it settled: no
// half-edge open, no ring changed since `walks` counted them.
bool settle_junctions(WeldedBoundary& out, std::vector<std::vector<std::uint32_t>>& faces,
                      Sources& source, WalkTracker& walks, CancelPoll& poll) {
  merge_close_vertices(out.positions, out.existing, faces);
  std::vector<std::uint32_t> grown;
  std::size_t open_count = 0;
  remove_spikes(out.positions, faces, source);
  for (int pass = 0;; ++pass) {
    if (!split_at_t_junctions(out.positions, faces, walks, grown, open_count, poll)) {
      return open_count == 0;
    }
    remove_spikes(out.positions, faces, source, poll, walks, grown);
    if (pass + 1 == kMaxPasses) return false;
  }
}

// Repairs what is still open or crowded once the junction passes stopped.
void repair_open(WeldedBoundary& out, std::vector<std::vector<std::uint32_t>>& faces,
                 Sources& source, CancelPoll& poll) {
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    bool crowded = false;
    const bool collapsed =
        collapse_crowded_edges(out.positions, out.existing, faces, crowded, poll);
    if (collapsed) remove_spikes(out.positions, faces, source);
    for (int fold = 0; crowded && fold < kMaxFoldPasses &&
                       merge_crowded_folds(out.positions, faces, source, poll);
         ++fold) {
      remove_spikes(out.positions, faces, source);
    }
    if (!close_open_loops(out.positions, faces, source, poll) && !collapsed) break;
  }
}

// Per half-edge (rings in order, entries in order) the number of its
// undirected edge, below edge_count. Any numbering does: the counts of the
// last junction pass still hold when it settled the rings (and `walks` is
// given), else the edges are indexed anew.
std::vector<std::uint32_t> half_edge_numbers(const std::vector<std::vector<std::uint32_t>>& faces,
                                             std::size_t vertex_count, WalkTracker* walks,
                                             CancelPoll& poll, std::uint32_t& edge_count) {
  std::vector<std::uint32_t> numbers;
  if (walks != nullptr) numbers = walks->edge_numbers(faces, edge_count, poll);
  if (numbers.empty()) {
    const EdgeIndex edges(faces, vertex_count, poll);
    edge_count = static_cast<std::uint32_t>(edges.size());
    for (const auto& face : faces) {
      poll.tick(face.size());
      for (std::size_t i = 0; i < face.size(); ++i) {
        numbers.push_back(edges.find(face[i], face[i + 1 == face.size() ? 0 : i + 1]));
      }
    }
  }
  return numbers;
}

// Per face its component by shared edges (numbers as half_edge_numbers gives
// them); the components numbered by their first face, whose index is left in
// roots.
std::vector<std::uint32_t> face_components(const std::vector<std::vector<std::uint32_t>>& faces,
                                           const std::vector<std::uint32_t>& numbers,
                                           std::uint32_t edge_count, CancelPoll& poll,
                                           std::vector<std::uint32_t>& roots) {
  const auto n = static_cast<std::uint32_t>(faces.size());
  std::vector<std::uint32_t> parent(n);
  for (std::uint32_t f = 0; f < n; ++f) parent[f] = f;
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
      // The smaller root wins, so each root is its component's first face.
      union_find::unite_by_rank(parent, first, f, [](std::uint32_t root) { return root; });
    }
  }
  std::vector<std::uint32_t> component_of(n);
  roots.clear();
  std::vector<std::int64_t> slot(n, -1);
  for (std::uint32_t f = 0; f < n; ++f) {
    poll.tick();
    const std::uint32_t r = union_find::find_root(parent, f);
    if (slot[r] < 0) {
      slot[r] = static_cast<std::int64_t>(roots.size());
      roots.push_back(r);
    }
    component_of[f] = static_cast<std::uint32_t>(slot[r]);
  }
  return component_of;
}

// A ring's share of its component's signed volume, its area, and the volume
// its bend leaves uncertain, all read from the fan of triangles about the
// ring's centroid: they depend on the ring's points and their cyclic order
// only, not on where the ring starts, so a ring and its reverse cancel even
// where the weld has bent them out of one plane. A ring bent by b (the
// greatest distance of a point from the plane through its centroid) bounds a
// volume known only to within its area times b, whatever surface spans it.
struct RingTerms {
  double volume;
  double area;
  double bend_volume;
};

RingTerms ring_terms(const std::vector<Point3>& local) {
  Point3 c{0.0, 0.0, 0.0};
  for (const Point3& p : local) c = c + p;
  c = c * (1.0 / static_cast<double>(local.size()));
  double six_volume = 0.0;
  Point3 twice_area{0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < local.size(); ++i) {
    const Point3& a = local[i];
    const Point3& b = local[i + 1 == local.size() ? 0 : i + 1];
    six_volume += dot(c, cross(a, b));
    twice_area = twice_area + cross(a - c, b - c);
  }
  const double twice = length(twice_area);
  double bend = 0.0;
  if (twice > 0.0) {
    const Point3 n = twice_area * (1.0 / twice);
    for (const Point3& p : local) bend = std::fmax(bend, std::fabs(dot(n, p - c)));
  }
  return RingTerms{six_volume / 6.0, 0.5 * twice, 0.5 * twice * bend};
}

// The shells: every component of non-negative volume in the outer shell, each
// of negative volume a void of its own, in order of first face (all in one
// shell when none is outer). A component without volume, whose mean thickness
// (twice its volume over its area) is below one key step (kMerge), or whose
// volume is within what its rings' bends leave uncertain, is dropped with its
// faces: a sheet where two boundaries coincide within the weld, or a fragment
// the weld folded, bounds nothing the weld can tell from empty.
// Each face's terms on the worker pool, summed per component in face order.
void assign_shells(WeldedBoundary& out, std::vector<std::vector<std::uint32_t>>& faces,
                   const std::vector<std::uint32_t>& component_of,
                   const std::vector<std::uint32_t>& roots, CancelPoll& poll) {
  const auto n = static_cast<std::uint32_t>(faces.size());
  std::vector<double> term(n);
  std::vector<double> area(n);
  std::vector<double> bend(n);
  parallel_pieces(n, WalkTracker::kFaceGrain, [&](std::size_t begin, std::size_t end) {
    std::vector<Point3> local;
    for (std::size_t f = begin; f != end; ++f) {
      const Point3 origin = out.positions[faces[roots[component_of[f]]][0]];
      local.clear();
      for (std::uint32_t v : faces[f]) local.push_back(out.positions[v] - origin);
      const RingTerms t = ring_terms(local);
      term[f] = t.volume;
      area[f] = t.area;
      bend[f] = t.bend_volume;
    }
  });
  std::vector<double> volume(roots.size(), 0.0);
  std::vector<double> surface(roots.size(), 0.0);
  std::vector<double> uncertain(roots.size(), 0.0);
  for (std::uint32_t f = 0; f < n; ++f) {
    poll.tick();
    volume[component_of[f]] += term[f];
    surface[component_of[f]] += area[f];
    uncertain[component_of[f]] += bend[f];
  }
  constexpr std::int64_t kDropped = -1;
  std::vector<std::int64_t> shell_of(roots.size(), 0);
  bool any_outer = false;
  bool any_kept = false;
  for (std::size_t c = 0; c < roots.size(); ++c) {
    if (2.0 * std::fabs(volume[c]) < kMerge * surface[c] || std::fabs(volume[c]) <= uncertain[c]) {
      shell_of[c] = kDropped;
      continue;
    }
    any_kept = true;
    any_outer = any_outer || !(volume[c] < 0.0);
  }
  std::size_t shell_count = any_kept ? 1 : 0;
  for (std::size_t c = 0; c < roots.size(); ++c) {
    if (shell_of[c] == kDropped) continue;
    if (any_outer && volume[c] < 0.0) shell_of[c] = static_cast<std::int64_t>(shell_count++);
  }
  out.shells.assign(shell_count, {});
  std::uint32_t kept = 0;
  for (std::uint32_t f = 0; f < n; ++f) {
    poll.tick();
    const std::int64_t shell = shell_of[component_of[f]];
    if (shell == kDropped) continue;
    out.shells[static_cast<std::size_t>(shell)].push_back(kept);
    if (kept != f) faces[kept] = std::move(faces[f]);
    ++kept;
  }
  faces.resize(kept);
}

// A ring of more than three distinct vertices whose Newell vector is too
// short for a normal at the fixed threshold (ring_normal_fixed, which every
// ring without a face normal fails) would be
// a face that neither triangulates nor meshes: a hole in the mesh of a closed
// result, where the repair leaves fillers a few key steps across (two nearly
// coincident spheres crossing at a pole). Each such ring is cut into a fan of
// triangles, each a face of its own (a triangle meshes as itself), from the
// first vertex whose diagonals no ring walks yet, nor any fan made before it:
// they are then walked once each way, so the edge rule still holds (a ring
// with no such vertex is kept).
// The faces keep their order, the fans in place of their rings.
void fan_faces_without_normal(const std::vector<Point3>& positions,
                              std::vector<std::vector<std::uint32_t>>& faces,
                              std::vector<std::vector<std::uint32_t>>& shells) {
  std::vector<std::uint8_t> flat(faces.size(), 0);
  parallel_pieces(faces.size(), kRingGrain, [&](std::size_t begin, std::size_t end) {
    std::vector<Point3> points;
    std::vector<std::uint32_t> sorted;
    for (std::size_t f = begin; f != end; ++f) {
      const std::vector<std::uint32_t>& ring = faces[f];
      if (ring.size() <= 3) continue;
      points.clear();
      for (std::uint32_t v : ring) points.push_back(positions[v]);
      if (ring_normal_fixed(points)) continue;
      sorted.assign(ring.begin(), ring.end());
      std::sort(sorted.begin(), sorted.end());
      flat[f] = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() ? 1 : 0;
    }
  });
  if (std::find(flat.begin(), flat.end(), 1) == flat.end()) return;
  tsl::robin_set<std::uint64_t, Mix64Hash> edges;
  for (const std::vector<std::uint32_t>& ring : faces) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      edges.insert(pair_key(ring[i], ring[i + 1 == ring.size() ? 0 : i + 1]));
    }
  }
  // The first vertex whose diagonals are new edges, or the ring's size.
  const auto apex_of = [&](const std::vector<std::uint32_t>& ring) {
    const std::size_t m = ring.size();
    for (std::size_t a = 0; a < m; ++a) {
      bool fresh = true;
      for (std::size_t i = 2; i + 1 < m && fresh; ++i) {
        fresh = edges.count(pair_key(ring[a], ring[(a + i) % m])) == 0;
      }
      if (fresh) return a;
    }
    return m;
  };
  std::vector<std::vector<std::uint32_t>> out;
  out.reserve(faces.size());
  std::vector<std::uint32_t> first(faces.size() + 1, 0);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    first[f] = static_cast<std::uint32_t>(out.size());
    const std::vector<std::uint32_t>& ring = faces[f];
    const std::size_t m = ring.size();
    const std::size_t a = flat[f] ? apex_of(ring) : m;
    if (a == m) {
      out.push_back(std::move(faces[f]));
      continue;
    }
    for (std::size_t i = 1; i + 1 < m; ++i) {
      out.push_back({ring[a], ring[(a + i) % m], ring[(a + i + 1) % m]});
      // A later fan takes no diagonal of this one: two fans over one diagonal
      // would walk it four times (triangles laid over their reverses).
      if (i >= 2) edges.insert(pair_key(ring[a], ring[(a + i) % m]));
    }
  }
  first[faces.size()] = static_cast<std::uint32_t>(out.size());
  for (std::vector<std::uint32_t>& shell : shells) {
    std::vector<std::uint32_t> renumbered;
    renumbered.reserve(shell.size());
    for (std::uint32_t f : shell) {
      for (std::uint32_t g = first[f]; g != first[f + 1]; ++g) renumbered.push_back(g);
    }
    shell = std::move(renumbered);
  }
  faces = std::move(out);
}

}  // namespace

WeldedBoundary weld(const std::vector<std::vector<Point3>>& rings,
                    const std::vector<std::pair<VertexHandle, Point3>>& reuse,
                    const std::vector<std::uint32_t>& ring_sources) {
  WeldedBoundary out;
  WeldedPoints points;
  std::vector<std::vector<std::uint32_t>> faces;
  Sources source;
  WalkTracker walks;
  // A stop frees the rings (a million small blocks) on a background thread.
  const ReleaseOnUnwind release(out, points, faces, walks);
  CancelPoll poll(4096);
  points = weld_points(rings, reuse, out, poll);
  faces = welded_faces(rings, points, out.positions, ring_sources, source, poll);
  const bool settled = settle_junctions(out, faces, source, walks, poll);
  // Nothing to repair when the last pass found every edge matched.
  if (!settled) repair_open(out, faces, source, poll);
  std::uint32_t edge_count = 0;
  std::vector<std::uint32_t> numbers =
      half_edge_numbers(faces, out.positions.size(), settled ? &walks : nullptr, poll, edge_count);
  if (split_bridges(out.positions, faces, source, numbers, edge_count, poll)) {
    numbers = half_edge_numbers(faces, out.positions.size(), nullptr, poll, edge_count);
  }
  if (separate_sheets(out.positions, out.existing, faces, numbers, edge_count, poll)) {
    numbers = half_edge_numbers(faces, out.positions.size(), nullptr, poll, edge_count);
  }
  // The joined outlines keep their edges' numbers; dropping the cut points
  // left on their sides does not.
  if (rejoin_pieces(faces, source, numbers, edge_count, out.positions.size(), poll) &&
      drop_seam_vertices(out.positions, out.existing, faces, poll)) {
    numbers = half_edge_numbers(faces, out.positions.size(), nullptr, poll, edge_count);
  }
  // A ring laid over its reverse (pieces of the two operands a weld step
  // apart, welded into one cycle walked both ways) bounds nothing; where it
  // lies on the surface its edges would be walked four times.
  if (drop_reversed_pairs(faces, source, poll)) {
    numbers = half_edge_numbers(faces, out.positions.size(), nullptr, poll, edge_count);
  }
  std::vector<std::uint32_t> roots;
  const std::vector<std::uint32_t> component_of =
      face_components(faces, numbers, edge_count, poll, roots);
  assign_shells(out, faces, component_of, roots, poll);
  fan_faces_without_normal(out.positions, faces, out.shells);
  // Vertices no ring uses go last: renumbering them keeps each face's edges.
  drop_unused_vertices(out, faces, poll);
  out.faces = std::move(faces);
  return out;
}

}  // namespace quorvelid::Boolean
