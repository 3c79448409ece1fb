// Graph: two cluster handles (its vertices, its edges) and nothing else. Every
// method reads the clusters, or the view the kernel kept of them from an
// earlier call; no method changes them: editing and combining return a new
// Graph on two new clusters.
#include <memory>
#include <string>
#include <vector>

#include "binder/convert.h"
#include "binder/object.h"
#include "binder/ref.h"
#include "classes/classes.h"
#include "graph/from_topology.h"
#include "graph/graph_queries.h"
#include "graph/topology_io.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/graph_memo.h"
#include "support/kernel_call.h"
#include "support/results.h"

namespace quorvelid::py {

namespace {

struct PyGraph {
  PyObject_HEAD GraphClusters graph;
  GraphMemo memo;
  // Order() and Size() as made by their first calls (ints never change, and
  // neither do the counts).
  Ref order;
  Ref size;
};

// Set once when the module creates the class.
PyTypeObject* g_graph_type = nullptr;

GraphMemo& memo_of(PyObject* self) noexcept { return reinterpret_cast<PyGraph*>(self)->memo; }

// ---- construction and basic reads ----

PyObject* by_vertices_edges(PyObject*, const std::vector<VertexHandle>& vertices,
                            const std::vector<EdgeHandle>& edges) {
  return wrap_graph(in_store_frame(
      [&](TopologyStore& s) { return GraphUtil::create(s, vertices, edges); }, vertices, edges));
}

PyObject* vertices(PyObject* self) {
  const std::vector<VertexHandle> list =
      with_graph(self, [](const TopologyStore& s, GraphClusters g) {
        return GraphUtil::vertex_list(s, g.vertices);
      });
  return wrap_list(list);
}

PyObject* edges(PyObject* self) {
  const std::vector<EdgeHandle> list = with_graph(
      self,
      [](const TopologyStore& s, GraphClusters g) { return GraphUtil::edge_list(s, g.edges); });
  return wrap_list(list);
}

// Both member counts, the clusters checked as they are read: a read of two
// records, so a counted frame (no rollback snapshot, no operation token). The
// counts never change, so once read they answer while the clusters exist.
GraphUtil::MemberCounts counts_of(PyObject* self) {
  GraphMemo& memo = memo_of(self);
  if (memo.counted && known_live(memo)) return {memo.vertex_members, memo.edge_members};
  const GraphClusters g = graph_of(self);
  StoreReadFrame frame;
  const std::uint64_t revision = frame.store().revision();
  const GraphUtil::MemberCounts counts = GraphUtil::live_member_counts(frame.store(), g);
  remember_live(memo, revision);
  memo.counted = true;
  memo.vertex_members = counts.vertices;
  memo.edge_members = counts.edges;
  return counts;
}

// Runs a query f(store, self's clusters, revision) in a read frame after the
// stale check (skipped while the memo knows the clusters exist): a query
// creates nothing, so it keeps no rollback snapshot; it is an operation of its
// own (reading the graph may run long and poll). `revision`: the store's,
// read before the check.
template <class F>
decltype(auto) query_graph_at(PyObject* self, F&& f) {
  const GraphClusters g = graph_of(self);
  CancelScope operation;
  StoreReadFrame frame;
  const std::uint64_t revision = frame.store().revision();
  GraphMemo& memo = memo_of(self);
  if (memo.live_at != revision) {
    GraphUtil::check(frame.store(), g);
    remember_live(memo, revision);
  }
  return f(frame.store(), g, revision);
}

// The same for f(store, self's clusters).
template <class F>
decltype(auto) query_graph(PyObject* self, F&& f) {
  return query_graph_at(
      self, [&](const TopologyStore& s, GraphClusters g, std::uint64_t) { return f(s, g); });
}

// The count as an int, the one made at the first call.
PyObject* count_object(Ref& kept, std::size_t count) {
  if (!kept) {
    kept = Ref::steal(PyLong_FromSize_t(count));
    if (!kept) throw PyErrSet{};
  }
  return Ref(kept).release();
}

PyObject* order(PyObject* self) {
  return count_object(reinterpret_cast<PyGraph*>(self)->order, counts_of(self).vertices);
}

PyObject* size(PyObject* self) {
  return count_object(reinterpret_cast<PyGraph*>(self)->size, counts_of(self).edges);
}

PyObject* topology(PyObject* self) {
  const ClusterHandle c = with_graph(
      self, [](TopologyStore& s, GraphClusters g) { return GraphUtil::to_cluster(s, g); });
  return wrap_handle(c);
}

PyObject* nearest_vertex(PyObject* self, VertexHandle target) {
  const std::optional<VertexHandle> v =
      query_graph(self, [&](const TopologyStore& s, GraphClusters g) {
        s.check(target);
        return GraphUtil::nearest_vertex(s, g, target);
      });
  return wrap_or_none(v);
}

PyObject* repr(PyObject* self) {
  return guarded([&]() -> PyObject* {
    const GraphClusters g = graph_of(self);
    // A graph whose clusters are gone says so instead of raising.
    const std::optional<GraphUtil::MemberCounts> counts =
        in_store_frame([&](const TopologyStore& s) -> std::optional<GraphUtil::MemberCounts> {
          if (!s.contains(g.vertices) || !s.contains(g.edges)) return std::nullopt;
          return GraphUtil::MemberCounts{GraphUtil::member_count(s, g.vertices),
                                         GraphUtil::member_count(s, g.edges)};
        });
    if (!counts) return PyUnicode_FromString("<Graph: its clusters no longer exist>");
    const std::string text = "Graph(vertices=" + std::to_string(counts->vertices) +
                             ", edges=" + std::to_string(counts->edges) + ")";
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

// ---- queries ----

// A query of one entity argument and a tolerance: f(store, graph, handle, tolerance).
template <TopologyKind K, class F>
decltype(auto) entity_query(PyObject* self, Handle<K> h, double tolerance, F&& f) {
  return query_graph(self, [&](const TopologyStore& s, GraphClusters g) {
    s.check(h);
    return f(s, g, h, tolerance);
  });
}

PyObject* contains_vertex(PyObject* self, VertexHandle vertex, double tolerance) {
  return PyBool_FromLong(entity_query(self, vertex, tolerance, GraphUtil::contains_vertex));
}

// A query whose kernel function checks the entity itself, in the hold that
// reads it: f(store, graph, handle, tolerance).
template <TopologyKind K, class F>
decltype(auto) checked_query(PyObject* self, Handle<K> h, double tolerance, F&& f) {
  return query_graph(
      self, [&](const TopologyStore& s, GraphClusters g) { return f(s, g, h, tolerance); });
}

PyObject* contains_edge(PyObject* self, EdgeHandle edge, double tolerance) {
  return PyBool_FromLong(checked_query(self, edge, tolerance, GraphUtil::contains_edge));
}

// A vertex of the graph itself needs no read, as in AdjacentVertices: its
// match is kept with the remembered view's edge index.
PyObject* vertex_degree(PyObject* self, VertexHandle vertex, double tolerance) {
  const std::optional<std::size_t> member = with_borrowed_view(
      memo_of(self), tolerance,
      [&](const GraphUtil::GraphView& kept) { return GraphUtil::member_degree(kept, vertex); });
  if (member) return PyLong_FromSize_t(*member);
  return PyLong_FromSize_t(
      query_graph_at(self, [&](const TopologyStore& s, GraphClusters g, std::uint64_t revision) {
        const std::size_t d = GraphUtil::vertex_degree(s, g, vertex, tolerance);
        remember_view(memo_of(self), revision, GraphUtil::kept_view(s, g, tolerance), tolerance);
        return d;
      }));
}

// The graph's view with the call's tolerance, kept between calls (plain data,
// read after the frame closes); the graph remembers it for the next call.
std::shared_ptr<const GraphUtil::GraphView> view_of(PyObject* self, double tolerance) {
  if (std::shared_ptr<const GraphUtil::GraphView> v = remembered_view(memo_of(self), tolerance))
    return v;
  return query_graph_at(self, [&](const TopologyStore& s, GraphClusters g, std::uint64_t revision) {
    std::shared_ptr<const GraphUtil::GraphView> v = GraphUtil::kept_view(s, g, tolerance);
    remember_view(memo_of(self), revision, v, tolerance);
    return v;
  });
}

// A vertex of the graph itself, with few edges, needs no read: the view holds
// its coordinates (the same entity), it exists while the clusters do, and the
// walk never polls, so no Python code runs while the view is borrowed.
PyObject* adjacent_vertices(PyObject* self, VertexHandle vertex, double tolerance) {
  std::vector<VertexHandle> list;
  if (with_borrowed_view(memo_of(self), tolerance, [&](const GraphUtil::GraphView& kept) {
        return GraphUtil::adjacent_to_member(kept, vertex, tolerance, list);
      })) {
    return wrap_list(list);
  }
  list = query_graph_at(self, [&](const TopologyStore& s, GraphClusters g, std::uint64_t revision) {
    const Point3 target = GraphUtil::live_point_of(s, vertex);
    const std::shared_ptr<const GraphUtil::GraphView> v = GraphUtil::kept_view(s, g, tolerance);
    remember_view(memo_of(self), revision, v, tolerance);
    return GraphUtil::adjacent_to(*v, target, tolerance, vertex);
  });
  return wrap_list(list);
}

PyObject* degree_sequence(PyObject* self, double tolerance) {
  const std::vector<std::size_t> degrees =
      GraphUtil::degree_sequence(view_of(self, tolerance)->adjacency);
  return list_of_ints(std::span<const std::size_t>(degrees));
}

PyObject* maximum_delta(PyObject* self, double tolerance) {
  return PyLong_FromSize_t(GraphUtil::maximum_degree(view_of(self, tolerance)->adjacency));
}

PyObject* minimum_delta(PyObject* self, double tolerance) {
  return PyLong_FromSize_t(GraphUtil::minimum_degree(view_of(self, tolerance)->adjacency));
}

PyObject* isolated_vertices(PyObject* self, double tolerance) {
  const std::shared_ptr<const GraphUtil::GraphView> v = view_of(self, tolerance);
  std::vector<VertexHandle> list;
  for (const std::uint32_t k : GraphUtil::isolated(v->adjacency)) list.push_back(v->vertices[k]);
  return wrap_list(list);
}

PyObject* adjacency_list(PyObject* self, double tolerance) {
  const std::shared_ptr<const GraphUtil::GraphView> view = view_of(self, tolerance);
  const GraphUtil::Adjacency& adj = view->adjacency;
  // One int object per graph vertex index, shared by the lists it appears in
  // (ints are immutable): a vertex of degree d costs one object, not d.
  std::vector<Ref> ints(adj.vertex_count());
  Ref list = Ref::steal(PyList_New(adj.vertex_count()));
  if (!list) throw PyErrSet{};
  for (std::uint32_t v = 0; v < adj.vertex_count(); ++v) {
    const std::span<const std::uint32_t> nb = adj.neighbours(v);
    Ref row = Ref::steal(PyList_New(static_cast<Py_ssize_t>(nb.size())));
    if (!row) throw PyErrSet{};
    for (std::size_t k = 0; k < nb.size(); ++k) {
      Ref& item = ints[nb[k]];
      if (!item) {
        item = Ref::steal(PyLong_FromUnsignedLong(nb[k]));
        if (!item) throw PyErrSet{};
      }
      PyList_SET_ITEM(row.get(), static_cast<Py_ssize_t>(k), Ref(item).release());
    }
    PyList_SET_ITEM(list.get(), v, row.release());
  }
  return list.release();
}

PyObject* adjacency_matrix(PyObject* self, double tolerance) {
  const std::vector<std::vector<std::uint8_t>> matrix =
      GraphUtil::adjacency_matrix(view_of(self, tolerance)->adjacency);
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(matrix.size())));
  if (!list) throw PyErrSet{};
  for (std::size_t i = 0; i < matrix.size(); ++i) {
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i),
                    list_of_ints(std::span<const std::uint8_t>(matrix[i])));
  }
  return list.release();
}

PyObject* density(PyObject* self) {
  const GraphUtil::MemberCounts c = counts_of(self);
  return PyFloat_FromDouble(GraphUtil::density(c.vertices, c.edges));
}

PyObject* is_complete(PyObject* self) {
  const GraphUtil::MemberCounts c = counts_of(self);
  return PyBool_FromLong(GraphUtil::is_complete(c.vertices, c.edges));
}

}  // namespace

