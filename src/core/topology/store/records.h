// The eight record types of the store. Records change after creation only in
// their dictionary, their parent lists and the two caches (face normal, cell
// volume); the cell-complex merge also rewrites edge ends and shell face lists.
#pragma once

#include <boost/container/small_vector.hpp>
#include <optional>
#include <vector>

#include "base/vec3.h"
#include "dictionary/dictionary.h"
#include "topology/store/handles.h"

namespace quorvelid {

// Parent lists keep their first entries inline: most entities have few parents.
template <class H, std::size_t N = 2>
using ParentList = boost::container::small_vector<H, N>;

struct VertexRecord {
  Dictionary dictionary;
  TopologyId id = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  ParentList<EdgeHandle, 4> edges;
};

struct EdgeRecord {
  Dictionary dictionary;
  TopologyId id = 0;
  VertexHandle start;
  VertexHandle end;
  ParentList<WireHandle> wires;
  ParentList<FaceHandle> faces;
};

struct WireRecord {
  std::vector<EdgeHandle> edges;
  // One flag per edge by convention: true when the edge is walked start to end.
  std::vector<bool> orientations;
  Dictionary dictionary;
  TopologyId id = 0;
  ParentList<FaceHandle> faces;
  bool closed = false;
};

struct FaceRecord {
  // A cache, written by queries through Table::write_cache.
  mutable std::optional<Point3> cached_normal;
  std::vector<WireHandle> internal_boundaries;
  Dictionary dictionary;
  TopologyId id = 0;
  WireHandle external_boundary;
  ParentList<ShellHandle> shells;
  ParentList<CellHandle> cells;
};

struct ShellRecord {
  std::vector<FaceHandle> faces;
  Dictionary dictionary;
  TopologyId id = 0;
  ParentList<CellHandle> cells;
  bool closed = false;
};

struct CellRecord {
  // A cache, written by queries through Table::write_cache.
  mutable std::optional<double> cached_volume;
  std::vector<ShellHandle> inner_shells;
  Dictionary dictionary;
  TopologyId id = 0;
  ShellHandle outer_shell;
  ParentList<CellComplexHandle> cell_complexes;
};

struct CellComplexRecord {
  std::vector<CellHandle> cells;
  Dictionary dictionary;
  TopologyId id = 0;
};

struct ClusterRecord {
  std::vector<TopologyHandle> members;
  Dictionary dictionary;
  TopologyId id = 0;
};

// Appends h unless an equal handle (same id and index) is already listed.
template <class List, class H>
void append_unique(List& list, const H& h) {
  for (const auto& e : list) {
    if (e == h) return;
  }
  list.push_back(h);
}

// append_unique for an entity created by the caller's own operation, which is
// the only writer of the list while it holds the table exclusively: an earlier
// entry equal to h can only be the one this operation appended last, so the
// check costs O(1) instead of a scan (a hub vertex keeps linear creation).
template <class List, class H>
void append_unique_new(List& list, const H& h) {
  if (!list.empty() && list.back() == h) return;
  list.push_back(h);
}

// The one write of each parent list: list_parent(child, parent) lists a new
// parent on the child's list of the parent's kind. Every creation goes
// through these (TopologyStore's add functions and the bulk append), so the
// rule of repeats lives here once:
// - a parent that names the child in its own list of children (a wire's
//   edges, a face's boundary wires, a shell's faces, a cell's shells) is
//   listed once per time it names it;
// - a parent reached through an edge's two ends, or through its boundary (a
//   face on its wires' edges, a cell on its shells' faces), is listed once.
// The parent is always the caller's new entity: see append_unique_new.
inline void list_parent(VertexRecord& child, EdgeHandle parent) {
  append_unique_new(child.edges, parent);
}
inline void list_parent(EdgeRecord& child, WireHandle parent) { child.wires.push_back(parent); }
inline void list_parent(EdgeRecord& child, FaceHandle parent) {
  append_unique_new(child.faces, parent);
}
inline void list_parent(WireRecord& child, FaceHandle parent) { child.faces.push_back(parent); }
inline void list_parent(FaceRecord& child, ShellHandle parent) { child.shells.push_back(parent); }
inline void list_parent(FaceRecord& child, CellHandle parent) {
  append_unique_new(child.cells, parent);
}
inline void list_parent(ShellRecord& child, CellHandle parent) { child.cells.push_back(parent); }

}  // namespace quorvelid
