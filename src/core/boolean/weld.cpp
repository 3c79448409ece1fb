#include "boolean/weld.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/cancel.h"
#include "base/numeric.h"
#include "base/hash.h"
#include "base/union_find.h"
#include "boolean/polygon.h"
#include "boolean/weld_detail.h"
#include "boolean/weld_edges.h"
#include "boolean/weld_junctions.h"
#include "boolean/weld_repair.h"

namespace quorvelid::Boolean {

using weld_detail::close_open_loops;
using weld_detail::collapse_crowded_edges;
using weld_detail::EdgeIndex;
using weld_detail::kMerge;
using weld_detail::merge_crowded_folds;
using weld_detail::parallel_pieces;
using weld_detail::remove_spikes;
using weld_detail::split_at_t_junctions;
using weld_detail::WalkTracker;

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

Key key_of(Point3 p) noexcept { return {merge_key(p.x), merge_key(p.y), merge_key(p.z)}; }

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
      union_find::unite_by_rank(parent, i, j, rank);
    }
  }
  if (parent.empty()) return;
  for (std::uint32_t k = 0; k < n; ++k) parent[k] = union_find::find_root(parent, k);
  parallel_pieces(faces.size(), 1024, [&](std::size_t begin, std::size_t end) {
    for (std::size_t f = begin; f != end; ++f) {
      for (std::uint32_t& v : faces[f]) v = parent[v];
    }
  });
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

std::int64_t merge_key(double x) noexcept { return round_saturated(x * 1000000.0); }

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
      // The smaller root wins, so each root is its component's first face.
      union_find::unite_by_rank(parent, first, f, [](std::uint32_t root) { return root; });
    }
  }
  std::vector<std::uint32_t> component_of(n);
  std::vector<std::uint32_t> roots;
  std::vector<std::int64_t> slot(n, -1);
  for (std::uint32_t f = 0; f < n; ++f) {
    const std::uint32_t r = union_find::find_root(parent, f);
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
