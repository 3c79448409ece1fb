// Graph communities: modularity of a partition, Louvain, the partitions chosen
// by method name (as labels or as groups of vertices) and the quotient graph.
// Every method converts its arguments first, reads the graph in one store
// frame and builds its Python result after the frame is closed.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "binder/convert.h"
#include "binder/ref.h"
#include "binder/sequence.h"
#include "classes/classes.h"
#include "graph/modularity.h"
#include "graph/partition.h"
#include "graph/topology_io.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/results.h"

namespace quorvelid::py {

namespace {

// A sequence (a str refused) of non-negative integers: an item without
// __index__ is a TypeError naming the argument; a negative or too large one
// is the interpreter's OverflowError.
std::vector<std::uint64_t> to_u64_list(const Args& a, int i) {
  std::vector<std::uint64_t> out;
  for_each_item(a, i, [&](PyObject* item, Py_ssize_t hint) {
    if (out.empty() && hint > 0) out.reserve(static_cast<std::size_t>(hint));
    const Ref index = Ref::steal(PyNumber_Index(item));
    if (!index) fail_argument(a, i);
    const unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) fail_argument(a, i);
    out.push_back(v);
  });
  return out;
}

// The method name under full Unicode lower-casing (str.lower itself, so a str
// subclass's own lower() plays no part).
GraphUtil::PartitionMethod method_of(PyObject* text) {
  const Ref lower = Ref::steal(
      PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyUnicode_Type), "lower", "O", text));
  if (!lower) throw PyErrSet{};
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(lower.get(), &size);
  if (data == nullptr) throw PyErrSet{};
  return GraphUtil::partition_method(std::string_view(data, static_cast<std::size_t>(size)));
}

// A partition: one non-negative label per graph vertex.
struct Labels {
  std::vector<std::uint64_t> values;
  static Labels from_arg(const Args& a, int i) { return {to_u64_list(a, i)}; }
};

// A partition method named by a str (None and every other non-str refused).
struct MethodName {
  GraphUtil::PartitionMethod method;
  static MethodName from_arg(const Args& a, int i) {
    to_str(a, i);
    return {method_of(a.value(i))};
  }
};

// The graph's view with the call's tolerance (kept between calls: plain data,
// read after the frame closes).
std::shared_ptr<const GraphUtil::GraphView> view_of(PyObject* self, double tolerance) {
  return with_graph(self, [&](const TopologyStore& s, GraphClusters g) {
    return GraphUtil::kept_view(s, g, tolerance);
  });
}

PyObject* modularity(PyObject* self, const Labels& partition, double tolerance) {
  return PyFloat_FromDouble(
      GraphUtil::modularity(view_of(self, tolerance)->adjacency, partition.values));
}

PyObject* louvain(PyObject* self, double tolerance, double resolution,
                  std::uint64_t max_iterations) {
  return list_of_ints(
      GraphUtil::louvain(view_of(self, tolerance)->adjacency, resolution, max_iterations));
}

PyObject* partition(PyObject* self, MethodName method, std::optional<std::uint64_t> parts,
                    double tolerance) {
  return list_of_ints(
      GraphUtil::partition(view_of(self, tolerance)->adjacency, method.method, parts));
}

PyObject* community_partition(PyObject* self, std::optional<MethodName> name, double tolerance) {
  GraphUtil::PartitionMethod method = GraphUtil::PartitionMethod::LabelPropagation;  // "louvain"
  if (name) method = name->method;
  const std::shared_ptr<const GraphUtil::GraphView> v = view_of(self, tolerance);
  const std::vector<std::uint32_t> labels =
      GraphUtil::partition(v->adjacency, method, std::nullopt);
  std::vector<std::vector<VertexHandle>> groups;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] >= groups.size()) groups.resize(static_cast<std::size_t>(labels[i]) + 1);
    groups[labels[i]].push_back(v->vertices[i]);
  }
  std::erase_if(groups, [](const std::vector<VertexHandle>& group) { return group.empty(); });
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(groups.size())));
  if (!list) throw PyErrSet{};
  for (std::size_t k = 0; k < groups.size(); ++k) {
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(k), wrap_list(groups[k]));
  }
  return list.release();
}

PyObject* quotient(PyObject* self, const Labels& partition, double tolerance) {
  const GraphClusters result = with_graph(self, [&](TopologyStore& s, GraphClusters g) {
    return GraphUtil::quotient(s, g, partition.values, tolerance);
  });
  return wrap_graph(result);
}

}  // namespace

void add_graph_community_methods(ClassBuilder& b) {
  b.method<modularity>("Modularity", {{"partition"}, kGraphTolerance},
                       "Get modularity score for a partition");
  b.method<louvain>(
      "Louvain",
      {kGraphTolerance, {"resolution", "1.0", Conv::f64}, {"max_iterations", "100", Conv::u64}},
      "Louvain community detection algorithm");
  b.method<partition>("Partition",
                      {{"method", "\"community\"", Conv::str},
                       {"num_partitions", "None", Conv::object},
                       kGraphTolerance},
                      "Partition the graph into communities");
  b.method<community_partition>(
      "CommunityPartition", {{"method", "None", Conv::object}, kGraphTolerance},
      "Partition the graph into communities and return as groups of vertices\n"
      "This matches quorvelidpy's Graph.CommunityPartition() API");
  b.method<quotient>("Quotient", {{"partition"}, kGraphTolerance},
                     "Create a quotient graph by contracting vertices in the same partition");
}

}  // namespace quorvelid::py
