#include "graph/topology_io.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>

#include "base/cancel.h"
#include "base/errors.h"
#include "base/hash.h"
#include "graph/bfs_metrics.h"
#include "graph/dual_graph.h"
#include "graph/graph_edit.h"
#include "graph/graph_queries.h"
#include "graph/line_graph.h"
#include "graph/quotient.h"
#include "graph/slot_grid.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
#include "topology/shell/shell.h"
#include "topology/shell/shell_measure.h"
#include "topology/wire/wire.h"

namespace quorvelid::GraphUtil {

namespace {

// ---- dual graphs: the elements read from the store ----

struct IdRowHash {
  std::size_t operator()(const std::pair<TopologyId, std::uint32_t>& k) const noexcept {
    return mix64(k.first ^ mix64(k.second));
  }
};

Point3 midpoint(const EdgeEnds& e) { return (e.a + e.b) * 0.5; }

NewGraph wire_dual(const TopologyStore& store, WireHandle wire, bool direct, double r) {
  NewGraph g;
  const std::vector<EdgeHandle> edges = Wire::edges(store, wire);
  const std::vector<EdgeEnds> ends = ends_of(store, edges);
  for (const EdgeEnds& e : ends) g.points.push_back(midpoint(e));
  if (direct) g.pairs = wire_pairs(ends, last_positions(edges), r);
  return g;
}

// Every face's edges in face order, with the face position of each.
std::vector<EdgeEnds> face_edge_ends(const TopologyStore& store,
                                     const std::vector<FaceHandle>& faces,
                                     std::vector<std::uint32_t>& owner) {
  std::vector<EdgeHandle> edges;
  CancelPoll poll(256);
  for (std::size_t k = 0; k < faces.size(); ++k) {
    poll.tick();
    for (const EdgeHandle& e : Face::edges(store, faces[k])) {
      edges.push_back(e);
      owner.push_back(static_cast<std::uint32_t>(k));
    }
  }
  return ends_of(store, edges);
}

NewGraph shell_dual(const TopologyStore& store, ShellHandle shell, bool direct, double r) {
  NewGraph g;
  const std::vector<FaceHandle> faces = Shell::faces(store, shell);
  CancelPoll poll(256);
  for (const FaceHandle& f : faces) {
    poll.tick();
    g.points.push_back(Face::center_of_mass(store, f));
  }
  if (direct) {
    std::vector<std::uint32_t> owner;
    const std::vector<EdgeEnds> ends = face_edge_ends(store, faces, owner);
    g.pairs = shell_pairs(ends, owner, last_positions(faces), r);
  }
  return g;
}

// The face table of a complex (each distinct face once, with its plane data)
// and each cell's faces in it.
struct ComplexFaces {
  std::vector<FacePlane> planes;
  std::vector<std::vector<std::uint32_t>> cell_faces;
};

ComplexFaces complex_faces(const TopologyStore& store, const std::vector<CellHandle>& cells) {
  ComplexFaces out;
  out.cell_faces.resize(cells.size());
  tsl::robin_map<std::pair<TopologyId, std::uint32_t>, std::uint32_t, IdRowHash> face_index;
  CancelPoll poll(64);
  for (std::size_t c = 0; c < cells.size(); ++c) {
    for (const FaceHandle& f : Cell::faces(store, cells[c])) {
      poll.tick();
      const auto [it, fresh] =
          face_index.try_emplace({f.id, f.index}, static_cast<std::uint32_t>(out.planes.size()));
      if (fresh) {
        out.planes.push_back(
            face_plane(points_of(store, Face::vertices(store, f)), Face::normal(store, f)));
      }
      out.cell_faces[c].push_back(it->second);
    }
  }
  return out;
}

// A cell's node sits at its centre of mass (the outer shell's, as
// Cell::center_of_mass says why).
Point3 cell_centre(const TopologyStore& store, CellHandle cell) {
  return Cell::center_of_mass(store, cell);
}

NewGraph complex_dual(const TopologyStore& store, CellComplexHandle complex, bool direct,
                      double tolerance) {
  NewGraph g;
  const std::vector<CellHandle> cells = CellComplex::cells(store, complex);
  CancelPoll poll(64);
  for (const CellHandle& c : cells) {
    poll.tick();
    g.points.push_back(cell_centre(store, c));
  }
  if (direct) {
    const ComplexFaces faces = complex_faces(store, cells);
    g.pairs = complex_pairs(faces.planes, faces.cell_faces, last_positions(cells), tolerance);
  }
  return g;
}

// The nodes and dual pairs of any entity but a vertex.
NewGraph dual_of(const TopologyStore& store, TopologyHandle entity, bool direct, double tolerance) {
  const double r = 1.0 / tolerance;
  switch (entity.kind) {
    case TopologyKind::Edge:
      return {{midpoint(ends_of(store, {entity.as<TopologyKind::Edge>()}).front())}, {}};
    case TopologyKind::Wire:
      return wire_dual(store, entity.as<TopologyKind::Wire>(), direct, r);
    case TopologyKind::Face:
      return {{Face::center_of_mass(store, entity.as<TopologyKind::Face>())}, {}};
    case TopologyKind::Shell:
      return shell_dual(store, entity.as<TopologyKind::Shell>(), direct, r);
    case TopologyKind::Cell:
      return {{cell_centre(store, entity.as<TopologyKind::Cell>())}, {}};
    case TopologyKind::CellComplex:
      return complex_dual(store, entity.as<TopologyKind::CellComplex>(), direct, tolerance);
    case TopologyKind::Vertex:
    case TopologyKind::Cluster:
      break;
  }
  return {};
}

// ---- set operations ----

SetOperand operand(const TopologyStore& store, GraphClusters graph, double tolerance) {
  return SetOperand(view(store, graph, tolerance, ViewParts::VerticesEdges));
}

GraphClusters filtered(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                       double tolerance, bool keep_matched) {
  const SetOperand g1 = operand(store, graph1, tolerance);
  const SetOperand g2 = operand(store, graph2, tolerance);
  return create(store, filter(g1, g2, keep_matched));
}

// ---- editing: the grids handed down a chain of edits ----

// Points per entry of a slot grid: a vertex has one, an edge two (its ends).
constexpr unsigned kVertexPoints = 1;
constexpr unsigned kEdgePoints = 2;

// The points of the entries, `ends` per entry.
std::vector<Point3> points_at(const TopologyStore& store,
                              const std::vector<TopologyHandle>& entries, unsigned ends) {
  if (ends == 1) {
    std::vector<VertexHandle> vertices;
    vertices.reserve(entries.size());
    for (const TopologyHandle& h : entries) vertices.push_back(h.as<TopologyKind::Vertex>());
    return points_of(store, vertices);
  }
  std::vector<EdgeHandle> edges;
  edges.reserve(entries.size());
  for (const TopologyHandle& h : entries) edges.push_back(h.as<TopologyKind::Edge>());
  std::vector<Point3> out;
  out.reserve(2 * entries.size());
  for (const EdgeEnds& e : ends_of(store, edges)) {
    out.push_back(e.a);
    out.push_back(e.b);
  }
  return out;
}

// Handed down a chain of edits whose lists have no grids yet. The first
// removal from a list without a companion scans, as a lone edit must (a grid
// costs a few scans to make), and marks the lists it makes with this; a
// removal from a marked list makes the grids, which later edits then share.
struct ChainStart : ChainCompanion {};

// The grid of the list for the tolerance: `held` (the list's companion, now
// the caller's) when it is one that serves, else one made of every entry;
// null when the grids hold all they may (the caller scans).
std::shared_ptr<SlotGrid> grid_of(const TopologyStore& store, const MemberList& list, unsigned ends,
                                  double tolerance, const std::shared_ptr<ChainCompanion>& held) {
  const std::uint64_t revision = store.revision();
  std::shared_ptr<SlotGrid> grid = std::dynamic_pointer_cast<SlotGrid>(held);
  if (grid && grid->serves(ends, tolerance, revision)) return grid;
  grid.reset();
  if (!SlotGrid::room_for(std::size_t{ends} * list.size())) return nullptr;
  grid = std::make_shared<SlotGrid>(ends, tolerance, revision);
  std::vector<std::uint32_t> slots;
  std::vector<TopologyHandle> entries;
  slots.reserve(list.size());
  entries.reserve(list.size());
  list.for_each_slot([&](std::uint32_t s, TopologyHandle h) {
    slots.push_back(s);
    entries.push_back(h);
  });
  const std::vector<Point3> points = points_at(store, entries, ends);
  grid->reserve(list.slot_count(), ends * list.size());
  CancelPoll poll(1024);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    poll.tick();
    grid->add(slots[k], std::span<const Point3>(points).subspan(k * ends, ends));
  }
  return grid;
}

// What a removal takes from one list: the slots that go, and the grid that
// found them (null: no grid could be had, the caller scans).
struct Removal {
  std::vector<std::uint32_t> slots;
  std::shared_ptr<SlotGrid> grid;
};

// Whether the grids can answer a removal around one of the points at least.
bool answerable(std::initializer_list<Point3> queries, double tolerance) noexcept {
  return std::any_of(queries.begin(), queries.end(),
                     [&](Point3 p) { return SlotGrid::answers(p, tolerance); });
}

// The entries of the list for which goes(points) holds, taken out of its grid
// (grid_of `held`). Every such entry has a point near each of the query points
// (answerable() holds for one at least); the grid is read around the one the
// cells hold with the fewest points near it (an edge at a hub: its other end).
template <class Goes>
Removal removal(const TopologyStore& store, const MemberList& list, unsigned ends,
                const std::shared_ptr<ChainCompanion>& held, std::initializer_list<Point3> queries,
                double tolerance, Goes&& goes) {
  Removal out;
  out.grid = grid_of(store, list, ends, tolerance, held);
  if (!out.grid) return out;
  const SlotGrid& grid = *out.grid;
  std::optional<Point3> q;
  for (const Point3 p : queries) {
    if (SlotGrid::answers(p, tolerance) && (!q || grid.load(p) < grid.load(*q))) q = p;
  }
  const std::optional<std::vector<std::uint32_t>> near = grid.near(*q);
  std::vector<std::uint32_t> candidates;
  std::vector<TopologyHandle> entries;
  candidates.reserve(near->size());
  entries.reserve(near->size());
  for (const std::uint32_t s : *near) {
    if (s < list.slot_count() && list.live(s)) {
      candidates.push_back(s);
      entries.push_back(list.at_slot(s));
    }
  }
  const std::vector<Point3> points = points_at(store, entries, ends);
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const std::span<const Point3> p = std::span<const Point3>(points).subspan(k * ends, ends);
    if (!goes(p)) continue;
    out.slots.push_back(candidates[k]);
    out.grid->remove(candidates[k]);
  }
  return out;
}

