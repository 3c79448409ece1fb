#include "topology/store/store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/worker_pool.h"

namespace quorvelid {

namespace {
std::atomic<TopologyId> g_next_id{1};

// Removes the rows at or past `limit` from a parent list (no allocation).
template <std::uint32_t N>
void drop_rows_from(RowList<N>& list, std::size_t limit) noexcept {
  list.erase_if([&](std::uint32_t row) { return row >= limit; });
}

// The row a list of children names: a handle's, or a stored row itself.
template <TopologyKind K>
std::uint32_t row_of(Handle<K> h) noexcept {
  return h.index;
}
std::uint32_t row_of(std::uint32_t row) noexcept { return row; }

// Children listed under one hold when a parent names more (a wire of millions
// of edges): the locks are let go and the cancellation hook polled between
// such runs, each some milliseconds.
constexpr std::size_t kChildrenPerHold = std::size_t{1} << 16;

// The boundary of a face or a cell: its outer entity, then its inner ones.
template <class H>
std::vector<H> boundary_of(H outer, const std::vector<H>& inner) {
  std::vector<H> boundary;
  boundary.reserve(inner.size() + 1);
  boundary.push_back(outer);
  boundary.insert(boundary.end(), inner.begin(), inner.end());
  return boundary;
}

}  // namespace

// Table locks and the accessors under them are the store's own (store.h).
struct TopologyStore::ParentLinks {
  // Applies drop_rows_from to one parent list of every row of a table that
  // survives the truncation (rows below `rows`).
  template <class T, class ListOf>
  static void drop_from_parents(T& table, std::size_t rows, std::size_t limit,
                                ListOf&& list_of) noexcept {
    const std::size_t n = std::min(rows, table.size_locked());
    for (std::size_t i = 0; i < n; ++i) {
      drop_rows_from(list_of(table.at_locked(static_cast<std::uint32_t>(i))), limit);
    }
  }

  // Lists `parent` on every child row that exists, in the given order: a record
  // may name rows past a table (kept in the record, skipped here). The caller
  // holds the child table exclusively.
  template <class T, class Children, class H>
  static void list_on_children(T& table, const Children& children, H parent) {
    for (const auto& c : children) {
      if (table.contains_locked(row_of(c))) list_parent(table.at_locked(row_of(c)), parent);
    }
  }

  // Lists `parent` on the children that holder's record `owner` names
  // (children_of(record)), kChildrenPerHold at a time: each run under a shared
  // hold of the holder's table (whose record keeps the list) and an exclusive
  // one of the child table, in that order (the holder is of the higher kind).
  // A list of at most kChildrenPerHold takes one run and no poll. Another
  // thread may see the first children listed before the last; a cancelled
  // caller's take-back removes what was listed.
  template <class Holder, class HH, class T, class ChildrenOf, class H>
  static void list_on_children_in_runs(const Holder& holder, HH owner, T& table,
                                       ChildrenOf children_of, H parent) {
    for (std::size_t from = 0;;) {
      bool more = false;
      {
        std::shared_lock holder_lock(holder.mutex);
        std::unique_lock child_lock(table.mutex);
        if (!holder.contains_locked(owner.index)) return;
        const auto& children = children_of(holder.at_locked(owner.index));
        const std::size_t to = std::min(children.size(), from + kChildrenPerHold);
        for (std::size_t i = from; i < to; ++i) {
          if (table.contains_locked(row_of(children[i]))) {
            list_parent(table.at_locked(row_of(children[i])), parent);
          }
        }
        from = to;
        more = to < children.size();
      }
      if (!more) return;
      check_cancel();
    }
  }

