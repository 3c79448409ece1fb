#include "topology/store/bulk.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <bit>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "base/worker_pool.h"

namespace quorvelid {

// The edge-map side of a bulk append: finding or claiming every vertex pair
// in one hold, and settling the claimed pairs once their edges exist.
//
// A walk is one ring step as Wire::by_vertices takes it (start vertex to end
// vertex); a pair is the unordered pair of vertex rows of one or more walks.
// Per walk only its pair's key, its pair's ordinal and its direction are
// kept, and per pair what the map answered: a large append reads and writes
// little fresh memory, whose first touch costs a page fault per page.
struct BulkEdgeMap {
  using Store = TopologyStore;

  // Direction bits of a walk.
  static constexpr std::uint8_t kLowerFirst = 1;  // start row <= end row
  static constexpr std::uint8_t kSelf = 2;        // start row == end row

  // What the map gave a pair: the edge recorded for it and whether its start
  // is the lower row, or the ordinal of the claim its first walk made (whose
  // edge is filled in once created).
  struct Pair {
    EdgeHandle edge;
    std::uint32_t claim = UINT32_MAX;
    bool lower_first = true;
  };
  struct Claim {
    std::uint64_t key;
    std::uint32_t first_walk;  // the walk that creates the edge
    bool lower_first;
  };
  struct Resolution {
    std::vector<std::uint32_t> pair_of_walk;
    std::vector<Pair> pairs;  // in order of first walk
    std::vector<Claim> claims;
    // The claim ordinals in order of their home slots in the map, for settle().
    std::vector<std::uint32_t> settle_order;
  };

  // How many keys ahead a batch of lookups prefetches: enough misses in
  // flight to hide most of the memory latency, few enough to stay in L1.
  static constexpr std::size_t kPrefetchAhead = 16;

  static std::uint8_t direction(VertexHandle a, VertexHandle b) noexcept {
    return static_cast<std::uint8_t>((a.index <= b.index ? kLowerFirst : 0) |
                                     (a.index == b.index ? kSelf : 0));
  }
  // Store::runs_forward for a walk of these direction bits.
  static bool runs_forward(bool lower_first, std::uint8_t dir) noexcept {
    return (dir & kSelf) != 0 || lower_first == ((dir & kLowerFirst) != 0);
  }