// The list without the removal's entries, its grid handed on.
MemberList after(const MemberList& list, const Removal& r) {
  MemberList out = list.erased(r.slots);
  out.attach(r.grid);
  return out;
}

// The list a scan kept, marked as the start of a chain.
MemberList scanned(MemberList kept) {
  kept.attach(std::make_shared<ChainStart>());
  return kept;
}

// Hands the companion of `list` on to `grown` (list plus one entry): a grid
// that serves with the new entry filed under points() (read only then), else
// the mark of a chain.
template <class Points>
void follow_addition(const TopologyStore& store, const MemberList& list, MemberList& grown,
                     unsigned ends, Points&& points) {
  std::shared_ptr<ChainCompanion> held = list.claim_companion();
  if (!held) return;
  std::shared_ptr<SlotGrid> grid = std::dynamic_pointer_cast<SlotGrid>(held);
  if (!grid) {
    grown.attach(std::move(held));
  } else if (!grid->serves(ends, store.revision())) {
    grown.attach(std::make_shared<ChainStart>());
  } else {
    const std::array<Point3, 2> p = points();
    grid->add(list.slot_count(), std::span<const Point3>(p.data(), ends));
    grown.attach(std::move(grid));
  }
}

}  // namespace

// ---- dual graphs ----

std::string vertex_geometry_key(const TopologyStore& store, VertexHandle vertex, double tolerance) {
  return vertex_key_text(point_of(store, vertex), tolerance);
}

