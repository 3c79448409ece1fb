#include "topology/transform/transform.h"

#include <tsl/robin_map.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/errors.h"
#include "topology/cell/cell.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/edge/edge.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::TopologyTransform {

namespace {

// A position in a plan's list of distinct source vertices. A plan never lists
// more vertices than the vertex table holds rows, so 32 bits suffice.
using Slot = std::uint32_t;

// One wire of the copy, in slots.
struct WirePlan {
  WireHandle source;
  // Rebuilt by Wire::by_vertices over the copies of these slots ...
  std::vector<Slot> walk;
  // ... or, when by_edges, copied edge for edge: each stored edge's (start,
  // end) slots and its orientation flag.
  std::vector<std::pair<Slot, Slot>> ends;
  std::vector<bool> flags;
  bool closed = false;
  bool by_edges = false;
};

// The outer wire first, then the holes in stored order.
using FacePlan = std::vector<WirePlan>;

// Everything one copy creates, decided before its first append.
struct Plan {
  tsl::robin_map<VertexHandle, Slot, HandleHash> map;  // looked up, never iterated
  std::vector<VertexHandle> sources;                   // in slot order
  std::vector<FacePlan> faces;
  // Per shell of the copy (a cell's outer shell first, then its inner shells
  // in stored order), its faces as positions in `faces`.
  std::vector<std::vector<std::uint32_t>> shells;

  // The slot of a source vertex; a new one at its first meeting.
  Slot slot(VertexHandle v) {
    const auto [it, fresh] = map.try_emplace(v, static_cast<Slot>(sources.size()));
    if (fresh) sources.push_back(v);
    return it->second;
  }
};

// The stored edges of a wire with their flags and its closed flag, in slots.
WirePlan plan_edge_copy(const TopologyStore& store, WireHandle wire, Plan& plan) {
  WirePlan w;
  w.source = wire;
  w.by_edges = true;
  std::vector<EdgeHandle> edges;
  {
    const SharedHold<TopologyKind::Wire, TopologyKind::Edge> hold(store);
    const WireRecord& r = hold.at<TopologyKind::Wire>(wire);
    edges.reserve(r.edges.size());
    for (const std::uint32_t row : r.edges)
      edges.push_back(hold.handle_at<TopologyKind::Edge>(row));
    w.flags = r.edges.flags();
    w.closed = r.closed;
  }
  // One flag per edge: a flag list shorter than the edge list reads as forward.
  w.flags.resize(edges.size(), true);
  std::vector<std::pair<VertexHandle, VertexHandle>> ends;
  ends.reserve(edges.size());
  {
    const SharedHold<TopologyKind::Edge, TopologyKind::Vertex> hold(store);
    for (const EdgeHandle& e : edges) {
      const EdgeRecord& r = hold.at<TopologyKind::Edge>(e);
      ends.emplace_back(hold.handle_at<TopologyKind::Vertex>(r.start),
                        hold.handle_at<TopologyKind::Vertex>(r.end));
    }
  }
  w.ends.reserve(ends.size());
  CancelPoll poll;
  for (const auto& [start, end] : ends) {
    poll.tick();
    const Slot s = plan.slot(start);
    w.ends.emplace_back(s, plan.slot(end));
  }
  return w;
}

// First pass over a face: each wire's walk and closed flag. Walk vertices get
// their slots in the order of Face::vertices (outer walk, then each hole's,
// first meeting first), after those of the faces planned before.
FacePlan plan_face_walks(const TopologyStore& store, FaceHandle face, Plan& plan,
                         CancelPoll& poll) {
  const std::vector<WireHandle> wires = Face::wires(store, face);
  FacePlan out;
  out.reserve(wires.size());
  for (const WireHandle& wire : wires) {
    WirePlan w;
    w.source = wire;
    const std::vector<VertexHandle> walk = Wire::vertices(store, wire);
    w.walk.reserve(walk.size());
    for (const VertexHandle& v : walk) {
      poll.tick();
      w.walk.push_back(plan.slot(v));
    }
    w.closed = Wire::is_closed(store, wire);
    out.push_back(std::move(w));
  }
  return out;
}

// Second pass: Wire::by_vertices needs at least 2 vertices, so a wire whose
// walk is shorter (no edges, or a closed wire of one edge) is copied edge for
// edge; an end its walk did not list gets its slot now.
void plan_short_wires(const TopologyStore& store, FacePlan& face, Plan& plan) {
  for (WirePlan& w : face) {
    if (w.walk.size() < 2) w = plan_edge_copy(store, w.source, plan);
  }
}

// Both passes over the faces in order, on the plan's one map.
void plan_faces(const TopologyStore& store, const std::vector<FaceHandle>& faces, Plan& plan) {
  CancelPoll poll(256);
  plan.faces.reserve(faces.size());
  for (const FaceHandle& f : faces) {
    poll.tick();
    plan.faces.push_back(plan_face_walks(store, f, plan, poll));
  }
  for (FacePlan& f : plan.faces) {
    poll.tick();
    plan_short_wires(store, f, plan);
  }
}

// Every entry of each shell's face list is a face of the copy (a face listed
// twice in one shell is copied twice, as a shell's copy does), but a face that
// an earlier shell listed is that shell's copy: a face on both sides of a
// cell's void stays one face.
Plan plan_shells(const TopologyStore& store, const std::vector<ShellHandle>& shells) {
  Plan plan;
  std::vector<FaceHandle> distinct;
  tsl::robin_map<FaceHandle, std::uint32_t, HandleHash> earlier;  // looked up, never iterated
  CancelPoll poll(256);
  plan.shells.reserve(shells.size());
  for (const ShellHandle& s : shells) {
    const std::vector<FaceHandle> listed = Shell::faces(store, s);
    const std::size_t first_new = distinct.size();
    std::vector<std::uint32_t> members;
    members.reserve(listed.size());
    for (const FaceHandle& f : listed) {
      poll.tick();
      const auto it = earlier.find(f);
      if (it != earlier.end()) {
        members.push_back(it->second);
        continue;
      }
      members.push_back(static_cast<std::uint32_t>(distinct.size()));
      distinct.push_back(f);
    }
    for (std::size_t i = first_new; i < distinct.size(); ++i)
      earlier.try_emplace(distinct[i], static_cast<std::uint32_t>(i));
    plan.shells.push_back(std::move(members));
  }
  plan_faces(store, distinct, plan);
  return plan;
}

// Rows a run of plans may append, counted before the first one: an upper bound
// for edges (Wire::by_vertices makes at most one per walk vertex).
struct CopyRows {
  std::uint64_t vertices = 0;
  std::uint64_t edges = 0;
  std::uint64_t wires = 0;
  std::uint64_t faces = 0;
  std::uint64_t shells = 0;
  std::uint64_t cells = 0;