  // Numbers the distinct keys of the walks in order of first walk, through a
  // flat open-addressing table of its own (pair ordinals; at most two thirds
  // full), so that the store's map is probed once per pair, not per walk.
  // Returns each pair's key and first walk.
  static void number_pairs(const std::vector<std::uint64_t>& walk_keys,
                           std::vector<std::uint32_t>& pair_of_walk,
                           std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& first) {
    const std::size_t n = walk_keys.size();
    const std::size_t mask = std::bit_ceil(n + n / 2 + 16) - 1;
    std::vector<std::uint32_t> table(mask + 1, UINT32_MAX);
    pair_of_walk.resize(n);
    keys.reserve(n / 2 + 1);
    first.reserve(n / 2 + 1);
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kPrefetchAhead < n) {
        __builtin_prefetch(&table[mix64(walk_keys[i + kPrefetchAhead]) & mask], 1, 3);
      }
      const std::uint64_t k = walk_keys[i];
      std::size_t j = mix64(k) & mask;
      while (table[j] != UINT32_MAX && keys[table[j]] != k) j = (j + 1) & mask;
      if (table[j] == UINT32_MAX) {
        table[j] = static_cast<std::uint32_t>(keys.size());
        keys.push_back(k);
        first.push_back(static_cast<std::uint32_t>(i));
      }
      pair_of_walk[i] = table[j];
    }
  }

  // Resolves every walk against the edge map. A pair that is neither recorded
  // nor pending is claimed (recorded as pending) by its first walk, which
  // creates its edge; claims are numbered in that order. A pair pending for
  // another creator first releases every claim made here, waits for that
  // creator and starts over, so no claim is held while waiting. Each pair is
  // looked up once, in the order of its home slot (one sweep over the map),
  // the next few prefetched meanwhile.
  static Resolution resolve(Store& store, const std::vector<std::uint64_t>& walk_keys,
                            const std::vector<std::uint8_t>& walk_dirs) {
    Resolution out;
    std::vector<std::uint64_t> keys;
    std::vector<std::uint32_t> first;
    number_pairs(walk_keys, out.pair_of_walk, keys, first);
    const std::vector<std::uint32_t> order = PairEdgeMap::slot_order(keys);
    out.pairs.resize(keys.size());
    // Everything below the lock is allocated first: once pairs are claimed,
    // nothing may fail before the claims are handed back.
    std::vector<std::uint64_t> taken;
    taken.reserve(keys.size());
    out.claims.reserve(keys.size());
    out.settle_order.reserve(keys.size());
    {
      std::unique_lock lock(store.edge_map_mutex_);
      try {
        // Room for every claim up front: no rebuild in the middle of the walk.
        store.edge_map_.reserve(store.edge_map_.size() + keys.size());
        claim_all(store, keys, first, order, walk_dirs, out.pairs, taken, lock);
      } catch (...) {
        for (std::uint64_t k : taken) store.edge_map_.erase(k);
        lock.unlock();
        store.edge_map_settled_.notify_all();
        throw;
      }
    }
    // Claims numbered in order of first walk.
    for (std::size_t p = 0; p < keys.size(); ++p) {
      if (out.pairs[p].claim == UINT32_MAX) continue;
      out.pairs[p].claim = static_cast<std::uint32_t>(out.claims.size());
      out.claims.push_back(Claim{keys[p], first[p], out.pairs[p].lower_first});
    }
    for (std::uint32_t p : order) {
      if (out.pairs[p].claim != UINT32_MAX) out.settle_order.push_back(out.pairs[p].claim);
    }
    return out;
  }

  // The probes of resolve(): a claimed pair gets claim 0 (numbered later) and
  // its key in `taken`.
  static void claim_all(Store& store, const std::vector<std::uint64_t>& keys,
                        const std::vector<std::uint32_t>& first,
                        const std::vector<std::uint32_t>& order,
                        const std::vector<std::uint8_t>& walk_dirs, std::vector<Pair>& pairs,
                        std::vector<std::uint64_t>& taken, std::unique_lock<RwLock>& lock) {
    for (;;) {
      taken.clear();
      bool restart = false;
      for (std::size_t q = 0; q < order.size() && !restart; ++q) {
        if (q + kPrefetchAhead < order.size()) {
          store.edge_map_.prefetch(keys[order[q + kPrefetchAhead]]);
        }
        const std::uint32_t p = order[q];
        // One probe: a pair seen for the first time is claimed by the same
        // probe that finds it missing. The pairs are distinct, so a pending
        // entry is always another creator's.
        const bool lower_first = (walk_dirs[first[p]] & kLowerFirst) != 0;
        const auto [entry, inserted] =
            store.edge_map_.try_emplace(keys[p], PairEdge{EdgeHandle{}, lower_first, true});
        if (inserted) {
          pairs[p] = Pair{EdgeHandle{}, 0, lower_first};
          taken.push_back(keys[p]);
        } else if (!entry.pending) {
          pairs[p] = Pair{entry.edge, UINT32_MAX, entry.lower_first};
        } else {
          for (std::uint64_t k : taken) store.edge_map_.erase(k);
          taken.clear();
          store.edge_map_settled_.notify_all();
          store.edge_map_settled_.wait(lock);
          restart = true;
        }
      }
      if (!restart) return;
    }
  }

  // Records the created edges for the claimed pairs (insert_or_assign, as
  // add_edge: clear() may have dropped a claim meanwhile), or drops the claims
  // when nothing was created; wakes every waiter.
  static void settle(Store& store, const Resolution& resolved,
                     const std::vector<EdgeHandle>* created) noexcept {
    const std::vector<Claim>& claims = resolved.claims;
    const std::vector<std::uint32_t>& order = resolved.settle_order;
    {
      std::unique_lock lock(store.edge_map_mutex_);
      for (std::size_t q = 0; q < order.size(); ++q) {
        if (q + kPrefetchAhead < order.size()) {
          store.edge_map_.prefetch(claims[order[q + kPrefetchAhead]].key);
        }
        const Claim& c = claims[order[q]];
        if (created != nullptr) {
          store.edge_map_.insert_or_assign(c.key,
                                           PairEdge{(*created)[order[q]], c.lower_first, false});
        } else {
          store.edge_map_.erase(c.key);
        }
      }
    }
    store.edge_map_settled_.notify_all();
  }
};