  // Lists a new face or cell on its boundary entities (a face on its wires, a
  // cell on its shells) and on their children (the wires' edges, the shells'
  // faces). The caller holds the parent's own table exclusively (parent_lock);
  // the boundary table is held exclusively for the first lists, then shared
  // while the children's table is held exclusively, one lower table at a time.
  // Past kChildrenPerHold children in all, the parent's lock is let go and the
  // children are listed in runs (list_on_children_in_runs), polling between.
  template <class H, class B, class C, class ChildrenOf>
  static void list_on_boundary(H parent, std::unique_lock<RwLock>& parent_lock,
                               const std::vector<typename B::HandleType>& boundary, B& boundaries,
                               C& children, ChildrenOf children_of) {
    {
      std::unique_lock boundary_lock(boundaries.mutex);
      list_on_children(boundaries, boundary, parent);
    }
    std::shared_lock boundary_lock(boundaries.mutex);
    std::size_t total = 0;
    for (const auto& b : boundary) {
      if (boundaries.contains_locked(b.index))
        total += children_of(boundaries.at_locked(b.index)).size();
    }
    if (total > kChildrenPerHold) {
      boundary_lock.unlock();
      parent_lock.unlock();
      for (const auto& b : boundary)
        list_on_children_in_runs(boundaries, b, children, children_of, parent);
      return;
    }
    std::unique_lock child_lock(children.mutex);
    for (const auto& b : boundary) {
      if (boundaries.contains_locked(b.index)) {
        list_on_children(children, children_of(boundaries.at_locked(b.index)), parent);
      }
    }
  }
};

void populate_pages(void* memory, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  // madvise takes whole pages: the partial pages at the block's ends fault in
  // as usual.
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(memory) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(page - 1);
  if (end > begin) {
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  }
#else
  (void)memory;
  (void)bytes;
#endif
}

// Chunks populated per piece on the pool: a chunk's pages take some tens of
// microseconds, a round trip to the pool about as much as a few chunks.
constexpr std::size_t kBlocksPerPiece = 8;

void populate_blocks(const std::vector<void*>& blocks, std::size_t bytes) {
  const auto populate = [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) populate_pages(blocks[k], bytes);
  };
  WorkerPool::parallel_pieces(blocks.size(), kBlocksPerPiece, populate);
}

void populate_block(void* memory, std::size_t bytes) {
  // Pieces of 256 KiB (64 pages), kBlocksPerPiece of them to a job.
  constexpr std::size_t kPiece = std::size_t{1} << 18;
  // A small block's few faults cost less than the round trip.
  if (bytes < 2 * kPiece) return;
  const std::size_t pieces = (bytes + kPiece - 1) / kPiece;
  WorkerPool::parallel_pieces(pieces, kBlocksPerPiece, [&](std::size_t begin, std::size_t end) {
    const std::size_t last = std::min(bytes, end * kPiece);
    populate_pages(static_cast<char*>(memory) + begin * kPiece, last - begin * kPiece);
  });
}

TopologyId next_topology_id() noexcept { return g_next_id.fetch_add(1, std::memory_order_relaxed); }

TopologyId next_topology_ids(std::uint64_t n) noexcept {
  return g_next_id.fetch_add(n, std::memory_order_relaxed);
}

bool TopologyStore::contains(TopologyHandle h) const {
  switch (h.kind) {
    case TopologyKind::Vertex:
      return contains(h.as<TopologyKind::Vertex>());
    case TopologyKind::Edge:
      return contains(h.as<TopologyKind::Edge>());
    case TopologyKind::Wire:
      return contains(h.as<TopologyKind::Wire>());
    case TopologyKind::Face:
      return contains(h.as<TopologyKind::Face>());
    case TopologyKind::Shell:
      return contains(h.as<TopologyKind::Shell>());
    case TopologyKind::Cell:
      return contains(h.as<TopologyKind::Cell>());
    case TopologyKind::CellComplex:
      return contains(h.as<TopologyKind::CellComplex>());
    case TopologyKind::Cluster:
      return contains(h.as<TopologyKind::Cluster>());
  }
  return false;
}

