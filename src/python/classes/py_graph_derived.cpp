// Graphs derived from other things: the dual graph of an entity, a new layout
// of a graph and its line graph. Each returns a new Graph on two new clusters.
#include <optional>
#include <string>
#include <string_view>

#include "binder/convert.h"
#include "classes/classes.h"
#include "graph/dual_graph.h"
#include "graph/layout.h"
#include "graph/line_graph.h"
#include "support/entity.h"
#include "support/frame.h"

namespace quorvelid::py {

namespace {

constexpr TopologyKind kVertex = TopologyKind::Vertex;

PyObject* by_topology(PyObject*, const Args& a) {
  const bool direct = to_bool(a, 1);
  (void)to_bool(a, 2);  // via_shared_topologies: accepted, no effect
  (void)to_bool(a, 3);  // to_exterior_topologies: accepted, no effect
  const double tolerance = to_f64(a, 4);
  GraphClusters g;
  {
    StoreFrame frame;
    const std::optional<TopologyHandle> entity = try_any_to_handle(a[0]);
    if (!entity) raise(PyExc_ValueError, "Unsupported topology type for Graph.ByTopology");
    frame.check(*entity);
    g = GraphUtil::by_topology(frame.store(), *entity, direct, tolerance);
  }
  return wrap_graph(g);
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

PyObject* reshape(PyObject* self, const Args& a) {
  GraphUtil::LayoutOptions options;
  options.shape = GraphUtil::layout_shape(ascii_lower(to_str(a, 0)));
  if (a.given(1) && a[1] != Py_None) options.k = to_f64(a, 1);
  if (a.given(2) && a[2] != Py_None) options.iterations = to_u64(a, 2);
  if (a.given(3) && a[3] != Py_None) options.root = to_handle<kVertex>(a, 3);
  options.tolerance = to_f64(a, 4);
  const GraphClusters g = graph_of(self);
  GraphClusters result;
  {
    StoreFrame frame;
    check_graph(frame, g);
    if (options.root) frame.check(*options.root);
    result = GraphUtil::reshape(frame.store(), g, options);
  }
  return wrap_graph(result);
}

PyObject* line_graph(PyObject* self, const Args& a) {
  const double tolerance = to_f64(a, 0);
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
                     {"tolerance", "0.001", Conv::f64}},
                    "Reshape graph using force-directed or other layout algorithms");
  b.method<line_graph>("LineGraph", {{"tolerance", "0.001", Conv::f64}},
                       "Create a line graph (edge-to-vertex dual)");
}

}  // namespace quorvelid::py
