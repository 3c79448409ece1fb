#include "topology/store/bulk.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

#include "base/cancel.h"
#include "base/worker_pool.h"

namespace quorvelid::Bulk {

namespace {

// The edge-map side of a bulk append: every vertex pair found or claimed in
// one hold (TopologyStore::claim_edges), and the claimed pairs settled once
// their edges exist.
//
// A walk is one ring step as Wire::by_vertices takes it (start vertex to end
// vertex); a pair is the unordered pair of vertex rows of one or more walks.
// Per walk only its pair's key, its pair's ordinal and its direction are
// kept, and per pair what the map answered: a large append reads and writes
// little fresh memory, whose first touch costs a page fault per page.

// Direction bits of a walk.
constexpr std::uint8_t kLowerFirst = 1;  // start row <= end row
constexpr std::uint8_t kSelf = 2;        // start row == end row

std::uint8_t direction(std::uint32_t a, std::uint32_t b) noexcept {
  return static_cast<std::uint8_t>((a <= b ? kLowerFirst : 0) | (a == b ? kSelf : 0));
}
std::uint8_t direction(VertexHandle a, VertexHandle b) noexcept {
  return direction(a.index, b.index);
}
// TopologyStore::add_edge_directed's direction for a walk of these bits.
bool runs_forward(bool lower_first, std::uint8_t dir) noexcept {
  return (dir & kSelf) != 0 || lower_first == ((dir & kLowerFirst) != 0);
}

// A pair this append claimed: its edge is created by its first walk.
struct Claim {
  std::uint64_t key;
  std::uint32_t first_walk;
  std::uint32_t pair;
};
struct Resolution {
  std::vector<std::uint32_t> pair_of_walk;
  // Per pair, in order of first walk, the entry the map gave it. A claimed
  // pair's entry is pending until append_rings names its new edge.
  std::vector<PairEdge> pairs;
  std::vector<Claim> claims;  // in order of first walk
  // The claim ordinals in order of their home slots in the map, for settle().
  std::vector<std::uint32_t> settle_order;
};

// Numbers the distinct keys of the walks in order of first walk, through a
// flat open-addressing table of its own (pair ordinals; at most two thirds
// full), so that the store's map is probed once per pair, not per walk.
// Returns each pair's key and first walk.
void number_pairs(const std::vector<std::uint64_t>& walk_keys,
                  std::vector<std::uint32_t>& pair_of_walk, std::vector<std::uint64_t>& keys,
                  std::vector<std::uint32_t>& first) {
  constexpr std::size_t kAhead = PairEdgeMap::kPrefetchAhead;
  const std::size_t n = walk_keys.size();
  const std::size_t mask = std::bit_ceil(n + n / 2 + 16) - 1;
  std::vector<std::uint32_t> table(mask + 1, UINT32_MAX);
  pair_of_walk.resize(n);
  keys.reserve(n / 2 + 1);
  first.reserve(n / 2 + 1);
  // Millions of walks take a hundred milliseconds and more: the token is read
  // as it goes (the caller has paused the hook: polls run no handler).
  CancelPoll poll;
  for (std::size_t i = 0; i < n; ++i) {
    poll.tick();
    if (i + kAhead < n) __builtin_prefetch(&table[mix64(walk_keys[i + kAhead]) & mask], 1, 3);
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
// creates its edge; claims are numbered in that order. Each pair is looked up
// once, in the order of its home slot (one sweep over the map).
Resolution resolve(TopologyStore& store, const std::vector<std::uint64_t>& walk_keys,
                   const std::vector<std::uint8_t>& walk_dirs) {
  Resolution out;
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> first;
  number_pairs(walk_keys, out.pair_of_walk, keys, first);
  const std::vector<std::uint32_t> order = PairEdgeMap::slot_order(keys);
  std::vector<bool> lower_first(keys.size());
  for (std::size_t p = 0; p < keys.size(); ++p) {
    lower_first[p] = (walk_dirs[first[p]] & kLowerFirst) != 0;
  }
  // Everything is allocated before the claims: once pairs are claimed,
  // nothing may fail before settle() hands them back.
  out.claims.reserve(keys.size());
  out.settle_order.reserve(keys.size());
  std::vector<std::uint32_t> claim_of(keys.size(), UINT32_MAX);
  store.claim_edges(keys, order, lower_first, out.pairs);
  // Claims numbered in order of first walk.
  for (std::size_t p = 0; p < keys.size(); ++p) {
    if (!out.pairs[p].pending) continue;
    claim_of[p] = static_cast<std::uint32_t>(out.claims.size());
    out.claims.push_back(Claim{keys[p], first[p], static_cast<std::uint32_t>(p)});
  }
  for (std::uint32_t p : order) {
    if (claim_of[p] != UINT32_MAX) out.settle_order.push_back(claim_of[p]);
  }
  return out;
}

// Records the created edges for the claimed pairs (created: append_rings
// named them), or drops the claims when nothing was created.
void settle(TopologyStore& store, const Resolution& resolved, bool created) noexcept {
  store.settle_edge_claims(resolved.settle_order.size(), [&](std::size_t q) {
    const Claim& c = resolved.claims[resolved.settle_order[q]];
    return std::pair{c.key, created ? std::optional(resolved.pairs[c.pair]) : std::nullopt};
  });
}

// Per vertex met along a cell's rings: its place in the cell's vertex list and
// the last ring that listed it.
struct Meeting {
  std::uint32_t vertex;
  std::uint32_t ring;
};
using MeetingMap = tsl::robin_map<VertexHandle, Meeting, HandleHash>;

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
// piece on this thread. Called under the table locks: its polls read the
// operation's token only, never the hook (base/hook_gate.h).
template <class Body>
void for_pieces(bool parallel, std::size_t n, std::size_t grain, Body&& body) {
  WorkerPool::parallel_pieces(n, parallel ? grain : n, body);
}

// The main loop of add_cell_by_rings: per ring, in order, the edges of the
// pairs it claims first (TopologyStore::add_edge_no_share), its closed wire
// (TopologyStore::add_wire) and its face (TopologyStore::add_face, no holes),
// with every parent list as those calls leave it.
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
// worker threads write rows and lists under the holds the calling thread
// took; they take no lock themselves.
class RingAppend {
 public:
  RingAppend(TopologyStore& store, const std::vector<std::vector<std::uint32_t>>& rings,
             const std::vector<VertexHandle>& vertices,
             const std::vector<std::uint32_t>& ring_steps,
             const std::vector<std::uint8_t>& walk_dirs, Resolution& resolved)
      : store_(store),
        rings_(rings),
        vertices_(vertices),
        ring_steps_(ring_steps),
        walk_dirs_(walk_dirs),
        resolved_(resolved),
        claim_begin_(claims_by_ring()),
        faces_(rings.size()),
        wires_(rings.size()),
        claim_ends_(2 * resolved.claims.size()),
        step_edge_(ring_steps.back()),
        parallel_(rings.size() >= kParallelRings && !WorkerPool::serial_only()),
        shards_(parallel_ ? std::clamp<std::size_t>(WorkerPool::size(), 1, 64) : 1) {}

  // The whole append; returns the faces. The caller holds no lock.
  std::vector<FaceHandle> run() {
    const Hold hold(store_);
    hold_ = &hold;
    check_recorded_edges();
    append_rows_and_draw_ids();
    fill_claimed_edges();
    fill_wires_and_faces();
    list_parents();
    hold_->publish<TopologyKind::Edge>();
    hold_->publish<TopologyKind::Wire>();
    hold_->publish<TopologyKind::Face>();
    return std::move(faces_);
  }

 private:
  // Per ring, the first of the claims it makes (claims are numbered in order
  // of their first walk); one entry per ring plus one.
  std::vector<std::uint32_t> claims_by_ring() const {
    const std::vector<Claim>& claims = resolved_.claims;
    std::vector<std::uint32_t> begin(rings_.size() + 1);
    std::uint32_t c = 0;
    for (std::size_t f = 0; f < rings_.size(); ++f) {
      begin[f] = c;
      while (c < claims.size() && claims[c].first_walk < ring_steps_[f + 1]) ++c;
    }
    begin[rings_.size()] = c;
    return begin;
  }

  // The first id of ring f's block: its claimed edges, then its wire and face.
  [[nodiscard]] TopologyId ring_id(std::size_t f) const {
    return first_id_ + claim_begin_[f] + 2 * f;
  }

  // The map's rows of the edges recorded before this append are rows of the
  // edge table: one past it could only be met while clear() ran, whose
  // vertices this append's were.
  void check_recorded_edges() const {
    const std::size_t rows = hold_->size<TopologyKind::Edge>();
    for (const PairEdge& pair : resolved_.pairs) {
      if (!pair.pending && pair.edge >= rows) throw StaleHandleError();
    }
  }

  // Default rows for every edge, wire and face, and their ids as one block.
  void append_rows_and_draw_ids() {
    const std::size_t claim_count = resolved_.claims.size();
    edge_row_ = hold_->append_default<TopologyKind::Edge>(claim_count);
    wire_row_ = hold_->append_default<TopologyKind::Wire>(rings_.size());
    face_row_ = hold_->append_default<TopologyKind::Face>(rings_.size());
    first_id_ = next_topology_ids(claim_count + 2 * std::uint64_t{rings_.size()});
  }

  // The edge of each claim, from its first walk; the claimed pair's entry
  // names it from now on.
  void fill_claimed_edges() {
    for_pieces(parallel_, rings_.size(), kRingGrain, [&](std::size_t begin, std::size_t end) {
      for (std::size_t f = begin; f < end; ++f) {
        const auto& ring = rings_[f];
        for (std::uint32_t c = claim_begin_[f]; c < claim_begin_[f + 1]; ++c) {
          const Claim& claim = resolved_.claims[c];
          const std::size_t i = claim.first_walk - ring_steps_[f];
          EdgeRecord& record = hold_->at<TopologyKind::Edge>(edge_row_ + c);
          record.id = ring_id(f) + (c - claim_begin_[f]);
          record.start = vertices_[ring[i]].index;
          record.end = vertices_[ring[i + 1 < ring.size() ? i + 1 : 0]].index;
          PairEdge& pair = resolved_.pairs[claim.pair];
          pair.edge = static_cast<std::uint32_t>(edge_row_ + c);
          pair.pending = false;
          claim_ends_[2 * c] = record.start;
          claim_ends_[2 * c + 1] = record.end;
        }
      }
    });
  }

  // Each ring's closed wire over its walks' edges, listed on its face, and
  // the face bounded by it.
  void fill_wires_and_faces() {
    for_pieces(parallel_, rings_.size(), kRingGrain, [&](std::size_t begin, std::size_t end) {
      for (std::size_t f = begin; f < end; ++f) {
        const TopologyId wire_id = ring_id(f + 1) - 2;
        const auto w = static_cast<std::uint32_t>(wire_row_ + f);
        const auto fr = static_cast<std::uint32_t>(face_row_ + f);
        wires_[f] = WireHandle{wire_id, w};
        faces_[f] = FaceHandle{wire_id + 1, fr};
        WireRecord& wire = hold_->at<TopologyKind::Wire>(w);
        const std::uint32_t first = ring_steps_[f];
        const std::uint32_t last = ring_steps_[f + 1];
        wire.edges.resize(last - first, last - first);
        for (std::uint32_t s = first; s < last; ++s) {
          const PairEdge& pair = resolved_.pairs[resolved_.pair_of_walk[s]];
          wire.edges.set_row(s - first, pair.edge);
          wire.edges.set_flag(s - first, runs_forward(pair.lower_first, walk_dirs_[s]));
          step_edge_[s] = pair.edge;
        }
        wire.closed = true;
        wire.id = wire_id;
        list_parent(wire, faces_[f]);
        FaceRecord& face = hold_->at<TopologyKind::Face>(fr);
        face.id = wire_id + 1;
        face.external_boundary = wires_[f];
      }
    });
  }

  // The vertex edge lists and the edge wire and face lists, one shard of
  // owner rows per piece.
  void list_parents() {
    const std::size_t vertex_rows = hold_->size<TopologyKind::Vertex>();
    const std::size_t edge_rows = hold_->size<TopologyKind::Edge>();
    for_pieces(parallel_, shards_, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t shard = begin; shard < end; ++shard) {
        const auto mine = [&](std::uint32_t row) { return row / kShardRun % shards_ == shard; };
        list_edges_on_vertices(vertex_rows, mine);
        list_rings_on_edges(edge_rows, mine);
      }
    });
  }

  // The vertex edge lists, in order of creation.
  template <class Mine>
  void list_edges_on_vertices(std::size_t vertex_rows, const Mine& mine) {
    for (std::size_t c = 0; c < resolved_.claims.size(); ++c) {
      const EdgeHandle edge =
          hold_->handle_at<TopologyKind::Edge>(resolved_.pairs[resolved_.claims[c].pair].edge);
      for (std::size_t k = 2 * c; k < 2 * c + 2; ++k) {
        const std::uint32_t v = claim_ends_[k];
        if (v < vertex_rows && mine(v)) list_parent(hold_->at<TopologyKind::Vertex>(v), edge);
      }
    }
  }

  // Each edge's wire and face lists, ring by ring: each list is its own, so
  // one walk leaves them as add_wire and add_face one after the other do.
  template <class Mine>
  void list_rings_on_edges(std::size_t edge_rows, const Mine& mine) {
    for (std::size_t f = 0; f < rings_.size(); ++f) {
      for (std::uint32_t s = ring_steps_[f]; s < ring_steps_[f + 1]; ++s) {
        const std::uint32_t e = step_edge_[s];
        if (e >= edge_rows || !mine(e)) continue;
        EdgeRecord& edge = hold_->at<TopologyKind::Edge>(e);
        list_parent(edge, wires_[f]);
        list_parent(edge, faces_[f]);
      }
    }
  }

  using Hold = ExclusiveHold<TopologyKind::Face, TopologyKind::Wire, TopologyKind::Edge,
                             TopologyKind::Vertex>;

  TopologyStore& store_;
  const Hold* hold_ = nullptr;  // run()'s hold of the four tables, while it runs
  const std::vector<std::vector<std::uint32_t>>& rings_;
  const std::vector<VertexHandle>& vertices_;
  const std::vector<std::uint32_t>& ring_steps_;
  const std::vector<std::uint8_t>& walk_dirs_;
  Resolution& resolved_;
  const std::vector<std::uint32_t> claim_begin_;
  std::vector<FaceHandle> faces_;
  std::vector<WireHandle> wires_;
  // Per claim its vertex rows, per step its edge row: what the shards walk.
  std::vector<std::uint32_t> claim_ends_;
  std::vector<std::uint32_t> step_edge_;
  const bool parallel_;
  const std::size_t shards_;
  std::uint32_t edge_row_ = 0;
  std::uint32_t wire_row_ = 0;
  std::uint32_t face_row_ = 0;
  TopologyId first_id_ = 0;
};

// The checks of add_cell_by_rings: nothing after them may fail but allocation.
void check_cell_input(const std::vector<Point3>& positions,
                      const std::vector<std::optional<VertexHandle>>& existing,
                      const std::vector<std::vector<std::uint32_t>>& rings,
                      const std::vector<std::vector<std::uint32_t>>& shells) {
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
}

// Rows for everything the append may create (an edge per walk at most), so
// that it fails before its first row.
void reserve_cell_rows(TopologyStore& store,
                       const std::vector<std::optional<VertexHandle>>& existing,
                       const std::vector<std::vector<std::uint32_t>>& rings,
                       std::size_t shell_count) {
  std::uint64_t new_vertices = 0;
  std::uint64_t edge_bound = 0;
  for (const auto& e : existing) new_vertices += e ? 0 : 1;
  for (const auto& r : rings) edge_bound += r.size();
  store.vertices.reserve(new_vertices);
  store.edges.reserve(edge_bound);
  store.wires.reserve(rings.size());
  store.faces.reserve(rings.size());
  store.shells.reserve(shell_count);
  store.cells.reserve(1);
}

// The cell's vertex list: the existing vertices as given, new ones appended
// in list order under one hold.
std::vector<VertexHandle> append_vertices(
    TopologyStore& store, const std::vector<Point3>& positions,
    const std::vector<std::optional<VertexHandle>>& existing) {
  std::vector<VertexHandle> vertices(positions.size());
  const ExclusiveHold<TopologyKind::Vertex> hold(store);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (existing[i]) {
      vertices[i] = *existing[i];
      continue;
    }
    vertices[i] = hold.emplace<TopologyKind::Vertex>([&](VertexRecord& r) noexcept {
      r.x = positions[i].x;
      r.y = positions[i].y;
      r.z = positions[i].z;
    });
  }
  return vertices;
}

// The walks of every ring, flat: ring f's are [ring_steps[f], ring_steps[f + 1]).
struct Walks {
  std::vector<std::uint32_t> ring_steps;
  std::vector<std::uint64_t> keys;
  std::vector<std::uint8_t> dirs;
};

// The walks as Wire::by_vertices takes them: consecutive vertices, then the
// closing step unless the ring has exactly two vertices.
Walks walk_rings(const std::vector<std::vector<std::uint32_t>>& rings,
                 const std::vector<VertexHandle>& vertices) {
  std::size_t bound = 0;
  for (const auto& r : rings) bound += r.size();
  Walks out;
  out.ring_steps.assign(rings.size() + 1, 0);
  out.keys.reserve(bound);
  out.dirs.reserve(bound);
  for (std::size_t f = 0; f < rings.size(); ++f) {
    // Each ring is its own allocation: the next few are fetched meanwhile.
    if (f + 4 < rings.size()) __builtin_prefetch(rings[f + 4].data());
    const auto& ring = rings[f];
    const std::size_t n = ring.size();
    const std::size_t steps = n == 2 ? 1 : n;
    for (std::size_t i = 0; i < steps; ++i) {
      const VertexHandle a = vertices[ring[i]];
      const VertexHandle b = vertices[ring[i + 1 < n ? i + 1 : 0]];
      out.keys.push_back(PairEdgeMap::key(a.index, b.index));
      out.dirs.push_back(direction(a, b));
    }
    out.ring_steps[f + 1] = static_cast<std::uint32_t>(out.keys.size());
  }
  return out;
}

// Shell::by_faces's closed flag per shell: every edge of its faces' lists
// occurs twice. Each pair names one edge (a new one per claim; the map
// records an edge under its own pair only), so walks are counted per pair in
// a flat array.
std::vector<bool> shells_closed(const std::vector<std::vector<std::uint32_t>>& shells,
                                const std::vector<std::uint32_t>& ring_steps,
                                const Resolution& resolved) {
  const std::vector<std::uint32_t>& pair_of_walk = resolved.pair_of_walk;
  std::vector<bool> closed(shells.size(), true);
  std::vector<std::uint32_t> walks(resolved.pairs.size(), 0);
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
  return closed;
}

}  // namespace