std::string edge_geometry_key(const TopologyStore& store, EdgeHandle edge, double tolerance) {
  const EdgeEnds e = ends_of(store, {edge}).front();
  return edge_key_text(e.a, e.b, tolerance);
}

GraphClusters by_topology(TopologyStore& store, TopologyHandle entity, bool direct,
                          double tolerance) {
  if (entity.kind == TopologyKind::Vertex) {
    return create(store, {entity.as<TopologyKind::Vertex>()}, {});
  }
  return add_graph(store, dual_of(store, entity, direct, tolerance));
}

// ---- layouts, line graph, quotient ----

GraphClusters reshape(TopologyStore& store, GraphClusters graph, const LayoutOptions& options) {
  const std::shared_ptr<const GraphView> v = kept_view(store, graph, options.tolerance);
  if (v->vertex_count() == 0) return create(store, {}, {});
  std::uint32_t root = 0;
  if (options.shape == LayoutShape::Tree && options.root) {
    root = match(store, *v, *options.root).value_or(0);
  }
  return add_graph(store, layout_graph(v->adjacency, options, root));
}

GraphClusters line_graph(TopologyStore& store, GraphClusters graph, double tolerance) {
  const NewGraph g = line_graph_of(ends_of(store, edge_list(store, graph.edges)), tolerance);
  // A graph that cannot fit fails here, before its first row.
  store.check_room(RowCounts{g.points.size(), g.pairs.size(), 0, 0, 0, 0, 0, 2});
  return add_graph(store, g);
}