GraphClusters graph_of(PyObject* self) noexcept { return reinterpret_cast<PyGraph*>(self)->graph; }

GraphClusters to_graph(const Args& a, int i) {
  PyObject* obj = a[i];
  if (Py_TYPE(obj) != g_graph_type) raise_argument_error(a, i, downcast_text(obj, "Graph"));
  return graph_of(obj);
}

PyObject* wrap_graph(GraphClusters graph) {
  return new_object<PyGraph>(g_graph_type, graph, GraphMemo{}, Ref(), Ref());
}

PyTypeObject* make_graph_type() {
  ClassBuilder b("Graph", "Python wrapper for Graph utility class", sizeof(PyGraph));
  // Graph object and vertex matching.
  b.static_method<by_vertices_edges>("ByVerticesEdges", {{"vertices"}, {"edges"}},
                                     "Create a graph from vertices and edges");
  b.method<vertices>("Vertices", {}, "Get vertices");
  b.method<edges>("Edges", {}, "Get edges");
  b.method<order>("Order", {}, "Get order (number of vertices)");
  b.method<size>("Size", {}, "Get size (number of edges)");
  b.method<topology>("Topology", {}, "Convert to topology (cluster)");
  b.method<nearest_vertex>("NearestVertex", {{"target"}}, "Find nearest vertex");
  // Queries.
  b.method<contains_vertex>("ContainsVertex", {{"vertex"}, kGraphTolerance},
                            "Check if graph contains a vertex");
  b.method<contains_edge>("ContainsEdge", {{"edge"}, kGraphTolerance},
                          "Check if graph contains an edge");
  b.method<vertex_degree>("VertexDegree", {{"vertex"}, kGraphTolerance}, "Get vertex degree");
  b.method<degree_sequence>("DegreeSequence", {kGraphTolerance}, "Get degree sequence");
  b.method<maximum_delta>("MaximumDelta", {kGraphTolerance}, "Get maximum degree");
  b.method<minimum_delta>("MinimumDelta", {kGraphTolerance}, "Get minimum degree");
  b.method<isolated_vertices>("IsolatedVertices", {kGraphTolerance}, "Get isolated vertices");
  b.method<adjacent_vertices>("AdjacentVertices", {{"vertex"}, kGraphTolerance},
                              "Get adjacent vertices");
  b.method<adjacency_list>("AdjacencyList", {kGraphTolerance}, "Get adjacency list");
  b.method<adjacency_matrix>("AdjacencyMatrix", {kGraphTolerance}, "Get adjacency matrix");
  b.method<density>("Density", {}, "Get graph density");
  b.method<is_complete>("IsComplete", {}, "Check if complete");
  // Editing, adjacency-matrix construction and set operations (py_graph_edit.cpp).
  add_graph_edit_methods(b);
  add_graph_analytics_methods(b);
  add_graph_community_methods(b);
  add_graph_derived_methods(b);  // dual graphs, layouts, line graph (py_graph_derived.cpp)
  b.slot(Py_tp_repr, reinterpret_cast<void*>(&repr));
  b.slot(Py_tp_dealloc, reinterpret_cast<void*>(&delete_object<PyGraph>));
  g_graph_type = b.build();
  return g_graph_type;
}

}  // namespace quorvelid::py
