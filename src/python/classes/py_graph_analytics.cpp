// Graph analytics: breadth-first metrics, bridges and cut vertices,
// centralities and PageRank. Each method converts its arguments, reads the
// graph once inside one store frame (only Path writes: one wire) and builds its
// Python result after the frame is closed. The view is the one the kernel keeps
// between calls (GraphUtil::kept_view).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "binder/convert.h"
#include "binder/ref.h"
#include "classes/classes.h"
#include "graph/bfs_metrics.h"
#include "graph/bridges.h"
#include "graph/centrality.h"
#include "graph/topology_io.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/results.h"
#include "topology/wire/wire.h"

namespace quorvelid::py {

namespace {

using GraphUtil::GraphView;

// ---- results ----

// The graph's own vertices at the given graph vertex indices.
std::vector<VertexHandle> vertices_at(const GraphView& v, std::span<const std::uint32_t> indices) {
  // Indices are mapped in the order given, so a hop list becomes the vertices in path order and
  // the result has exactly as many entries as indices.
  std::vector<VertexHandle> out;
  out.reserve(indices.size());
  for (const std::uint32_t k : indices) out.push_back(v.vertices[k]);
  return out;
}

// f(view) on the graph's view with the call's tolerance.
template <class F>
decltype(auto) on_view(PyObject* self, double tolerance, F&& f) {
  // The shared_ptr that kept_view returns is a temporary that lives to the end of this full
  // expression, so the view stays valid for the whole call of f, which runs while the store frame
  // is still open.
  return with_graph(self, [&](const TopologyStore& s, GraphClusters g) {
    return f(*GraphUtil::kept_view(s, g, tolerance));
  });
}

// ---- breadth-first metrics ----

PyObject* depth_map(PyObject* self, VertexHandle source, double tolerance) {
  const std::vector<std::int32_t> depths =
      with_graph(self, [&](const TopologyStore& s, GraphClusters g) {
        // The source handle is checked against the store before any traversal, so a stale handle
        // fails before depth_map does any work.
        s.check(source);
        return GraphUtil::depth_map(s, g, source, tolerance);
      });
  // The depth list is built as Python ints only after with_graph has returned, outside the frame.
  return list_of_ints(depths);
}

PyObject* distance(PyObject* self, VertexHandle v1, VertexHandle v2, double tolerance) {
  const std::int32_t d = with_graph(self, [&](const TopologyStore& s, GraphClusters g) {
    // Both handles are checked before the view is fetched, so a stale v2 fails even when v1 would
    // have had no match.
    s.check(v1);
    s.check(v2);
    const std::shared_ptr<const GraphView> kept = GraphUtil::kept_view(s, g, tolerance);
    const GraphView& v = *kept;
    const std::optional<std::uint32_t> i = GraphUtil::match(s, v, v1);
    // -1 stands for a vertex absent from the view; the same negative sentinel also covers a
    // negative depth read from the map below.
    if (!i) return -1;
    const std::optional<std::uint32_t> j = GraphUtil::match(s, v, v2);
    if (!j) return -1;
    // One breadth-first pass from i gives every depth, and only the entry at j is kept.
    return GraphUtil::depth_map(v.adjacency, *i)[*j];
  });
  // Any negative result, whether from an unmatched vertex or from the depth map, becomes None.
  if (d < 0) Py_RETURN_NONE;
  return PyLong_FromLong(d);
}

PyObject* path(PyObject* self, VertexHandle start, VertexHandle end, double tolerance) {
  const std::optional<WireHandle> wire =
      with_graph(self, [&](TopologyStore& s, GraphClusters g) -> std::optional<WireHandle> {
        s.check(start);
        s.check(end);
        const std::shared_ptr<const GraphView> kept = GraphUtil::kept_view(s, g, tolerance);
        const GraphView& v = *kept;
        const std::optional<std::uint32_t> i = GraphUtil::match(s, v, start);
        if (!i) return std::nullopt;
        const std::optional<std::uint32_t> j = GraphUtil::match(s, v, end);
        if (!j) return std::nullopt;
        const std::optional<std::vector<std::uint32_t>> hops =
            GraphUtil::shortest_path(v.adjacency, *i, *j);
        // With fewer than two hops there is no edge to build, so None is returned rather than a
        // wire. For example, start and end matching the same graph vertex give one hop.
        if (!hops || hops->size() < 2) return std::nullopt;
        return Wire::by_vertices(s, vertices_at(v, *hops), false);
      });
  // An empty optional (no match or no path) becomes None; otherwise the new wire is wrapped.
  return wrap_or_none(wire);
}

PyObject* eccentricity(PyObject* self, double tolerance) {
  // The list follows the view's vertex order, one entry per graph vertex.
  return list_of_ints(
      on_view(self, tolerance, [](const GraphView& v) { return GraphUtil::eccentricity(v); }));
}

PyObject* radius(PyObject* self, double tolerance) {
  return PyLong_FromLong(on_view(self, tolerance, [](const GraphView& v) {
    // The eccentricities are recomputed in every call. Radius, Diameter, Center and Periphery each
    // reduce a fresh vector and share nothing between calls.
    return GraphUtil::radius(GraphUtil::eccentricity(v));
  }));
}

PyObject* diameter(PyObject* self, double tolerance) {
  return PyLong_FromLong(on_view(self, tolerance, [](const GraphView& v) {
    return GraphUtil::diameter(GraphUtil::eccentricity(v));
  }));
}

PyObject* center(PyObject* self, double tolerance) {
  return wrap_list(on_view(self, tolerance, [](const GraphView& v) {
    // Center gives graph vertex indices, which are turned into the graph's own vertex handles
    // inside the frame.
    return vertices_at(v, GraphUtil::center(GraphUtil::eccentricity(v)));
  }));
}

PyObject* periphery(PyObject* self, double tolerance) {
  return wrap_list(on_view(self, tolerance, [](const GraphView& v) {
    return vertices_at(v, GraphUtil::periphery(GraphUtil::eccentricity(v)));
  }));
}

PyObject* is_connected(PyObject* self, double tolerance) {
  // The function is passed directly, since it takes the whole view, not only its adjacency.
  return PyBool_FromLong(on_view(self, tolerance, GraphUtil::is_connected));
}

PyObject* connected_components(PyObject* self, double tolerance) {
  const std::vector<std::vector<VertexHandle>> components =
      on_view(self, tolerance, [](const GraphView& v) {
        std::vector<std::vector<VertexHandle>> out;
        // Each component's indices are mapped to handles inside the frame. The Python lists are
        // made only after it closes.
        for (const std::vector<std::uint32_t>& c : GraphUtil::connected_components(v.adjacency)) {
          out.push_back(vertices_at(v, c));
        }
        return out;
      });
  // The nested list is built by hand. Slots of a new list start as NULL, so if a later wrap fails,
  // the Ref drops a partly filled list without touching the empty slots.
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(components.size())));
  if (!list) throw PyErrSet{};
  for (std::size_t k = 0; k < components.size(); ++k) {
    PyObject* item = wrap_list(components[k]);
    if (item == nullptr) throw PyErrSet{};
    // PyList_SET_ITEM takes over the reference to item, so item is never decref'd here.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(k), item);
  }
  // Ownership of the finished list passes to the caller.
  return list.release();
}

