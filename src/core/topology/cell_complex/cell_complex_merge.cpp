// CellComplex::by_cells: the merge of the given cells, then the complex.
//
// Phases (notation: rep[v] is the vertex that replaces v, F0 the surviving
// face of a face key):
//  1. Vertex representatives: walk Cell::vertices of each cell in order; the
//     first vertex met with a key represents it, every later one maps to it.
//  2. Edge ends: every edge of the cells (each once) whose start or end has a
//     representative gets it.
//  3. Duplicate faces: walk the stored face list of each shell of each cell;
//     a face whose key (its welded vertices' keys, sorted) was met before is
//     replaced by F0 in that shell, and F0 gains the cell and the shell as
//     parents unless it lists them.
//  4. The complex record, listed on each of its cells once per occurrence.
//
// Phases 1 to 3 are planned on shared reads only, without touching a record:
// a face's welded vertices are rep[] of its current vertices, which is what
// Face::vertices yields after phase 2 (walk starts of rewritten edges are the
// representatives of the old ones). A cell or shell met a second time adds
// nothing (its vertices and faces are met under the same handles), so each is
// walked once. The plan is then applied: phase 4 first (the appends the
// caller's rollback can take back), then the parent lists with their room
// reserved before the first entry, then the edge ends and shell lists, which
// are overwritten in place and cannot fail.
#include <tsl/robin_map.h>

#include <algorithm>
#include <utility>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/numeric.h"
#include "topology/cell/cell.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/store/handle_set.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::CellComplex {

namespace {

using FaceKey = std::vector<MergeKey>;

std::size_t hash_key(const MergeKey& k, std::size_t seed) noexcept {
  std::size_t h = seed;
  for (const std::int64_t c : k) h = mix64(h ^ static_cast<std::uint64_t>(c));
  return h;
}

struct MergeKeyHash {
  std::size_t operator()(const MergeKey& k) const noexcept { return hash_key(k, 0); }
};

struct FaceKeyHash {
  std::size_t operator()(const FaceKey& key) const noexcept {
    std::size_t h = key.size();
    for (const MergeKey& k : key) h = hash_key(k, h);
    return h;
  }
};

// Parents a surviving face gains, in the order they are met.
struct FaceParents {
  FaceHandle face;
  std::vector<CellHandle> cells;
  std::vector<ShellHandle> shells;
  // Its listed parents and the planned ones, for the "unless listed" test.
  HandleSet<TopologyKind::Cell> cell_set;
  HandleSet<TopologyKind::Shell> shell_set;
};

struct EdgeEnds {
  EdgeHandle edge;
  VertexHandle start;
  VertexHandle end;
};

struct MergePlan {
  std::vector<EdgeEnds> edge_ends;
  // Shells whose face list changes, with the whole new list.
  std::vector<std::pair<ShellHandle, std::vector<FaceHandle>>> shell_faces;
  std::vector<FaceParents> face_parents;
};

class Planner {
 public:
  Planner(const TopologyStore& store, const std::vector<CellHandle>& cells) : store_(store) {
    HandleSet<TopologyKind::Cell> seen;
    for (const CellHandle& c : cells) {
      if (seen.insert(c).second) cells_.push_back(c);
    }
  }

  MergePlan plan() {
    representatives();
    if (!rep_.empty()) edge_ends();
    duplicate_faces();
    return std::move(plan_);
  }

 private:
  // Phase 1.
  void representatives() {
    tsl::robin_map<MergeKey, VertexHandle, MergeKeyHash> first;
    for (const CellHandle& c : cells_) {
      const std::vector<VertexHandle> vs = Cell::vertices(store_, c);
      const std::vector<Point3> ps = Vertex::points(store_, vs);
      for (std::size_t i = 0; i < vs.size(); ++i) {
        const auto [it, inserted] = first.try_emplace(merge_key(ps[i]), vs[i]);
        if (!inserted && !(it->second == vs[i])) rep_.insert_or_assign(vs[i], it->second);
        poll_.tick();
      }
    }
  }

  [[nodiscard]] VertexHandle rep(VertexHandle v) const {
    const auto it = rep_.find(v);
    return it == rep_.end() ? v : it->second;
  }

  // Phase 2.
  void edge_ends() {
    const std::vector<EdgeHandle> edges = first_seen_over<TopologyKind::Edge>(
        cells_, [&](CellHandle c) { return Cell::edges(store_, c); });
    const SharedHold<TopologyKind::Edge, TopologyKind::Vertex> hold(store_);
    for (const EdgeHandle& e : edges) {
      const EdgeRecord& r = hold.at<TopologyKind::Edge>(e);
      const VertexHandle start = hold.handle_at<TopologyKind::Vertex>(r.start);
      const VertexHandle end = hold.handle_at<TopologyKind::Vertex>(r.end);
      const VertexHandle s = rep(start);
      const VertexHandle t = rep(end);
      if (!(s == start) || !(t == end)) plan_.edge_ends.push_back({e, s, t});
    }
  }

