#include "graph/topology_io.h"

#include <tsl/robin_map.h>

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
// share their predecessors' entries: an edit costs what it changes.

GraphClusters add_vertex(TopologyStore& store, GraphClusters graph, VertexHandle vertex) {
  MemberList vertices = vertex_members(store, graph.vertices).pushed(vertex);
  return create_shared(store, std::move(vertices), edge_members(store, graph.edges));
}

GraphClusters add_edge(TopologyStore& store, GraphClusters graph, EdgeHandle edge) {
  MemberList vertices = vertex_members(store, graph.vertices);
  MemberList edges = edge_members(store, graph.edges).pushed(edge);
  return create_shared(store, std::move(vertices), std::move(edges));
}

GraphClusters remove_vertex(TopologyStore& store, GraphClusters graph, VertexHandle vertex,
                            double tolerance) {
  const Point3 target = point_of(store, vertex);
  const MemberList vertices = vertex_members(store, graph.vertices);
  const Kept kept_vertices = vertices_away(
      points_of(store, vertices.as_handles<TopologyKind::Vertex>()), target, tolerance);
  const MemberList edges = edge_members(store, graph.edges);
  const Kept kept_edges =
      edges_away(ends_of(store, edges.as_handles<TopologyKind::Edge>()), target, tolerance);
  return create_shared(store, vertices.kept(kept_vertices), edges.kept(kept_edges));
}

GraphClusters remove_edge(TopologyStore& store, GraphClusters graph, EdgeHandle edge,
                          double tolerance) {
  const EdgeEnds e = ends_of(store, {edge}).front();
  MemberList vertices = vertex_members(store, graph.vertices);
  const MemberList edges = edge_members(store, graph.edges);
  const Kept kept =
      edges_unlike(ends_of(store, edges.as_handles<TopologyKind::Edge>()), e, tolerance);
  return create_shared(store, std::move(vertices), edges.kept(kept));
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
