#include "topology/store/bulk.h"

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include <mutex>
#include <shared_mutex>
#include <string>

namespace quorvelid {

// The edge-map side of a bulk append: finding or claiming every vertex pair
// in one hold, and settling the claimed pairs once their edges exist.
struct BulkEdgeMap {
  using Store = TopologyStore;

  // One walk of a ring step: the edge found for its pair, or the ordinal of
  // the new edge it creates or walks again; and whether it runs start to end.
  struct Step {
    EdgeHandle edge;
    std::uint32_t created = UINT32_MAX;
    bool is_new = false;
    bool forward = true;
  };
  struct Claim {
    std::uint64_t key;
    bool lower_first;
  };

  static std::uint64_t key(VertexHandle a, VertexHandle b) noexcept {
    return Store::pair_key(a.index, b.index);
  }

  // Resolves every step (pairs in walk order) against the edge map. A pair
  // that is neither recorded nor pending is claimed (recorded as pending) by
  // its first walk, which creates its edge; claims are numbered in that order.
  // A pair pending for another creator first releases every claim made here,
  // waits for that creator and starts over, so no claim is held while waiting.
  static void resolve(Store& store, const std::vector<std::pair<VertexHandle, VertexHandle>>& pairs,
                      std::vector<Step>& steps, std::vector<Claim>& claims) {
    steps.assign(pairs.size(), Step{});
    // A closed boundary walks each of its edges twice: room for that many new
    // pairs up front spares the maps their growth (more still fit, by growing).
    const std::size_t expected = pairs.size() / 2 + 1;
    tsl::robin_map<std::uint64_t, std::uint32_t, Store::PairKeyHash> own;
    own.reserve(expected);
    claims.reserve(expected);
    std::unique_lock lock(store.edge_map_mutex_);
    try {
      // The map rebuilds its whole table on every reserve: only when it would
      // grow anyway.
      const std::size_t needed = store.edge_map_.size() + expected;
      if (static_cast<double>(needed) >
          static_cast<double>(store.edge_map_.bucket_count()) * store.edge_map_.max_load_factor()) {
        store.edge_map_.reserve(needed);
      }
      claim_all(store, pairs, steps, claims, own, lock);
    } catch (...) {
      for (const Claim& c : claims) store.edge_map_.erase(c.key);
      lock.unlock();
      store.edge_map_settled_.notify_all();
      throw;
    }
  }