  void add(const Plan& plan) {
    vertices += plan.sources.size();
    faces += plan.faces.size();
    shells += plan.shells.size();
    for (const FacePlan& f : plan.faces) add(f);
  }
  void add(const FacePlan& face) {
    for (const WirePlan& w : face) add(w);
  }
  void add(const WirePlan& w) {
    wires += 1;
    edges += w.by_edges ? w.ends.size() : w.walk.size();
  }
  // A count the tables or the memory cannot hold fails here, before anything
  // is created (TopologyStore::reserve).
  void reserve(TopologyStore& store) const {
    store.reserve(RowCounts{vertices, edges, wires, faces, shells, cells, 0, 0});
  }
};

void reserve_rows(TopologyStore& store, const Plan& plan, std::uint64_t cells = 0) {
  CopyRows rows;
  rows.add(plan);
  rows.cells = cells;
  rows.reserve(store);
}

// Phase 3 of one plan: appends in the fixed order the header gives.
class Builder {
 public:
  Builder(TopologyStore& store, const Plan& plan, const Matrix4& m) : store_(store) {
    // Positions are read under one shared hold of the vertex table, moved, then
    // appended one by one in slot order.
    std::vector<Point3> points = Vertex::points(store, plan.sources);
    for (Point3& p : points) p = MatrixUtil::apply(m, p);
    copies_.reserve(points.size());
    CancelPoll poll;
    for (const Point3& p : points) {
      poll.tick();
      copies_.push_back(store.add_vertex(p.x, p.y, p.z));
    }
  }

  WireHandle wire(const WirePlan& w) {
    if (!w.by_edges) {
      std::vector<VertexHandle> walk;
      walk.reserve(w.walk.size());
      for (const Slot s : w.walk) walk.push_back(copies_[s]);
      return Wire::by_vertices(store_, std::move(walk), w.closed);
    }
    std::vector<EdgeHandle> edges;
    std::vector<bool> flags;
    edges.reserve(w.ends.size());
    flags.reserve(w.ends.size());
    CancelPoll poll;
    for (std::size_t i = 0; i < w.ends.size(); ++i) {
      poll.tick();
      const TopologyStore::DirectedEdge d =
          store_.add_edge_directed(copies_[w.ends[i].first], copies_[w.ends[i].second]);
      edges.push_back(d.edge);
      // An edge made earlier in this copy for the same pair may run the other
      // way: the flag keeps the source's walking direction.
      flags.push_back(d.forward == w.flags[i]);
    }
    return store_.add_wire(std::move(edges), std::move(flags), w.closed);
  }

  FaceHandle face(const FacePlan& f) {
    const WireHandle outer = wire(f.front());
    std::vector<WireHandle> holes;
    holes.reserve(f.size() - 1);
    for (std::size_t i = 1; i < f.size(); ++i) holes.push_back(wire(f[i]));
    return store_.add_face(outer, std::move(holes));
  }