  // The face key over the welded vertices; empty below 3 of them.
  FaceKey face_key(FaceHandle f) const {
    std::vector<VertexHandle> welded;
    HandleSet<TopologyKind::Vertex> seen;
    for (const VertexHandle& v : Face::vertices(store_, f)) {
      const VertexHandle r = rep(v);
      if (seen.insert(r).second) welded.push_back(r);
    }
    if (welded.size() < 3) return {};
    FaceKey key;
    key.reserve(welded.size());
    for (const Point3& p : Vertex::points(store_, welded)) key.push_back(merge_key(p));
    std::sort(key.begin(), key.end());
    return key;
  }

  FaceParents& parents_of(FaceHandle f) {
    const auto [it, inserted] =
        parent_index_.try_emplace(f, static_cast<std::uint32_t>(plan_.face_parents.size()));
    if (!inserted) return plan_.face_parents[it->second];
    FaceParents p;
    p.face = f;
    for (const CellHandle& c : Face::cells(store_, f)) p.cell_set.insert(c);
    for (const ShellHandle& s : Face::shells(store_, f)) p.shell_set.insert(s);
    plan_.face_parents.push_back(std::move(p));
    return plan_.face_parents.back();
  }

  // Phase 3.
  void duplicate_faces() {
    tsl::robin_map<FaceKey, FaceHandle, FaceKeyHash> first;
    HandleSet<TopologyKind::Shell> seen_shells;
    for (const CellHandle& c : cells_) {
      for (const ShellHandle& s : Cell::shells(store_, c)) {
        if (!seen_shells.insert(s).second) continue;
        std::vector<FaceHandle> list = Shell::faces(store_, s);
        bool changed = false;
        for (FaceHandle& f : list) {
          poll_.tick();
          FaceKey key = face_key(f);
          if (key.empty()) continue;
          const auto [it, inserted] = first.try_emplace(std::move(key), f);
          if (inserted || it->second == f) continue;
          const FaceHandle survivor = it->second;
          f = survivor;
          changed = true;
          FaceParents& p = parents_of(survivor);
          if (p.cell_set.insert(c).second) p.cells.push_back(c);
          if (p.shell_set.insert(s).second) p.shells.push_back(s);
        }
        if (changed) plan_.shell_faces.emplace_back(s, std::move(list));
      }
    }
  }

  const TopologyStore& store_;
  std::vector<CellHandle> cells_;  // the given cells, each once
  tsl::robin_map<VertexHandle, VertexHandle, HandleHash> rep_;
  tsl::robin_map<FaceHandle, std::uint32_t, HandleHash> parent_index_;
  MergePlan plan_;
  CancelPoll poll_{1024};
};

// Phase 4: the complex and its listing on each cell.
CellComplexHandle append_complex(TopologyStore& store, std::vector<CellHandle> cells) {
  CellComplexRecord record;
  record.cells = std::move(cells);
  const ExclusiveHold<TopologyKind::CellComplex> hold(store);
  const CellComplexHandle complex = hold.append<TopologyKind::CellComplex>(std::move(record));
  const std::vector<CellHandle>& listed = hold.at<TopologyKind::CellComplex>(complex).cells;
  const auto cell_rows = hold.then<TopologyKind::Cell>();
  for (const CellHandle& c : listed) {
    if (cell_rows.contains<TopologyKind::Cell>(c.index)) {
      cell_rows.at<TopologyKind::Cell>(c.index).cell_complexes.push_back(complex);
    }
  }
  return complex;
}

void apply(TopologyStore& store, MergePlan& plan) {
  if (!plan.face_parents.empty()) {
    const ExclusiveHold<TopologyKind::Face> hold(store);
    for (const FaceParents& p : plan.face_parents) {
      FaceRecord& r = hold.at<TopologyKind::Face>(p.face);
      r.cells.reserve(r.cells.size() + p.cells.size());
      r.shells.reserve(r.shells.size() + p.shells.size());
    }
    // No allocation from here on.
    for (const FaceParents& p : plan.face_parents) {
      FaceRecord& r = hold.at<TopologyKind::Face>(p.face);
      for (const CellHandle& c : p.cells) r.cells.push_back(c);
      for (const ShellHandle& s : p.shells) r.shells.push_back(s);
    }
  }
  if (!plan.edge_ends.empty()) {
    const ExclusiveHold<TopologyKind::Edge> hold(store);
    for (const EdgeEnds& e : plan.edge_ends) {
      EdgeRecord& r = hold.at<TopologyKind::Edge>(e.edge);
      r.start = e.start.index;
      r.end = e.end.index;
    }
    store.note_rewrite();
  }
  if (!plan.shell_faces.empty()) {
    const ExclusiveHold<TopologyKind::Shell> hold(store);
    for (auto& [shell, faces] : plan.shell_faces)
      hold.at<TopologyKind::Shell>(shell).faces.swap(faces);
  }
}

}  // namespace

CellComplexHandle by_cells(TopologyStore& store, std::vector<CellHandle> cells) {
  MergePlan plan = Planner(store, cells).plan();
  const CellComplexHandle complex = append_complex(store, std::move(cells));
  apply(store, plan);
  return complex;
}

}  // namespace quorvelid::CellComplex