PyObject* is_bipartite(PyObject* self, double tolerance) {
  return PyBool_FromLong(on_view(
      self, tolerance, [](const GraphView& v) { return GraphUtil::is_bipartite(v.adjacency); }));
}

// ---- bridges and cut vertices ----

PyObject* bridges(PyObject* self, double tolerance) {
  return wrap_list(
      on_view(self, tolerance, [](const GraphView& v) { return GraphUtil::bridges(v); }));
}

PyObject* cut_vertices(PyObject* self, double tolerance) {
  return wrap_list(on_view(self, tolerance, [](const GraphView& v) {
    // Cut vertices come back as indices into the adjacency and are mapped to handles in the same
    // order.
    return vertices_at(v, GraphUtil::cut_vertices(v.adjacency));
  }));
}

// ---- centralities and PageRank ----

PyObject* betweenness(PyObject* self, double tolerance, bool normalized) {
  // normalized is captured by reference; the lambda runs before this function returns.
  return list_of_floats(on_view(self, tolerance, [&](const GraphView& v) {
    return GraphUtil::betweenness(v.adjacency, normalized);
  }));
}

PyObject* closeness(PyObject* self, double tolerance) {
  // The view is passed whole, so no lambda is needed.
  return list_of_floats(on_view(self, tolerance, GraphUtil::closeness));
}