VertexHandle TopologyStore::add_vertex(double x, double y, double z) {
  std::unique_lock lock(vertices.mutex);
  return vertices.emplace_locked([&](VertexRecord& r) noexcept {
    r.x = x;
    r.y = y;
    r.z = z;
  });
}

EdgeHandle TopologyStore::add_edge_no_share(VertexHandle start, VertexHandle end) {
  EdgeRecord record;
  record.start = start.index;
  record.end = end.index;
  std::unique_lock edge_lock(edges.mutex);
  const EdgeHandle edge = edges.append_locked(std::move(record));
  std::unique_lock vertex_lock(vertices.mutex);
  // A self-loop meets its own entry on the second append and is listed once.
  ParentLinks::list_on_children(vertices, std::array{start, end}, edge);
  return edge;
}

EdgeHandle TopologyStore::add_edge(VertexHandle start, VertexHandle end) {
  return add_edge_directed(start, end).edge;
}

TopologyStore::DirectedEdge TopologyStore::add_edge_directed(VertexHandle start, VertexHandle end) {
  const std::uint64_t key = PairEdgeMap::key(start.index, end.index);
  std::optional<PairEdge> found;
  {
    std::shared_lock lock(edge_map_mutex_);
    found = edge_map_.find(key);
  }
  if (!found || found->pending) {
    // Look again under the exclusive hold: the first thread to get here for a
    // new pair marks it pending and creates the edge; the others wait for that
    // edge. One probe finds the pair or claims it.
    const bool lower_first = start.index <= end.index;
    std::unique_lock lock(edge_map_mutex_);
    for (;;) {
      const auto [entry, claimed] = edge_map_.try_emplace(key, PairEdge{0, lower_first, true});
      if (claimed) {
        found.reset();
        break;
      }
      if (!entry.pending) {
        found = entry;
        break;
      }
      edge_map_settled_.wait(lock);
    }
  }
  if (found) {
    // The map keeps the edge's row; the id is read once the map's lock is
    // let go. A row past the table can only be met while clear() runs, whose
    // vertices the caller's handles were.
    std::shared_lock lock(edges.mutex);
    return {edges.handle_at_locked(found->edge), runs_forward(*found, start, end)};
  }
  const bool lower_first = start.index <= end.index;
  EdgeHandle edge;
  try {
    edge = add_edge_no_share(start, end);
  } catch (...) {
    {
      std::unique_lock lock(edge_map_mutex_);
      edge_map_.erase(key);
    }
    edge_map_settled_.notify_all();
    throw;
  }
  {
    // insert_or_assign, not a lookup of the pending entry: clear() may have
    // dropped it meanwhile.
    std::unique_lock lock(edge_map_mutex_);
    edge_map_.insert_or_assign(key, PairEdge{edge.index, lower_first, false});
  }
  edge_map_settled_.notify_all();
  return {edge, true};
}

WireHandle TopologyStore::add_wire(std::vector<EdgeHandle> edge_list,
                                   std::vector<bool> orientations, bool closed) {
  WireRecord record;
  const bool long_list = edge_list.size() > kChildrenPerHold;
  record.edges = WireEdges(edge_list, orientations);
  record.closed = closed;
  std::unique_lock wire_lock(wires.mutex);
  const WireHandle wire = wires.append_locked(std::move(record));
  if (long_list) {
    wire_lock.unlock();
    ParentLinks::list_on_children_in_runs(
        wires, wire, edges, [](const WireRecord& r) -> const auto& { return r.edges; }, wire);
    return wire;
  }
  std::unique_lock edge_lock(edges.mutex);
  ParentLinks::list_on_children(edges, wires.at_locked(wire.index).edges, wire);
  return wire;
}