namespace Bulk {

namespace {

struct VertexHash {
  std::size_t operator()(const VertexHandle& h) const noexcept {
    return mix64(h.id ^ (std::uint64_t{h.index} << 40 | std::uint64_t{h.index} >> 24));
  }
};

// Per vertex met along a cell's rings: its place in the cell's vertex list and
// the last ring that listed it.
struct Meeting {
  std::uint32_t vertex;
  std::uint32_t ring;
};
using MeetingMap = tsl::robin_map<VertexHandle, Meeting, VertexHash>;

bool forward_at(const WireRecord& w, std::size_t i) {
  return i < w.orientations.size() ? w.orientations[i] : true;
}

// Appends below this many rings stay on the calling thread: each parallel
// phase costs a round trip to the pool (tens of microseconds), about what the
// serial loop spends on a few hundred rings.
constexpr std::size_t kParallelRings = 1024;
// Rings per piece of a parallel phase.
constexpr std::size_t kRingGrain = 256;
// Parent lists are sharded by runs of this many rows, so that two shards
// rarely write the same cache line of a table.
constexpr std::uint32_t kShardRun = 16;

// body(begin, end) over [0, n): on the pool in pieces of `grain`, or in one
// piece on this thread.
template <class Body>
void for_pieces(bool parallel, std::size_t n, std::size_t grain, Body&& body) {
  if (parallel) {
    WorkerPool::parallel_for(n, grain, body);
  } else if (n > 0) {
    body(std::size_t{0}, n);
  }
}

// The main loop of add_cell_by_rings: per ring, in order, the edges of the
// pairs it claims first (TopologyStore::add_edge_no_share), its closed wire
// (TopologyStore::add_wire) and its face (TopologyStore::add_face, no holes),
// with every parent list as those calls leave it. Fills created (per claim,
// its edge) and returns the faces.
//
// The rows of every kind are appended at once and the ids drawn as one block,
// handed out in the order the calls draw them: ring f's ids start after the
// edges of the claims of the rings before it and two ids per earlier ring.
// Rows are then filled in place, ring by ring, on the worker pool for a large
// append: first the edges (a wire names edges claimed by earlier rings), then
// wires and faces. Parent lists (vertex edge lists, edge wire and face lists)
// are appended in the serial order by sharding their owners: each shard walks
// every claim and every ring step in order and writes only the rows it owns,
// so each list is written by one thread in the order of the serial loop. The
// caller holds no lock; the face, wire, edge and vertex tables are held here.
std::vector<FaceHandle> append_rings(TopologyStore& store,
                                     const std::vector<std::vector<std::uint32_t>>& rings,
                                     const std::vector<VertexHandle>& vertices,
                                     const std::vector<std::uint32_t>& ring_steps,
                                     const std::vector<std::uint8_t>& walk_dirs,
                                     const BulkEdgeMap::Resolution& resolved,
                                     std::vector<EdgeHandle>& created) {
  const std::vector<std::uint32_t>& pair_of_walk = resolved.pair_of_walk;
  const std::vector<BulkEdgeMap::Pair>& pairs = resolved.pairs;
  const std::vector<BulkEdgeMap::Claim>& claims = resolved.claims;
  const std::size_t ring_count = rings.size();
  const std::size_t claim_count = claims.size();
  const std::size_t step_count = ring_steps.back();

  // claim_begin[f]: the claims made by rings before f (claims are numbered in
  // order of their first walk).
  std::vector<std::uint32_t> claim_begin(ring_count + 1);
  {
    std::uint32_t c = 0;
    for (std::size_t f = 0; f < ring_count; ++f) {
      claim_begin[f] = c;
      while (c < claim_count && claims[c].first_walk < ring_steps[f + 1]) ++c;
    }
    claim_begin[ring_count] = c;
  }
  created.resize(claim_count);
  std::vector<FaceHandle> faces(ring_count);
  std::vector<WireHandle> wires(ring_count);
  // Per claim its vertex rows, per step its edge row: what the shards walk.
  std::vector<std::uint32_t> claim_ends(2 * claim_count);
  std::vector<std::uint32_t> step_edge(step_count);

  const bool parallel = ring_count >= kParallelRings && !WorkerPool::serial_only();
  const std::size_t shards =
      parallel ? std::clamp<std::size_t>(WorkerPool::size(), 1, 64) : std::size_t{1};

  std::unique_lock face_lock(store.faces.mutex);
  std::unique_lock wire_lock(store.wires.mutex);
  std::unique_lock edge_lock(store.edges.mutex);
  std::unique_lock vertex_lock(store.vertices.mutex);
  const std::uint32_t edge_row = store.edges.append_default_locked(claim_count);
  const std::uint32_t wire_row = store.wires.append_default_locked(ring_count);
  const std::uint32_t face_row = store.faces.append_default_locked(ring_count);
  const TopologyId first_id = next_topology_ids(claim_count + 2 * std::uint64_t{ring_count});
  const auto ring_id = [&](std::size_t f) { return first_id + claim_begin[f] + 2 * f; };

  for_pieces(parallel, ring_count, kRingGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t f = begin; f < end; ++f) {
      const auto& ring = rings[f];
      for (std::uint32_t c = claim_begin[f]; c < claim_begin[f + 1]; ++c) {
        const std::size_t i = claims[c].first_walk - ring_steps[f];
        EdgeRecord& record = store.edges.at_locked(edge_row + c);
        record.id = ring_id(f) + (c - claim_begin[f]);
        record.start = vertices[ring[i]];
        record.end = vertices[ring[i + 1 < ring.size() ? i + 1 : 0]];
        created[c] = EdgeHandle{record.id, edge_row + c};
        claim_ends[2 * c] = record.start.index;
        claim_ends[2 * c + 1] = record.end.index;
      }
    }
  });
  for_pieces(parallel, ring_count, kRingGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t f = begin; f < end; ++f) {
      const TopologyId wire_id = ring_id(f + 1) - 2;
      const auto w = static_cast<std::uint32_t>(wire_row + f);
      const auto fr = static_cast<std::uint32_t>(face_row + f);
      wires[f] = WireHandle{wire_id, w};
      faces[f] = FaceHandle{wire_id + 1, fr};
      WireRecord& wire = store.wires.at_locked(w);
      const std::uint32_t first = ring_steps[f];
      const std::uint32_t last = ring_steps[f + 1];
      wire.edges.reserve(last - first);
      wire.orientations.reserve(last - first);
      for (std::uint32_t s = first; s < last; ++s) {
        const BulkEdgeMap::Pair& pair = pairs[pair_of_walk[s]];
        const EdgeHandle e = pair.claim == UINT32_MAX ? pair.edge : created[pair.claim];
        wire.edges.push_back(e);
        wire.orientations.push_back(BulkEdgeMap::runs_forward(pair.lower_first, walk_dirs[s]));
        step_edge[s] = e.index;
      }
      wire.closed = true;
      wire.id = wire_id;
      wire.faces.push_back(faces[f]);
      FaceRecord& face = store.faces.at_locked(fr);
      face.id = wire_id + 1;
      face.external_boundary = wires[f];
    }
  });
  const std::size_t vertex_rows = store.vertices.size_locked();
  const std::size_t edge_rows = store.edges.size_locked();
  for_pieces(parallel, shards, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t shard = begin; shard < end; ++shard) {
      const auto mine = [&](std::uint32_t row) { return row / kShardRun % shards == shard; };
      // The vertex edge lists, in order of creation.
      for (std::size_t c = 0; c < claim_count; ++c) {
        for (std::size_t k = 2 * c; k < 2 * c + 2; ++k) {
          const std::uint32_t v = claim_ends[k];
          if (v < vertex_rows && mine(v)) {
            append_unique_new(store.vertices.at_locked(v).edges, created[c]);
          }
        }
      }
      // Each edge's wire and face lists, ring by ring: each list is its own,
      // so one walk leaves them as add_wire and add_face one after the other do.
      for (std::size_t f = 0; f < ring_count; ++f) {
        for (std::uint32_t s = ring_steps[f]; s < ring_steps[f + 1]; ++s) {
          const std::uint32_t e = step_edge[s];
          if (e >= edge_rows || !mine(e)) continue;
          EdgeRecord& edge = store.edges.at_locked(e);
          edge.wires.push_back(wires[f]);
          append_unique_new(edge.faces, faces[f]);
        }
      }
    }
  });
  store.edges.publish_locked();
  store.wires.publish_locked();
  store.faces.publish_locked();
  return faces;
}

}  // namespace