CellRings read_cell_rings(const TopologyStore& store, CellHandle cell) {
  // Reading a large cell takes a few hundred milliseconds: the token is read
  // between faces, wires and vertices (on a worker, or under the table locks,
  // a poll reads only the token), and a stop leaves nothing behind.
  CancelPoll poll(1u << 12);
  CellRings out;
  std::vector<ShellHandle> shells;
  {
    const SharedHold<TopologyKind::Cell> hold(store);
    const CellRecord& r = hold.at<TopologyKind::Cell>(cell);
    shells.reserve(r.inner_shells.size() + 1);
    shells.push_back(r.outer_shell);
    shells.insert(shells.end(), r.inner_shells.begin(), r.inner_shells.end());
  }
  std::vector<FaceHandle> faces;
  out.shell_faces.reserve(shells.size() + 1);
  out.shell_faces.push_back(0);
  {
    const SharedHold<TopologyKind::Shell> hold(store);
    for (const ShellHandle& s : shells) {
      const ShellRecord& r = hold.at<TopologyKind::Shell>(s);
      faces.insert(faces.end(), r.faces.begin(), r.faces.end());
      out.shell_faces.push_back(static_cast<std::uint32_t>(faces.size()));
    }
  }
  std::vector<WireHandle> wires;
  wires.reserve(faces.size());
  out.face_rings.reserve(faces.size() + 1);
  out.face_rings.push_back(0);
  {
    const SharedHold<TopologyKind::Face> hold(store);
    for (const FaceHandle& f : faces) {
      poll.tick();
      const FaceRecord& r = hold.at<TopologyKind::Face>(f);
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
    const SharedHold<TopologyKind::Wire, TopologyKind::Edge, TopologyKind::Vertex> hold(store);
    const auto walk = [&](std::uint32_t row, std::uint32_t ring) {
      const VertexHandle v = hold.handle_at<TopologyKind::Vertex>(row);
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
      const WireRecord& r = hold.at<TopologyKind::Wire>(wires[k]);
      poll.tick(r.edges.size() + 1);
      const auto ring = static_cast<std::uint32_t>(k);
      const std::size_t n = r.edges.size();
      for (std::size_t i = 0; i < n; ++i) {
        const EdgeRecord& e = hold.at<TopologyKind::Edge>(r.edges[i]);
        walk(r.edges.forward(i) ? e.start : e.end, ring);
      }
      if (!r.closed && n > 0) {
        const EdgeRecord& last = hold.at<TopologyKind::Edge>(r.edges[n - 1]);
        walk(r.edges.forward(n - 1) ? last.end : last.start, ring);
      }
      out.ring_entries.push_back(static_cast<std::uint32_t>(out.ring_vertices.size()));
    }
  }
  out.points.reserve(out.vertices.size());
  {
    const SharedHold<TopologyKind::Vertex> hold(store);
    for (const VertexHandle& v : out.vertices) {
      poll.tick();
      const VertexRecord& r = hold.at<TopologyKind::Vertex>(v);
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
  check_cell_input(positions, existing, rings, shells);
  std::vector<bool> closed;
  reserve_cell_rows(store, existing, rings, shells.size());
  const std::vector<VertexHandle> vertices = append_vertices(store, positions, existing);
  const Walks walks = walk_rings(rings, vertices);
  // The last poll that may run a signal handler before the edges exist: from
  // the claims to their settling a handler creating an edge over the same
  // vertices would wait for this thread, and the append holds the tables.
  check_cancel();
  std::vector<FaceHandle> faces;
  {
    const HookPause claims_pending;
    Resolution resolved = resolve(store, walks.keys, walks.dirs);
    try {
      faces = RingAppend(store, rings, vertices, walks.ring_steps, walks.dirs, resolved).run();
    } catch (...) {
      // The rows go with the caller's rollback; the claims must go now.
      settle(store, resolved, false);
      throw;
    }
    settle(store, resolved, true);
    closed = shells_closed(shells, walks.ring_steps, resolved);
  }
  check_cancel();

  std::vector<ShellHandle> shell_handles;
  shell_handles.reserve(shells.size());
  for (std::size_t s = 0; s < shells.size(); ++s) {
    std::vector<FaceHandle> members;
    members.reserve(shells[s].size());
    for (std::uint32_t f : shells[s]) members.push_back(faces[f]);
    shell_handles.push_back(store.add_shell(std::move(members), closed[s]));
  }
  const ShellHandle outer = shell_handles.front();
  shell_handles.erase(shell_handles.begin());
  return store.add_cell(outer, std::move(shell_handles));
}

// ---- vertices and the edges of vertex pairs ----

namespace {

using IndexPairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The row of each vertex of a list, by position. A new graph's vertices lie
// in consecutive rows: their rows are then counted from the first, and the
// passes over many pairs read no vertex of the list at random.
class VertexRows {
 public:
  explicit VertexRows(const std::vector<VertexHandle>& vertices) noexcept : vertices_(vertices) {
    consecutive_ = !vertices.empty();
    for (std::size_t k = 1; consecutive_ && k < vertices.size(); ++k) {
      consecutive_ = std::uint64_t{vertices[k].index} == std::uint64_t{vertices[0].index} + k;
    }
    first_ = consecutive_ ? vertices[0].index : 0;
  }
  [[nodiscard]] std::uint32_t operator[](std::uint32_t i) const noexcept {
    return consecutive_ ? first_ + i : vertices_[i].index;
  }
  [[nodiscard]] std::size_t size() const noexcept { return vertices_.size(); }

 private:
  const std::vector<VertexHandle>& vertices_;
  std::uint32_t first_ = 0;
  bool consecutive_ = false;
};

// Fewer distinct pairs than this go through the map's table: a run pays off
// once it spares the table thousands of probes and a growth.
constexpr std::size_t kRunPairs = 4096;

// What one pass over the pairs tells before anything is kept per pair.
struct PairScan {
  bool ascending = true;           // keys strictly ascending: distinct, in key order
  std::uint32_t low = UINT32_MAX;  // the least and greatest higher row
  std::uint32_t high = 0;
};

std::uint64_t key_of(const VertexRows& rows,
                     const std::pair<std::uint32_t, std::uint32_t>& pair) noexcept {
  return PairEdgeMap::key(rows[pair.first], rows[pair.second]);
}

PairScan scan_pairs(const VertexRows& vertices, const IndexPairs& pairs) {
  PairScan out;
  std::uint64_t last = 0;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const auto& [i, j] = pairs[k];
    if (i >= vertices.size() || j >= vertices.size()) {
      throw DomainError("add_edges: vertex index out of range");
    }
    const std::uint64_t key = key_of(vertices, pairs[k]);
    out.ascending = out.ascending && (k == 0 || last < key);
    last = key;
    const auto higher = static_cast<std::uint32_t>(key);
    out.low = std::min(out.low, higher);
    out.high = std::max(out.high, higher);
  }
  return out;
}

// The walks of the pairs for the claims: per pair its key and direction bits.
struct PairWalks {
  std::vector<std::uint64_t> keys;
  std::vector<std::uint8_t> dirs;
};

PairWalks walk_pairs(const VertexRows& vertices, const IndexPairs& pairs) {
  PairWalks out;
  out.keys.resize(pairs.size());
  out.dirs.resize(pairs.size());
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    out.keys[k] = key_of(vertices, pairs[k]);
    out.dirs[k] = direction(vertices[pairs[k].first], vertices[pairs[k].second]);
  }
  return out;
}

using EdgeHold = ExclusiveHold<TopologyKind::Edge, TopologyKind::Vertex>;

// Resizes an empty vector to n values, its fresh pages faulted in on the pool
// first (populate_block): a large append's working lists would otherwise take
// a page fault every 4 KiB on this thread.
template <class T>
void sized(std::vector<T>& v, std::size_t n) {
  v.reserve(n);
  populate_block(v.data(), n * sizeof(T));
  v.resize(n);
}

// Rows appended at a time by a bulk append, which fills each block while it is
// still in the cache rather than in a second pass over all of them.
constexpr std::size_t kRowsPerBlock = 1024;
// Edges from which add_edges lists them on their vertices on the pool, and
// the vertices per piece there (a vertex's list grows by an allocation and
// a few rows: a piece is some tens of microseconds).
constexpr std::size_t kParallelEdges = 16384;
constexpr std::size_t kVerticesPerPiece = 2048;

// The new edges of add_edges: edge c (in creation order) runs from the first
// vertex of pair creator(c) to its second. Rows are appended as default rows
// and filled in place, the ids drawn as one block, and each edge is listed on
// its vertices as add_edge_no_share lists it: every vertex gets its new edges
// in creation order, a self-loop once.
//
// The lists are written a vertex at a time, each grown once: the ends are
// sorted by vertex first (outside the hold), so the vertex rows are visited
// in order rather than at random per edge end. Ends spread over far more
// rows than there are ends (old vertices of a large store) are listed edge
// by edge instead.
class EdgeAppend {
 public:
  template <class Creator>
  EdgeAppend(const VertexRows& vertices, const IndexPairs& pairs, std::size_t count,
             Creator&& creator) {
    sized(ends_, 2 * count);
    std::uint32_t low = UINT32_MAX;
    std::uint32_t high = 0;
    for (std::size_t c = 0; c < count; ++c) {
      const auto& [i, j] = pairs[creator(c)];
      ends_[2 * c] = vertices[i];
      ends_[2 * c + 1] = vertices[j];
      low = std::min({low, ends_[2 * c], ends_[2 * c + 1]});
      high = std::max({high, ends_[2 * c], ends_[2 * c + 1]});
    }
    if (count == 0 || high - low > 4 * std::uint64_t{count} + 1024) return;
    low_ = low;
    // Counting sort of the ends by vertex row: by_vertex_ lists the edges of
    // row low + v at [start_[v], start_[v + 1]), ascending.
    start_.assign(std::size_t{high - low} + 2, 0);
    for (std::size_t c = 0; c < count; ++c) {
      ++start_[ends_[2 * c] - low + 1];
      if (ends_[2 * c + 1] != ends_[2 * c]) ++start_[ends_[2 * c + 1] - low + 1];
    }
    for (std::size_t v = 1; v < start_.size(); ++v) start_[v] += start_[v - 1];
    sized(by_vertex_, start_.back());
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t c = 0; c < count; ++c) {
      const std::uint32_t a = ends_[2 * c];
      const std::uint32_t b = ends_[2 * c + 1];
      by_vertex_[fill[a - low]++] = static_cast<std::uint32_t>(c);
      if (b != a) by_vertex_[fill[b - low]++] = static_cast<std::uint32_t>(c);
    }
  }

  // The whole append under the caller's hold; returns the first row and sets
  // first_id.
  std::uint32_t run(const EdgeHold& hold, TopologyId& first_id) const {
    const std::size_t count = ends_.size() / 2;
    const auto first_row = static_cast<std::uint32_t>(hold.size<TopologyKind::Edge>());
    CancelPoll poll;
    // A block of default rows at a time, filled while it is in the cache; the
    // ids are drawn once the first block exists.
    for (std::size_t begin = 0; begin < count; begin += kRowsPerBlock) {
      const std::size_t end = std::min(count, begin + kRowsPerBlock);
      (void)hold.append_default<TopologyKind::Edge>(end - begin);
      if (begin == 0) first_id = next_topology_ids(count);
      for (std::size_t c = begin; c < end; ++c) {
        EdgeRecord& record = hold.at<TopologyKind::Edge>(static_cast<std::uint32_t>(first_row + c));
        record.id = first_id + c;
        record.start = ends_[2 * c];
        record.end = ends_[2 * c + 1];
      }
      poll.tick(end - begin);
    }
    const auto edge = [&](std::size_t c) {
      return EdgeHandle{first_id + c, static_cast<std::uint32_t>(first_row + c)};
    };
    const std::size_t vertex_rows = hold.size<TopologyKind::Vertex>();
    if (start_.empty()) {
      for (std::size_t c = 0; c < count; ++c) {
        poll.tick();
        for (const std::uint32_t v : {ends_[2 * c], ends_[2 * c + 1]}) {
          if (v < vertex_rows) list_parent(hold.at<TopologyKind::Vertex>(v), edge(c));
        }
      }
    } else {
      // Each vertex's list is written by one piece, so pieces of vertices
      // run on the pool as they come (for_pieces: its polls read the token
      // only while the tables are held).
      const std::size_t vertices = start_.size() - 1;
      for_pieces(count >= kParallelEdges, vertices, kVerticesPerPiece,
                 [&](std::size_t begin, std::size_t end) {
                   CancelPoll piece_poll;
                   for (std::size_t v = begin; v < end; ++v) {
                     const std::uint32_t row = low_ + static_cast<std::uint32_t>(v);
                     if (start_[v] == start_[v + 1] || row >= vertex_rows) continue;
                     piece_poll.tick(start_[v + 1] - start_[v]);
                     auto& list = hold.at<TopologyKind::Vertex>(row).edges;
                     list.reserve(list.size() + (start_[v + 1] - start_[v]));
                     for (std::uint32_t k = start_[v]; k < start_[v + 1]; ++k)
                       list.push_back(edge(by_vertex_[k]));
                   }
                 });
    }
    hold.publish<TopologyKind::Edge>();
    return first_row;
  }

 private:
  std::vector<std::uint32_t> ends_;  // per edge its start and end rows
  std::uint32_t low_ = 0;
  std::vector<std::uint32_t> start_;  // empty: listed edge by edge
  std::vector<std::uint32_t> by_vertex_;
};

// Distinct pairs in ascending key order: an edge per pair, recorded as one
// run. Returns nothing when the map names a row at or past their least
// higher row (the pairs then go through claims).
std::optional<std::vector<EdgeHandle>> add_fresh_edges(TopologyStore& store,
                                                       const VertexRows& vertices,
                                                       const IndexPairs& pairs,
                                                       const PairScan& scan) {
  // Allocated before the hold: once the pairs are held, nothing may fail
  // before settle_fresh_edges ends the hold.
  PairEdgeMap::Run run(pairs.size(), populate_block);
  std::vector<EdgeHandle> out;
  sized(out, pairs.size());
  const EdgeAppend append(vertices, pairs, pairs.size(), [](std::size_t c) { return c; });
  const std::uint64_t held = store.hold_fresh_edges(scan.low, scan.high);
  if (held == 0) return std::nullopt;
  std::uint32_t first_row = 0;
  TopologyId first_id = 0;
  try {
    const EdgeHold hold(store);
    first_row = append.run(hold, first_id);
  } catch (...) {
    // The rows go with the caller's rollback; the hold must end now.
    store.settle_fresh_edges(held, std::move(run));
    throw;
  }
  for (std::size_t c = 0; c < pairs.size(); ++c) {
    const auto row = static_cast<std::uint32_t>(first_row + c);
    out[c] = EdgeHandle{first_id + c, row};
    const bool lower_first = vertices[pairs[c].first] <= vertices[pairs[c].second];
    run.push(key_of(vertices, pairs[c]), PairEdge{row, lower_first, false});
  }
  store.settle_fresh_edges(held, std::move(run));
  return out;
}

// Any pairs: each distinct pair found in the map or claimed, an edge per
// claim, the claims settled.
std::vector<EdgeHandle> add_claimed_edges(TopologyStore& store, const VertexRows& vertices,
                                          const IndexPairs& pairs) {
  const PairWalks walks = walk_pairs(vertices, pairs);
  std::vector<EdgeHandle> out(pairs.size());
  Resolution resolved = resolve(store, walks.keys, walks.dirs);
  try {
    const std::vector<Claim>& claims = resolved.claims;
    const EdgeAppend append(vertices, pairs, claims.size(),
                            [&](std::size_t c) { return claims[c].first_walk; });
    const EdgeHold hold(store);
    // A recorded edge's row past the table can only be met while clear()
    // ran, whose vertices these were.
    const std::size_t rows = hold.size<TopologyKind::Edge>();
    for (const PairEdge& pair : resolved.pairs) {
      if (!pair.pending && pair.edge >= rows) throw StaleHandleError();
    }
    TopologyId first_id = 0;
    const std::uint32_t first_row = append.run(hold, first_id);
    for (std::size_t c = 0; c < claims.size(); ++c) {
      PairEdge& pair = resolved.pairs[claims[c].pair];
      pair.edge = static_cast<std::uint32_t>(first_row + c);
      pair.pending = false;
    }
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      out[k] = hold.handle_at<TopologyKind::Edge>(resolved.pairs[resolved.pair_of_walk[k]].edge);
    }
  } catch (...) {
    settle(store, resolved, false);
    throw;
  }
  settle(store, resolved, true);
  return out;
}

}  // namespace