FaceHandle TopologyStore::add_face(WireHandle outer, std::vector<WireHandle> holes) {
  FaceRecord record;
  record.external_boundary = outer;
  record.internal_boundaries = std::move(holes);
  std::unique_lock face_lock(faces.mutex);
  const FaceHandle face = faces.append_locked(std::move(record));
  ParentLinks::list_on_boundary(
      face, face_lock, boundary_of(outer, faces.at_locked(face.index).internal_boundaries), wires,
      edges, [](const WireRecord& w) -> const auto& { return w.edges; });
  return face;
}

ShellHandle TopologyStore::add_shell(std::vector<FaceHandle> face_list, bool closed) {
  ShellRecord record;
  const bool long_list = face_list.size() > kChildrenPerHold;
  record.faces = std::move(face_list);
  record.closed = closed;
  std::unique_lock shell_lock(shells.mutex);
  const ShellHandle shell = shells.append_locked(std::move(record));
  if (long_list) {
    shell_lock.unlock();
    ParentLinks::list_on_children_in_runs(
        shells, shell, faces, [](const ShellRecord& r) -> const auto& { return r.faces; }, shell);
    return shell;
  }
  std::unique_lock face_lock(faces.mutex);
  ParentLinks::list_on_children(faces, shells.at_locked(shell.index).faces, shell);
  return shell;
}

CellHandle TopologyStore::add_cell(ShellHandle outer, std::vector<ShellHandle> inner) {
  CellRecord record;
  record.outer_shell = outer;
  record.inner_shells = std::move(inner);
  std::unique_lock cell_lock(cells.mutex);
  const CellHandle cell = cells.append_locked(std::move(record));
  ParentLinks::list_on_boundary(
      cell, cell_lock, boundary_of(outer, cells.at_locked(cell.index).inner_shells), shells, faces,
      [](const ShellRecord& sh) -> const auto& { return sh.faces; });
  return cell;
}

void TopologyStore::claim_edges(const std::vector<std::uint64_t>& keys,
                                const std::vector<std::uint32_t>& order,
                                const std::vector<bool>& lower_first,
                                std::vector<PairEdge>& found) {
  // Everything is allocated before the lock: once pairs are claimed, nothing
  // may fail before the claims are handed back.
  found.resize(keys.size());
  std::vector<std::uint64_t> taken;
  taken.reserve(keys.size());
  std::unique_lock lock(edge_map_mutex_);
  const auto drop_taken = [&] {
    for (std::uint64_t k : taken) edge_map_.erase(k);
    taken.clear();
  };
  // A sweep over millions of pairs takes a good part of a second: it polls
  // (under the lock, so the token and the interrupt probe only), and a stop
  // drops the claims made so far.
  CancelPoll poll(4096);
  try {
    // Room for every claim up front: no rebuild in the middle of the sweep.
    edge_map_.reserve(edge_map_.size() + keys.size());
    for (bool restart = true; restart;) {
      restart = false;
      for (std::size_t q = 0; q < order.size() && !restart; ++q) {
        poll.tick();
        if (q + PairEdgeMap::kPrefetchAhead < order.size()) {
          edge_map_.prefetch(keys[order[q + PairEdgeMap::kPrefetchAhead]]);
        }
        const std::uint32_t p = order[q];
        // One probe: a pair seen for the first time is claimed by the same
        // probe that finds it missing. The keys are distinct, so a pending
        // entry is always another creator's.
        const PairEdge claim{0, lower_first[p], true};
        const auto [entry, inserted] = edge_map_.try_emplace(keys[p], claim);
        if (inserted) {
          found[p] = claim;
          taken.push_back(keys[p]);
        } else if (!entry.pending) {
          found[p] = entry;
        } else {
          drop_taken();
          edge_map_settled_.notify_all();
          edge_map_settled_.wait(lock);
          restart = true;
        }
      }
    }
  } catch (...) {
    drop_taken();
    lock.unlock();
    edge_map_settled_.notify_all();
    throw;
  }
}