CellRings read_cell_rings(const TopologyStore& store, CellHandle cell) {
  CellRings out;
  std::vector<ShellHandle> shells;
  {
    std::shared_lock lock(store.cells.mutex);
    const CellRecord& r = store.cells.at_locked(cell);
    shells.reserve(r.inner_shells.size() + 1);
    shells.push_back(r.outer_shell);
    shells.insert(shells.end(), r.inner_shells.begin(), r.inner_shells.end());
  }
  std::vector<FaceHandle> faces;
  out.shell_faces.reserve(shells.size() + 1);
  out.shell_faces.push_back(0);
  {
    std::shared_lock lock(store.shells.mutex);
    for (const ShellHandle& s : shells) {
      const ShellRecord& r = store.shells.at_locked(s);
      faces.insert(faces.end(), r.faces.begin(), r.faces.end());
      out.shell_faces.push_back(static_cast<std::uint32_t>(faces.size()));
    }
  }
  std::vector<WireHandle> wires;
  wires.reserve(faces.size());
  out.face_rings.reserve(faces.size() + 1);
  out.face_rings.push_back(0);
  {
    std::shared_lock lock(store.faces.mutex);
    for (const FaceHandle& f : faces) {
      const FaceRecord& r = store.faces.at_locked(f);
      wires.push_back(r.external_boundary);
      wires.insert(wires.end(), r.internal_boundaries.begin(), r.internal_boundaries.end());
      out.face_rings.push_back(static_cast<std::uint32_t>(wires.size()));
    }
  }
  out.ring_entries.reserve(wires.size() + 1);
  out.ring_entries.push_back(0);
  out.ring_vertices.reserve(wires.size() * 4);
  // Per ring entry, its vertex's place in out.vertices: positions are read
  // once per vertex and copied out to the entries afterwards.
  std::vector<std::uint32_t> place;
  place.reserve(wires.size() * 4);
  {
    // Wire::vertices of each wire, its repeats dropped (first kept), and the
    // cell's vertices in order of first meeting: one probe per walked vertex
    // serves both, a vertex being a repeat when its last ring is this one.
    MeetingMap met;
    met.reserve(wires.size() + 16);
    std::shared_lock wire_lock(store.wires.mutex);
    std::shared_lock edge_lock(store.edges.mutex);
    const auto walk = [&](VertexHandle v, std::uint32_t ring) {
      const auto [it, inserted] =
          met.try_emplace(v, Meeting{static_cast<std::uint32_t>(out.vertices.size()), ring});
      if (inserted) {
        out.vertices.push_back(v);
      } else if (it->second.ring == ring) {
        return;
      } else {
        it.value().ring = ring;
      }
      out.ring_vertices.push_back(v);
      place.push_back(it->second.vertex);
    };
    for (std::size_t k = 0; k < wires.size(); ++k) {
      const WireRecord& r = store.wires.at_locked(wires[k]);
      const auto ring = static_cast<std::uint32_t>(k);
      const std::size_t n = r.edges.size();
      for (std::size_t i = 0; i < n; ++i) {
        const EdgeRecord& e = store.edges.at_locked(r.edges[i]);
        walk(forward_at(r, i) ? e.start : e.end, ring);
      }
      if (!r.closed && n > 0) {
        const EdgeRecord& last = store.edges.at_locked(r.edges[n - 1]);
        walk(forward_at(r, n - 1) ? last.end : last.start, ring);
      }
      out.ring_entries.push_back(static_cast<std::uint32_t>(out.ring_vertices.size()));
    }
  }
  out.points.reserve(out.vertices.size());
  {
    std::shared_lock lock(store.vertices.mutex);
    for (const VertexHandle& v : out.vertices) {
      const VertexRecord& r = store.vertices.at_locked(v);
      out.points.push_back(Point3{r.x, r.y, r.z});
    }
  }
  out.ring_points.reserve(place.size());
  for (std::uint32_t i : place) out.ring_points.push_back(out.points[i]);
  return out;
}