PyObject* degree_centrality(PyObject* self, double tolerance) {
  return list_of_floats(on_view(self, tolerance, [](const GraphView& v) {
    return GraphUtil::degree_centrality(v.adjacency);
  }));
}

PyObject* pagerank(PyObject* self, double tolerance, double damping, std::uint64_t max_iterations,
                   double convergence) {
  const std::vector<double> ranks = with_graph(self, [&](const TopologyStore& s, GraphClusters g) {
    // The temporary shared_ptr keeps the view alive until pagerank has returned its ranks.
    return GraphUtil::pagerank(GraphUtil::kept_view(s, g, tolerance)->adjacency, damping,
                               max_iterations, convergence);
  });
  return list_of_floats(ranks);
}

}  // namespace

// Each registration ties a function to its Python name and to an argument list. kGraphTolerance is
// the shared tolerance spec, and defaults are given as Python source text.
void add_graph_analytics_methods(ClassBuilder& b) {
  // Breadth-first metrics.
  b.method<depth_map>("DepthMap", {{"source"}, kGraphTolerance}, "Get depth map from source");
  b.method<distance>("Distance", {{"v1"}, {"v2"}, kGraphTolerance},
                     "Get distance between two vertices");
  b.method<path>("Path", {{"start"}, {"end"}, kGraphTolerance}, "Find shortest path as wire");
  b.method<eccentricity>("Eccentricity", {kGraphTolerance}, "Get the eccentricity of each vertex");
  b.method<radius>("Radius", {kGraphTolerance}, "Get the radius of the graph");
  b.method<diameter>("Diameter", {kGraphTolerance}, "Get graph diameter");
  b.method<center>("Center", {kGraphTolerance}, "Get the center vertices");
  b.method<periphery>("Periphery", {kGraphTolerance}, "Get the periphery vertices");
  b.method<is_connected>("IsConnected", {kGraphTolerance}, "Check if the graph is connected");
  b.method<connected_components>("ConnectedComponents", {kGraphTolerance},
                                 "Get connected components");
  b.method<is_bipartite>("IsBipartite", {kGraphTolerance}, "Check if bipartite");
  // Bridges and cut vertices.
  b.method<bridges>("Bridges", {kGraphTolerance},
                    "Find bridge edges (edges whose removal disconnects the graph)");
  b.method<cut_vertices>("CutVertices", {kGraphTolerance},
                         "Find cut vertices (articulation points)");
  // Centralities and PageRank.
  b.method<betweenness>("BetweennessCentrality",
                        {kGraphTolerance, {"normalized", "True", Conv::boolean}},
                        "Calculate betweenness centrality for all vertices");
  b.method<closeness>("ClosenessCentrality", {kGraphTolerance},
                      "Get the closeness centrality of all vertices");
  b.method<degree_centrality>("DegreeCentrality", {kGraphTolerance},
                              "Get the degree centrality of all vertices");
  // damping, max_iterations and convergence are converted as f64, u64 and f64, in that order,
  // after the tolerance.
  b.method<pagerank>("PageRank",
                     {kGraphTolerance,
                      {"damping", "0.85", Conv::f64},
                      {"max_iterations", "100", Conv::u64},
                      {"convergence", "0.0001", Conv::f64}},
                     "Calculate PageRank for all vertices");
}

}  // namespace quorvelid::py
