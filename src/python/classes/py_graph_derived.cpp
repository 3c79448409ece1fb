// Graphs derived from other things: the dual graph of an entity, a new layout
// of a graph and its line graph. Each returns a new Graph on two new clusters.
#include <optional>
#include <string>
#include <string_view>

#include "binder/convert.h"
#include "classes/classes.h"
#include "graph/layout.h"
#include "graph/topology_io.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"

namespace quorvelid::py {

namespace {

// via_shared_topologies and to_exterior_topologies are accepted and
// type-checked; neither changes the result.
PyObject* by_topology(PyObject*, PyObject* topology, bool direct, bool, bool, double tolerance) {
  const std::optional<TopologyHandle> entity = try_any_to_handle(topology);
  if (!entity) raise(PyExc_ValueError, "Unsupported topology type for Graph.ByTopology");
  return wrap_graph(in_store_frame(
      [&](TopologyStore& s) { return GraphUtil::by_topology(s, *entity, direct, tolerance); },
      *entity));
}

// The shape text lower-cased byte by byte in ASCII. It selects the same layout
// as the full Unicode mapping: the names are ASCII without a "k", and the only
// characters beyond ASCII whose lower case holds an ASCII letter are U+0130
// (which keeps a combining dot) and U+212A (which gives "k").
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

PyObject* reshape(PyObject* self, std::string_view shape, std::optional<double> k,
                  std::optional<std::uint64_t> iterations, std::optional<VertexHandle> root_vertex,
                  double tolerance) {
  GraphUtil::LayoutOptions options;
  options.shape = GraphUtil::layout_shape(ascii_lower(shape));
  if (k) options.k = *k;
  if (iterations) options.iterations = *iterations;
  options.root = root_vertex;
  options.tolerance = tolerance;
  const GraphClusters g = graph_of(self);
  return wrap_graph(in_store_frame(
      [&](TopologyStore& s) { return GraphUtil::reshape(s, g, options); }, g, options.root));
}

PyObject* line_graph(PyObject* self, double tolerance) {
  const GraphClusters result = with_graph(self, [&](TopologyStore& s, GraphClusters g) {
    return GraphUtil::line_graph(s, g, tolerance);
  });
  return wrap_graph(result);
}

}  // namespace

void add_graph_derived_methods(ClassBuilder& b) {
  b.static_method<by_topology>(
      "ByTopology",
      {{"topology"},
       {"direct", "True", Conv::boolean},
       {"via_shared_topologies", "False", Conv::boolean},
       {"to_exterior_topologies", "False", Conv::boolean},
       {"tolerance", "0.0001", Conv::f64}},
      "Create a graph from a topology (dual graph)\n"
      "\n"
      "For CellComplex: Creates a vertex for each Cell, edges between Cells that share a Face\n"
      "For Cell: Creates a single vertex at the Cell's centroid\n"
      "For Shell: Creates a vertex for each Face, edges between Faces that share an Edge\n"
      "For Face: Creates a single vertex at the Face's centroid\n"
      "For Wire: Creates a vertex for each Edge, edges between Edges that share a Vertex\n"
      "For Edge: Creates a single vertex at the Edge's midpoint\n"
      "For Vertex: Uses the vertex directly");
  b.method<reshape>("Reshape",
                    {{"shape", "\"spring 2d\"", Conv::str},
                     {"k", "None", Conv::object},
                     {"iterations", "None", Conv::object},
                     {"root_vertex", "None", Conv::object},
                     kGraphTolerance},
                    "Reshape graph using force-directed or other layout algorithms");
  b.method<line_graph>("LineGraph", {kGraphTolerance}, "Create a line graph (edge-to-vertex dual)");
}

}  // namespace quorvelid::py
