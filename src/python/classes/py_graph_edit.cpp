// Graph editing, adjacency-matrix construction and set operations: each returns
// a new Graph on two new clusters and leaves its operands as they were.
#include <climits>
#include <optional>
#include <vector>

#include "binder/convert.h"
#include "binder/ref.h"
#include "binder/sequence.h"
#include "classes/classes.h"
#include "graph/topology_io.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"

namespace quorvelid::py {

namespace {

// A graph edit with an entity argument: one frame for the store work.
template <TopologyKind K, class F>
PyObject* edit(PyObject* self, Handle<K> h, F&& f) {
  const GraphClusters g = graph_of(self);
  return wrap_graph(in_store_frame([&](TopologyStore& s) { return f(s, g, h); }, g, h));
}

PyObject* add_vertex(PyObject* self, VertexHandle vertex) {
  return edit(self, vertex, GraphUtil::add_vertex);
}

PyObject* add_edge(PyObject* self, EdgeHandle edge) {
  return edit(self, edge, GraphUtil::add_edge);
}

PyObject* remove_vertex(PyObject* self, VertexHandle vertex, double tolerance) {
  return edit(self, vertex, [&](TopologyStore& s, GraphClusters g, VertexHandle v) {
    return GraphUtil::remove_vertex(s, g, v, tolerance);
  });
}

PyObject* remove_edge(PyObject* self, EdgeHandle edge, double tolerance) {
  return edit(self, edge, [&](TopologyStore& s, GraphClusters g, EdgeHandle e) {
    return GraphUtil::remove_edge(s, g, e, tolerance);
  });
}

// ---- adjacency matrix ----

// One matrix entry as a signed 32-bit integer: a non-integer is a TypeError
// naming the argument, a value outside the range an OverflowError that does not.
std::int32_t item_to_i32(PyObject* item, const Args& a, int i) {
  const long v = PyLong_AsLong(item);
  if (v == -1 && PyErr_Occurred()) fail_argument(a, i);
  if (v < INT32_MIN || v > INT32_MAX) {
    raise(PyExc_OverflowError, "out of range integral type conversion attempted");
  }
  return static_cast<std::int32_t>(v);
}

// One row: a sequence (a str refused) of 32-bit integers, read as a list or
// tuple of its items.
std::vector<std::int32_t> matrix_row(PyObject* seq, const Args& a, int i) {
  if (PyUnicode_Check(seq)) raise_argument_error(a, i, "Can't extract `str` to `Vec`");
  if (!PySequence_Check(seq)) raise_argument_error(a, i, downcast_text(seq, "Sequence"));
  const Ref items = Ref::steal(PySequence_Fast(seq, "a matrix row must be a sequence"));
  if (!items) throw PyErrSet{};
  std::vector<std::int32_t> out;
  // An integer conversion can run Python code that shrinks a list: re-read the size.
  for (Py_ssize_t k = 0; k < PySequence_Fast_GET_SIZE(items.get()); ++k) {
    const Ref item = Ref::borrow(PySequence_Fast_GET_ITEM(items.get(), k));
    out.push_back(item_to_i32(item.get(), a, i));
  }
  return out;
}

// The matrix: a sequence of rows.
struct MatrixRows {
  std::vector<std::vector<std::int32_t>> rows;
  static MatrixRows from_arg(const Args& a, int i) {
    MatrixRows m;
    for_each_item(a, i,
                  [&](PyObject* row, Py_ssize_t) { m.rows.push_back(matrix_row(row, a, i)); });
    return m;
  }
};

PyObject* by_adjacency_matrix(PyObject*, const MatrixRows& matrix,
                              const std::optional<std::vector<VertexHandle>>& vertices) {
  return wrap_graph(in_store_frame(
      [&](TopologyStore& s) { return GraphUtil::by_adjacency_matrix(s, matrix.rows, vertices); },
      vertices));
}

}  // namespace

void add_graph_edit_methods(ClassBuilder& b) {
  b.method<add_vertex>("AddVertex", {{"vertex"}}, "Add a vertex to the graph");
  b.method<add_edge>("AddEdge", {{"edge"}}, "Add an edge to the graph");
  b.method<remove_vertex>("RemoveVertex", {{"vertex"}, kGraphTolerance}, "Remove a vertex");
  b.method<remove_edge>("RemoveEdge", {{"edge"}, kGraphTolerance}, "Remove an edge");
  b.static_method<by_adjacency_matrix>("ByAdjacencyMatrix",
                                       {{"matrix"}, {"vertices", "None", Conv::object}},
                                       "Create a graph from an adjacency matrix");
  b.static_method<kernel_static<GraphUtil::unite>>(
      "Union", {{"graph1"}, {"graph2"}, kGraphTolerance}, "Union of two graphs");
  b.static_method<kernel_static<GraphUtil::intersect>>(
      "Intersect", {{"graph1"}, {"graph2"}, kGraphTolerance}, "Intersection of two graphs");
  b.static_method<kernel_static<GraphUtil::difference>>(
      "Difference", {{"graph1"}, {"graph2"}, kGraphTolerance},
      "Difference of two graphs (graph1 - graph2)");
  b.static_method<kernel_static<GraphUtil::symmetric_difference>>(
      "SymmetricDifference", {{"graph1"}, {"graph2"}, kGraphTolerance},
      "Symmetric difference of two graphs (XOR)");
}

}  // namespace quorvelid::py