  // Every face in plan order, then each shell on its faces, in plan order.
  std::vector<ShellHandle> shells(const Plan& plan) {
    std::vector<FaceHandle> faces;
    faces.reserve(plan.faces.size());
    for (const FacePlan& f : plan.faces) faces.push_back(face(f));
    std::vector<ShellHandle> out;
    out.reserve(plan.shells.size());
    for (const std::vector<std::uint32_t>& members : plan.shells) {
      check_cancel();
      std::vector<FaceHandle> listed;
      listed.reserve(members.size());
      for (const std::uint32_t i : members) listed.push_back(faces[i]);
      out.push_back(Shell::by_faces(store_, std::move(listed)));
    }
    return out;
  }

  // The shells, then the cell on them: the first is its outer shell.
  CellHandle cell(const Plan& plan) {
    std::vector<ShellHandle> made = shells(plan);
    const ShellHandle outer = made.front();
    made.erase(made.begin());
    return store_.add_cell(outer, std::move(made));
  }

 private:
  TopologyStore& store_;
  std::vector<VertexHandle> copies_;  // by slot
};

}  // namespace

VertexHandle transform_vertex(TopologyStore& store, VertexHandle vertex, const Matrix4& m) {
  const Point3 p = MatrixUtil::apply(m, Vertex::point(store, vertex));
  return store.add_vertex(p.x, p.y, p.z);
}

EdgeHandle transform_edge(TopologyStore& store, EdgeHandle edge, const Matrix4& m) {
  const auto [start, end] = Edge::vertices(store, edge);
  const std::vector<Point3> points = Vertex::points(store, {start, end});
  const Point3 s = MatrixUtil::apply(m, points[0]);
  const Point3 e = MatrixUtil::apply(m, points[1]);
  store.vertices.reserve(2);
  const VertexHandle new_start = store.add_vertex(s.x, s.y, s.z);
  const VertexHandle new_end = store.add_vertex(e.x, e.y, e.z);
  return store.add_edge(new_start, new_end);
}

WireHandle transform_wire(TopologyStore& store, WireHandle wire, const Matrix4& m) {
  Plan plan;
  const WirePlan w = plan_edge_copy(store, wire, plan);
  CopyRows rows;
  rows.vertices = plan.sources.size();
  rows.add(w);
  rows.reserve(store);
  return Builder(store, plan, m).wire(w);
}

FaceHandle transform_face(TopologyStore& store, FaceHandle face, const Matrix4& m) {
  Plan plan;
  plan_faces(store, {face}, plan);
  reserve_rows(store, plan);
  return Builder(store, plan, m).face(plan.faces.front());
}

ShellHandle transform_shell(TopologyStore& store, ShellHandle shell, const Matrix4& m) {
  const Plan plan = plan_shells(store, {shell});
  reserve_rows(store, plan);
  return Builder(store, plan, m).shells(plan).front();
}

CellHandle transform_cell(TopologyStore& store, CellHandle cell, const Matrix4& m) {
  const Plan plan = plan_shells(store, Cell::shells(store, cell));
  reserve_rows(store, plan, 1);
  return Builder(store, plan, m).cell(plan);
}

CellComplexHandle transform_cell_complex(TopologyStore& store, CellComplexHandle complex,
                                         const Matrix4& m) {
  const std::vector<CellHandle> cells = CellComplex::cells(store, complex);
  std::vector<Plan> plans;
  plans.reserve(cells.size());
  CopyRows rows;
  for (const CellHandle& c : cells) {
    plans.push_back(plan_shells(store, Cell::shells(store, c)));
    rows.add(plans.back());
  }
  rows.cells = cells.size();
  rows.reserve(store);
  std::vector<CellHandle> copies;
  copies.reserve(cells.size());
  for (const Plan& plan : plans) copies.push_back(Builder(store, plan, m).cell(plan));
  return CellComplex::by_cells(store, std::move(copies));
}

TopologyHandle transform(TopologyStore& store, TopologyHandle entity, const Matrix4& m) {
  switch (entity.kind) {
    case TopologyKind::Vertex:
      return transform_vertex(store, entity.as<TopologyKind::Vertex>(), m);
    case TopologyKind::Edge:
      return transform_edge(store, entity.as<TopologyKind::Edge>(), m);
    case TopologyKind::Wire:
      return transform_wire(store, entity.as<TopologyKind::Wire>(), m);
    case TopologyKind::Face:
      return transform_face(store, entity.as<TopologyKind::Face>(), m);
    case TopologyKind::Shell:
      return transform_shell(store, entity.as<TopologyKind::Shell>(), m);
    case TopologyKind::Cell:
      return transform_cell(store, entity.as<TopologyKind::Cell>(), m);
    case TopologyKind::CellComplex:
      return transform_cell_complex(store, entity.as<TopologyKind::CellComplex>(), m);
    case TopologyKind::Cluster:
      break;
  }
  throw DomainError("clusters are not transformed");
}

}  // namespace quorvelid::TopologyTransform