std::vector<VertexHandle> add_vertices(TopologyStore& store, const std::vector<Point3>& points) {
  std::vector<VertexHandle> out(points.size());
  if (points.empty()) return out;
  {
    const ExclusiveHold<TopologyKind::Vertex> hold(store);
    const auto first_row = static_cast<std::uint32_t>(hold.size<TopologyKind::Vertex>());
    TopologyId first_id = 0;
    CancelPoll poll;
    for (std::size_t begin = 0; begin < points.size(); begin += kRowsPerBlock) {
      const std::size_t end = std::min(points.size(), begin + kRowsPerBlock);
      (void)hold.append_default<TopologyKind::Vertex>(end - begin);
      if (begin == 0) first_id = next_topology_ids(points.size());
      for (std::size_t k = begin; k < end; ++k) {
        const auto row = static_cast<std::uint32_t>(first_row + k);
        VertexRecord& r = hold.at<TopologyKind::Vertex>(row);
        r.id = first_id + k;
        r.x = points[k].x;
        r.y = points[k].y;
        r.z = points[k].z;
        out[k] = VertexHandle{r.id, row};
      }
      poll.tick(end - begin);
    }
    hold.publish<TopologyKind::Vertex>();
  }
  check_cancel();
  return out;
}

std::vector<EdgeHandle> add_edges(TopologyStore& store, const std::vector<VertexHandle>& vertices,
                                  const IndexPairs& pairs) {
  if (pairs.empty()) return {};
  const VertexRows rows(vertices);
  const PairScan scan = scan_pairs(rows, pairs);
  // The last poll that may run a signal handler before the edges exist: a
  // handler creating an edge over these vertices would wait for the held or
  // claimed pairs, while this thread holds the tables.
  check_cancel();
  std::vector<EdgeHandle> out;
  {
    const HookPause pairs_pending;
    std::optional<std::vector<EdgeHandle>> fresh;
    if (scan.ascending && pairs.size() >= kRunPairs) {
      fresh = add_fresh_edges(store, rows, pairs, scan);
    }
    out = fresh ? std::move(*fresh) : add_claimed_edges(store, rows, pairs);
  }
  check_cancel();
  return out;
}

}  // namespace quorvelid::Bulk