GraphClusters quotient(TopologyStore& store, GraphClusters graph,
                       std::span<const std::uint64_t> partition, double tolerance) {
  return add_graph(store, quotient_of(*kept_view(store, graph, tolerance), partition));
}

// ---- editing and set operations ----

// Each edit starts from the graph lists as member lists, so the new clusters
// share their predecessors' entries: an edit costs what it changes. The
// removals find what goes through the grids handed down the chain of lists
// (slot_grid.h); the additions keep those grids up to date.

GraphClusters add_vertex(TopologyStore& store, GraphClusters graph, VertexHandle vertex) {
  const MemberList vertices = vertex_members(store, graph.vertices);
  MemberList grown = vertices.pushed(vertex);
  follow_addition(store, vertices, grown, kVertexPoints, [&] {
    return std::array<Point3, 2>{point_of(store, vertex), Point3{}};
  });
  return create_shared(store, std::move(grown), edge_members(store, graph.edges));
}

GraphClusters add_edge(TopologyStore& store, GraphClusters graph, EdgeHandle edge) {
  MemberList vertices = vertex_members(store, graph.vertices);
  const MemberList edges = edge_members(store, graph.edges);
  MemberList grown = edges.pushed(edge);
  follow_addition(store, edges, grown, kEdgePoints, [&] {
    const EdgeEnds e = ends_of(store, {edge}).front();
    return std::array<Point3, 2>{e.a, e.b};
  });
  return create_shared(store, std::move(vertices), std::move(grown));
}

GraphClusters remove_vertex(TopologyStore& store, GraphClusters graph, VertexHandle vertex,
                            double tolerance) {
  const Point3 target = point_of(store, vertex);
  const MemberList vertices = vertex_members(store, graph.vertices);
  const MemberList edges = edge_members(store, graph.edges);
  const std::shared_ptr<ChainCompanion> held_vertices = vertices.claim_companion();
  const std::shared_ptr<ChainCompanion> held_edges = edges.claim_companion();
  if ((held_vertices || held_edges) && answerable({target}, tolerance)) {
    const Removal gone_vertices =
        removal(store, vertices, kVertexPoints, held_vertices, {target}, tolerance,
                [&](std::span<const Point3> p) { return vertex_goes(p[0], target, tolerance); });
    const Removal gone_edges =
        gone_vertices.grid ? removal(store, edges, kEdgePoints, held_edges, {target}, tolerance,
                                     [&](std::span<const Point3> p) {
                                       return edge_goes(p[0], p[1], target, tolerance);
                                     })
                           : Removal{};
    if (gone_edges.grid) {
      return create_shared(store, after(vertices, gone_vertices), after(edges, gone_edges));
    }
  }
  const Kept kept_vertices = vertices_away(
      points_of(store, vertices.as_handles<TopologyKind::Vertex>()), target, tolerance);
  const Kept kept_edges =
      edges_away(ends_of(store, edges.as_handles<TopologyKind::Edge>()), target, tolerance);
  return create_shared(store, scanned(vertices.kept(kept_vertices)),
                       scanned(edges.kept(kept_edges)));
}

GraphClusters remove_edge(TopologyStore& store, GraphClusters graph, EdgeHandle edge,
                          double tolerance) {
  const EdgeEnds e = ends_of(store, {edge}).front();
  MemberList vertices = vertex_members(store, graph.vertices);
  const MemberList edges = edge_members(store, graph.edges);
  const std::shared_ptr<ChainCompanion> held = edges.claim_companion();
  if (held && answerable({e.a, e.b}, tolerance)) {
    // An edge that coincides with e has an end within tolerance of each of e's.
    const Removal gone = removal(store, edges, kEdgePoints, held, {e.a, e.b}, tolerance,
                                 [&](std::span<const Point3> p) {
                                   return coincide(EdgeEnds{{}, {}, p[0], p[1]}, e, tolerance);
                                 });
    if (gone.grid) return create_shared(store, std::move(vertices), after(edges, gone));
  }
  const Kept kept =
      edges_unlike(ends_of(store, edges.as_handles<TopologyKind::Edge>()), e, tolerance);
  return create_shared(store, std::move(vertices), scanned(edges.kept(kept)));
}