  static void claim_all(Store& store,
                        const std::vector<std::pair<VertexHandle, VertexHandle>>& pairs,
                        std::vector<Step>& steps, std::vector<Claim>& claims,
                        tsl::robin_map<std::uint64_t, std::uint32_t, Store::PairKeyHash>& own,
                        std::unique_lock<RwLock>& lock) {
    for (;;) {
      own.clear();
      claims.clear();
      bool restart = false;
      for (std::size_t i = 0; i < pairs.size() && !restart; ++i) {
        const auto [a, b] = pairs[i];
        const std::uint64_t k = key(a, b);
        Step& step = steps[i];
        // One probe for the common cases: a pair seen for the first time is
        // claimed by the same probe that finds it missing; only a pending
        // pair needs the second look, to tell a claim of ours from another's.
        const bool lower_first = a.index <= b.index;
        const auto [it, inserted] =
            store.edge_map_.try_emplace(k, Store::PairEdge{EdgeHandle{}, lower_first, true});
        if (inserted) {
          own.emplace(k, static_cast<std::uint32_t>(claims.size()));
          step = Step{EdgeHandle{}, static_cast<std::uint32_t>(claims.size()), true, true};
          claims.push_back(Claim{k, lower_first});
        } else if (!it->second.pending) {
          step = Step{it->second.edge, UINT32_MAX, false, Store::runs_forward(it->second, a, b)};
        } else if (const auto mine = own.find(k); mine != own.end()) {
          const Store::PairEdge p{EdgeHandle{}, claims[mine->second].lower_first, true};
          step = Step{EdgeHandle{}, mine->second, true, Store::runs_forward(p, a, b)};
        } else {
          for (const Claim& c : claims) store.edge_map_.erase(c.key);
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
  static void settle(Store& store, const std::vector<Claim>& claims,
                     const std::vector<EdgeHandle>* created) noexcept {
    {
      std::unique_lock lock(store.edge_map_mutex_);
      for (std::size_t i = 0; i < claims.size(); ++i) {
        if (created != nullptr) {
          store.edge_map_.insert_or_assign(
              claims[i].key, Store::PairEdge{(*created)[i], claims[i].lower_first, false});
        } else {
          store.edge_map_.erase(claims[i].key);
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

struct RowHash {
  std::size_t operator()(std::uint32_t row) const noexcept { return mix64(row); }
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
      VertexRecord record;
      record.x = positions[i].x;
      record.y = positions[i].y;
      record.z = positions[i].z;
      vertices[i] = store.vertices.append_locked(std::move(record));
    }
  }

  // The ring steps as Wire::by_vertices walks them: consecutive vertices,
  // then the closing step unless the ring has exactly two vertices.
  std::vector<std::pair<VertexHandle, VertexHandle>> pairs;
  std::vector<std::uint32_t> ring_steps(rings.size() + 1, 0);
  pairs.reserve(edge_bound);
  for (std::size_t f = 0; f < rings.size(); ++f) {
    const auto& ring = rings[f];
    const std::size_t n = ring.size();
    for (std::size_t i = 1; i < n; ++i)
      pairs.emplace_back(vertices[ring[i - 1]], vertices[ring[i]]);
    if (n != 2) pairs.emplace_back(vertices[ring[n - 1]], vertices[ring[0]]);
    ring_steps[f + 1] = static_cast<std::uint32_t>(pairs.size());
  }
  std::vector<BulkEdgeMap::Step> steps;
  std::vector<BulkEdgeMap::Claim> claims;
  BulkEdgeMap::resolve(store, pairs, steps, claims);

  // Per ring: its new edges, its wire, its face (the order of ids and rows).
  std::vector<EdgeHandle> created;
  std::vector<FaceHandle> faces(rings.size());
  try {
    created.reserve(claims.size());
    std::unique_lock face_lock(store.faces.mutex);
    std::unique_lock wire_lock(store.wires.mutex);
    std::unique_lock edge_lock(store.edges.mutex);
    std::unique_lock vertex_lock(store.vertices.mutex);
    for (std::size_t f = 0; f < rings.size(); ++f) {
      WireRecord wire;
      const std::uint32_t first = ring_steps[f];
      const std::uint32_t last = ring_steps[f + 1];
      wire.edges.reserve(last - first);
      wire.orientations.reserve(last - first);
      for (std::uint32_t s = first; s < last; ++s) {
        const BulkEdgeMap::Step& step = steps[s];
        EdgeHandle edge = step.edge;
        if (step.is_new) {
          if (step.created == created.size()) {
            // The claim's first walk: TopologyStore::add_edge_no_share.
            const auto [start, end] = pairs[s];
            EdgeRecord record;
            record.start = start;
            record.end = end;
            edge = store.edges.append_locked(std::move(record));
            if (store.vertices.contains_locked(start.index)) {
              append_unique_new(store.vertices.at_locked(start.index).edges, edge);
            }
            if (store.vertices.contains_locked(end.index)) {
              append_unique_new(store.vertices.at_locked(end.index).edges, edge);
            }
            created.push_back(edge);
          } else {
            edge = created[step.created];
          }
        }
        wire.edges.push_back(edge);
        wire.orientations.push_back(step.forward);
      }
      wire.closed = true;
      // TopologyStore::add_wire, then TopologyStore::add_face with no holes.
      // Each edge's wire list and face list are its own, so one walk over the
      // listed edges leaves them as the two calls one after the other do.
      const WireHandle w = store.wires.append_locked(std::move(wire));
      FaceRecord face;
      face.external_boundary = w;
      const FaceHandle fh = store.faces.append_locked(std::move(face));
      WireRecord& listed = store.wires.at_locked(w.index);
      listed.faces.push_back(fh);
      for (const EdgeHandle& e : listed.edges) {
        if (!store.edges.contains_locked(e.index)) continue;
        EdgeRecord& edge = store.edges.at_locked(e.index);
        edge.wires.push_back(w);
        append_unique_new(edge.faces, fh);
      }
      faces[f] = fh;
    }
  } catch (...) {
    // The rows go with the caller's rollback; the claims must go now.
    BulkEdgeMap::settle(store, claims, nullptr);
    throw;
  }
  BulkEdgeMap::settle(store, claims, &created);

  // Shell::by_faces: closed when every edge of its faces' lists occurs twice.
  // New edges count by claim ordinal in a flat array, the few existing ones
  // in a map; the answer does not depend on the map's order.
  std::vector<bool> closed(shells.size(), true);
  std::vector<std::uint32_t> new_count(claims.size(), 0);
  tsl::robin_map<std::uint32_t, std::uint32_t, RowHash> count;
  for (std::size_t s = 0; s < shells.size(); ++s) {
    count.clear();
    for (std::uint32_t f : shells[s]) {
      for (std::uint32_t k = ring_steps[f]; k < ring_steps[f + 1]; ++k) {
        const BulkEdgeMap::Step& step = steps[k];
        if (step.is_new) {
          ++new_count[step.created];
        } else {
          ++count[step.edge.index];
        }
      }
    }
    for (const auto& [edge, n] : count) {
      (void)edge;
      if (n != 2) {
        closed[s] = false;
        break;
      }
    }
    // Every counted ordinal is checked and reset for the next shell.
    for (std::uint32_t f : shells[s]) {
      for (std::uint32_t k = ring_steps[f]; k < ring_steps[f + 1]; ++k) {
        const BulkEdgeMap::Step& step = steps[k];
        if (!step.is_new || new_count[step.created] == 0) continue;
        if (new_count[step.created] != 2) closed[s] = false;
        new_count[step.created] = 0;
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