std::uint64_t TopologyStore::hold_fresh_edges(std::uint32_t low, std::uint32_t high) {
  std::unique_lock lock(edge_map_mutex_);
  return edge_map_.hold_fresh(low, high);
}

void TopologyStore::settle_fresh_edges(std::uint64_t hold, PairEdgeMap::Run&& run) noexcept {
  {
    std::unique_lock lock(edge_map_mutex_);
    edge_map_.settle_fresh(hold, std::move(run));
  }
  edge_map_settled_.notify_all();
}

ClusterHandle TopologyStore::add_cluster(const std::vector<TopologyHandle>& members) {
  return add_cluster(MemberList(members));
}

ClusterHandle TopologyStore::add_cluster(MemberList members) {
  ClusterRecord record;
  record.members = std::move(members);
  std::unique_lock lock(clusters.mutex);
  return clusters.append_locked(std::move(record));
}

void TopologyStore::check_room(const RowCounts& rows, std::uint64_t working_bytes) const {
  const std::array<std::size_t, kKindCount> now = published_sizes();
  bool addressable = true;
  std::uint64_t bytes = working_bytes;
  for (int k = 0; k < kKindCount; ++k) {
    addressable = addressable && rows[k] <= kMaxTableRows - now[k];
    bytes = saturated_add(bytes, saturated_mul(rows[k], kRowBytes[k]));
  }
  if (addressable && fits_in_memory(bytes)) return;
  int named = 0;
  while (named + 1 < kKindCount && rows[named] == 0) ++named;
  throw cannot_allocate(rows[named], static_cast<TopologyKind>(named));
}

void TopologyStore::reserve(const RowCounts& rows, std::uint64_t working_bytes) {
  check_room(rows, working_bytes);
  const std::uint64_t new_edges = rows[static_cast<int>(TopologyKind::Edge)];
  if (new_edges > 0) {
    // The edge map grows once, here, rather than doubling (a rehash of every
    // entry under its lock, seconds for millions) while the edges are made.
    try {
      std::unique_lock lock(edge_map_mutex_);
      edge_map_.reserve(static_cast<std::size_t>(edge_map_.size() + new_edges));
    } catch (const std::bad_alloc&) {
      throw edges.out_of_memory(new_edges);
    }
    check_cancel();
  }
  vertices.reserve(rows[0]);
  edges.reserve(rows[1]);
  wires.reserve(rows[2]);
  faces.reserve(rows[3]);
  shells.reserve(rows[4]);
  cells.reserve(rows[5]);
  cell_complexes.reserve(rows[6]);
  clusters.reserve(rows[7]);
}

void TopologyStore::clear() {
  // One table lock at a time, in table order.
  vertices.clear();
  edges.clear();
  wires.clear();
  faces.clear();
  shells.clear();
  cells.clear();
  cell_complexes.clear();
  clusters.clear();
  {
    std::unique_lock lock(edge_map_mutex_);
    edge_map_.clear();
  }
  // A thread waiting for a pending pair finds it gone and creates the edge itself.
  edge_map_settled_.notify_all();
  note_rewrite();
}