GraphClusters by_adjacency_matrix(TopologyStore& store,
                                  const std::vector<std::vector<std::int32_t>>& rows,
                                  const std::optional<std::vector<VertexHandle>>& vertices) {
  const std::size_t n = rows.size();
  if (n == 0) return create(store, {}, {});
  NewGraph g{{}, matrix_pairs(rows)};
  if (vertices && vertices->size() == n) return join(store, *vertices, g.pairs);
  g.points = matrix_points(n);
  return add_graph(store, g);
}

GraphClusters unite(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                    double tolerance) {
  const SetOperand g1 = operand(store, graph1, tolerance);
  const SetOperand g2 = operand(store, graph2, tolerance);
  return create(store, unite(g1, g2));
}

GraphClusters intersect(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                        double tolerance) {
  return filtered(store, graph1, graph2, tolerance, true);
}

GraphClusters difference(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                         double tolerance) {
  return filtered(store, graph1, graph2, tolerance, false);
}

GraphClusters symmetric_difference(TopologyStore& store, GraphClusters graph1, GraphClusters graph2,
                                   double tolerance) {
  const GraphClusters d1 = difference(store, graph1, graph2, tolerance);
  const GraphClusters d2 = difference(store, graph2, graph1, tolerance);
  return unite(store, d1, d2, tolerance);
}

// ---- queries ----

// The kept vertex side answers through its nearest index. A side too large to
// keep serves one call, and the first call on a side has no index yet: a walk
// answers either sooner than an index built for it.
namespace {
const NearestIndex* index_of(const KeptVertices& side) {
  return side.kept ? nearest_index(*side.view) : nullptr;
}
}  // namespace

std::optional<VertexHandle> nearest_vertex(const TopologyStore& store, GraphClusters graph,
                                           VertexHandle target) {
  const Point3 t = point_of(store, target);
  const KeptVertices side = kept_vertex_view(store, graph);
  if (const NearestIndex* index = index_of(side)) {
    return index->nearest_vertex_below(t, std::numeric_limits<double>::max());
  }
  const std::optional<std::uint32_t> k = nearest_point(side.view->points, t);
  if (!k) return std::nullopt;
  return side.view->vertices[*k];
}

bool contains_vertex(const TopologyStore& store, GraphClusters graph, VertexHandle vertex,
                     double tolerance) {
  const Point3 q = point_of(store, vertex);
  const KeptVertices side = kept_vertex_view(store, graph);
  const NearestIndex* index = index_of(side);
  return index != nullptr ? index->any_below(q, tolerance)
                          : first_within_linear(side.view->points, q, tolerance).has_value();
}

bool contains_edge(const TopologyStore& store, GraphClusters graph, EdgeHandle edge,
                   double tolerance) {
  const EdgeEnds e = live_ends_of(store, edge);
  return any_coincides(*kept_view(store, graph, tolerance), e, tolerance);
}

std::vector<VertexHandle> adjacent_vertices(const TopologyStore& store, GraphClusters graph,
                                            VertexHandle vertex, double tolerance) {
  const Point3 target = live_point_of(store, vertex);
  return adjacent_to(*kept_view(store, graph, tolerance), target, tolerance, vertex);
}

std::size_t vertex_degree(const TopologyStore& store, GraphClusters graph, VertexHandle vertex,
                          double tolerance) {
  const Point3 p = live_point_of(store, vertex);
  const std::shared_ptr<const GraphView> v = kept_view(store, graph, tolerance);
  // A graph vertex's match is kept with the view's edge index.
  const std::uint32_t known = edge_index(*v)->known_match(*v, vertex);
  if (known == EdgeIndex::kNoVertex) return 0;
  const std::optional<std::uint32_t> k =
      known == EdgeIndex::kNotInGraph ? v->match(p) : std::optional<std::uint32_t>(known);
  return k ? v->adjacency.degree(*k) : 0;
}

std::vector<std::int32_t> depth_map(const TopologyStore& store, GraphClusters graph,
                                    VertexHandle source, double tolerance) {
  const std::shared_ptr<const GraphView> v = kept_view(store, graph, tolerance);
  return depth_map(v->adjacency, match(store, *v, source));
}

}  // namespace quorvelid::GraphUtil