CellHandle add_cell_by_rings(TopologyStore& store, const std::vector<Point3>& positions,
                             const std::vector<std::optional<VertexHandle>>& existing,
                             const std::vector<std::vector<std::uint32_t>>& rings,
                             const std::vector<std::vector<std::uint32_t>>& shells) {
  // Checks first: nothing below may fail but allocation.
  if (existing.size() != positions.size()) {
    throw DomainError("add_cell_by_rings: one entry of existing per position");
  }
  for (const auto& ring : rings) {
    if (ring.size() < 2) throw DomainError(kWireTooShort);
    for (std::uint32_t v : ring) {
      if (v >= positions.size()) throw DomainError("add_cell_by_rings: vertex index out of range");
    }
  }
  if (shells.empty()) throw DomainError("add_cell_by_rings: a cell needs an outer shell");
  for (const auto& s : shells) {
    for (std::uint32_t f : s) {
      if (f >= rings.size()) throw DomainError("add_cell_by_rings: face index out of range");
    }
  }

  std::uint64_t new_vertices = 0;
  std::uint64_t edge_bound = 0;
  for (const auto& e : existing) new_vertices += e ? 0 : 1;
  for (const auto& r : rings) edge_bound += r.size();
  store.vertices.reserve(new_vertices);
  store.edges.reserve(edge_bound);
  store.wires.reserve(rings.size());
  store.faces.reserve(rings.size());
  store.shells.reserve(shells.size());
  store.cells.reserve(1);

  // New vertices, in list order.
  std::vector<VertexHandle> vertices(positions.size());
  {
    std::unique_lock lock(store.vertices.mutex);
    for (std::size_t i = 0; i < positions.size(); ++i) {
      if (existing[i]) {
        vertices[i] = *existing[i];
        continue;
      }
      vertices[i] = store.vertices.emplace_locked([&](VertexRecord& r) noexcept {
        r.x = positions[i].x;
        r.y = positions[i].y;
        r.z = positions[i].z;
      });
    }
  }

  // The walks as Wire::by_vertices takes them: consecutive vertices, then the
  // closing step unless the ring has exactly two vertices.
  std::vector<std::uint32_t> ring_steps(rings.size() + 1, 0);
  std::vector<std::uint64_t> walk_keys;
  std::vector<std::uint8_t> walk_dirs;
  walk_keys.reserve(edge_bound);
  walk_dirs.reserve(edge_bound);
  for (std::size_t f = 0; f < rings.size(); ++f) {
    // Each ring is its own allocation: the next few are fetched meanwhile.
    if (f + 4 < rings.size()) __builtin_prefetch(rings[f + 4].data());
    const auto& ring = rings[f];
    const std::size_t n = ring.size();
    const std::size_t steps = n == 2 ? 1 : n;
    for (std::size_t i = 0; i < steps; ++i) {
      const VertexHandle a = vertices[ring[i]];
      const VertexHandle b = vertices[ring[i + 1 < n ? i + 1 : 0]];
      walk_keys.push_back(PairEdgeMap::key(a.index, b.index));
      walk_dirs.push_back(BulkEdgeMap::direction(a, b));
    }
    ring_steps[f + 1] = static_cast<std::uint32_t>(walk_keys.size());
  }
  BulkEdgeMap::Resolution resolved = BulkEdgeMap::resolve(store, walk_keys, walk_dirs);
  const std::vector<std::uint32_t>& pair_of_walk = resolved.pair_of_walk;
  const std::vector<BulkEdgeMap::Pair>& pairs = resolved.pairs;

  // Per ring: its new edges, its wire, its face (the order of ids and rows).
  std::vector<EdgeHandle> created;
  std::vector<FaceHandle> faces;
  try {
    faces = append_rings(store, rings, vertices, ring_steps, walk_dirs, resolved, created);
  } catch (...) {
    // The rows go with the caller's rollback; the claims must go now.
    BulkEdgeMap::settle(store, resolved, nullptr);
    throw;
  }
  BulkEdgeMap::settle(store, resolved, &created);

  // Shell::by_faces: closed when every edge of its faces' lists occurs twice.
  // Each pair names one edge (a new one per claim; the map records an edge
  // under its own pair only), so walks are counted per pair in a flat array.
  std::vector<bool> closed(shells.size(), true);
  std::vector<std::uint32_t> walks(pairs.size(), 0);
  for (std::size_t s = 0; s < shells.size(); ++s) {
    for (std::uint32_t f : shells[s]) {
      for (std::uint32_t k = ring_steps[f]; k < ring_steps[f + 1]; ++k) ++walks[pair_of_walk[k]];
    }
    // Every counted pair is checked and reset for the next shell.
    for (std::uint32_t f : shells[s]) {
      for (std::uint32_t k = ring_steps[f]; k < ring_steps[f + 1]; ++k) {
        std::uint32_t& n = walks[pair_of_walk[k]];
        if (n == 0) continue;
        if (n != 2) closed[s] = false;
        n = 0;
      }
    }
  }

  std::unique_lock cell_lock(store.cells.mutex);
  std::unique_lock shell_lock(store.shells.mutex);
  std::unique_lock face_lock(store.faces.mutex);
  std::vector<ShellHandle> shell_handles;
  shell_handles.reserve(shells.size());
  for (std::size_t s = 0; s < shells.size(); ++s) {
    // TopologyStore::add_shell.
    ShellRecord record;
    record.faces.reserve(shells[s].size());
    for (std::uint32_t f : shells[s]) record.faces.push_back(faces[f]);
    record.closed = closed[s];
    const ShellHandle sh = store.shells.append_locked(std::move(record));
    for (const FaceHandle& f : store.shells.at_locked(sh.index).faces) {
      if (store.faces.contains_locked(f.index)) store.faces.at_locked(f.index).shells.push_back(sh);
    }
    shell_handles.push_back(sh);
  }
  // TopologyStore::add_cell.
  CellRecord record;
  record.outer_shell = shell_handles.front();
  record.inner_shells.assign(shell_handles.begin() + 1, shell_handles.end());
  const CellHandle cell = store.cells.append_locked(std::move(record));
  for (const ShellHandle& sh : shell_handles) {
    if (store.shells.contains_locked(sh.index))
      store.shells.at_locked(sh.index).cells.push_back(cell);
  }
  for (const ShellHandle& sh : shell_handles) {
    if (!store.shells.contains_locked(sh.index)) continue;
    for (const FaceHandle& f : store.shells.at_locked(sh.index).faces) {
      if (store.faces.contains_locked(f.index)) {
        append_unique_new(store.faces.at_locked(f.index).cells, cell);
      }
    }
  }
  return cell;
}

}  // namespace Bulk

}  // namespace quorvelid