void TopologyStore::truncate(const std::array<std::size_t, kKindCount>& sizes) noexcept {
  const std::array<std::size_t, kKindCount> now = stats();
  auto grew = [&](TopologyKind k) {
    const int i = static_cast<int>(k);
    return now[i] > sizes[i];
  };
  bool any = false;
  for (int k = 0; k < kKindCount; ++k) any = any || now[k] > sizes[k];
  if (!any) return;
  const std::size_t edge_rows = sizes[static_cast<int>(TopologyKind::Edge)];
  if (grew(TopologyKind::Edge)) {
    // First, and alone: the edge-map lock is never held with a table lock.
    std::unique_lock lock(edge_map_mutex_);
    edge_map_.erase_if(
        [&](std::uint64_t, const PairEdge& p) { return !p.pending && p.edge >= edge_rows; });
  }
  // Every table held exclusively, highest dimension first, as writers nest them.
  std::unique_lock l7(clusters.mutex);
  std::unique_lock l6(cell_complexes.mutex);
  std::unique_lock l5(cells.mutex);
  std::unique_lock l4(shells.mutex);
  std::unique_lock l3(faces.mutex);
  std::unique_lock l2(wires.mutex);
  std::unique_lock l1(edges.mutex);
  std::unique_lock l0(vertices.mutex);
  auto rows = [&](TopologyKind k) { return sizes[static_cast<int>(k)]; };
  // A new row can only have been listed by rows of the kinds below it; rows
  // that are themselves new go with the truncation below.
  if (grew(TopologyKind::Edge)) {
    ParentLinks::drop_from_parents(
        vertices, rows(TopologyKind::Vertex), edge_rows,
        [](VertexRecord & r) -> auto& { return r.edges; });
  }
  if (grew(TopologyKind::Wire)) {
    ParentLinks::drop_from_parents(
        edges, edge_rows, rows(TopologyKind::Wire),
        [](EdgeRecord & r) -> auto& { return r.wires; });
  }
  if (grew(TopologyKind::Face)) {
    ParentLinks::drop_from_parents(
        edges, edge_rows, rows(TopologyKind::Face),
        [](EdgeRecord & r) -> auto& { return r.faces; });
    ParentLinks::drop_from_parents(
        wires, rows(TopologyKind::Wire), rows(TopologyKind::Face),
        [](WireRecord & r) -> auto& { return r.faces; });
  }
  if (grew(TopologyKind::Shell)) {
    ParentLinks::drop_from_parents(
        faces, rows(TopologyKind::Face), rows(TopologyKind::Shell),
        [](FaceRecord & r) -> auto& { return r.shells; });
  }
  if (grew(TopologyKind::Cell)) {
    ParentLinks::drop_from_parents(
        faces, rows(TopologyKind::Face), rows(TopologyKind::Cell),
        [](FaceRecord & r) -> auto& { return r.cells; });
    ParentLinks::drop_from_parents(
        shells, rows(TopologyKind::Shell), rows(TopologyKind::Cell),
        [](ShellRecord & r) -> auto& { return r.cells; });
  }
  if (grew(TopologyKind::CellComplex)) {
    ParentLinks::drop_from_parents(
        cells, rows(TopologyKind::Cell), rows(TopologyKind::CellComplex),
        [](CellRecord & r) -> auto& { return r.cell_complexes; });
  }
  clusters.truncate_locked(rows(TopologyKind::Cluster));
  cell_complexes.truncate_locked(rows(TopologyKind::CellComplex));
  cells.truncate_locked(rows(TopologyKind::Cell));
  shells.truncate_locked(rows(TopologyKind::Shell));
  faces.truncate_locked(rows(TopologyKind::Face));
  wires.truncate_locked(rows(TopologyKind::Wire));
  edges.truncate_locked(edge_rows);
  vertices.truncate_locked(rows(TopologyKind::Vertex));
}

std::array<std::size_t, kKindCount> TopologyStore::stats() const {
  // All eight held together so the counts form one snapshot, taken highest
  // dimension first like every writer that nests table locks, so this cannot
  // deadlock with them even when worker threads are creating entities.
  std::shared_lock l7(clusters.mutex);
  std::shared_lock l6(cell_complexes.mutex);
  std::shared_lock l5(cells.mutex);
  std::shared_lock l4(shells.mutex);
  std::shared_lock l3(faces.mutex);
  std::shared_lock l2(wires.mutex);
  std::shared_lock l1(edges.mutex);
  std::shared_lock l0(vertices.mutex);
  return {vertices.size_locked(),       edges.size_locked(),   wires.size_locked(),
          faces.size_locked(),          shells.size_locked(),  cells.size_locked(),
          cell_complexes.size_locked(), clusters.size_locked()};
}

}  // namespace quorvelid
