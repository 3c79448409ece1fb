// Cluster: a free, ordered collection of entities of any kind, and what it
// reaches through its members.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "support/results.h"
#include "topology/cluster/cluster.h"

namespace quorvelid::py {

namespace {

// The kind each with_self in this file checks self against, matching the kind entity_class
// receives in make_cluster_type.
constexpr TopologyKind kCluster = TopologyKind::Cluster;

// ---- construction ----

// By<Kind>(items): the whole sequence is converted before the store is touched.
template <TopologyKind K, ClusterHandle (*Make)(TopologyStore&, const std::vector<Handle<K>>&)>
PyObject* by_members(PyObject*, const std::vector<Handle<K>>& items) {
  // items goes to in_store_frame after the lambda, the call shape with_graph uses to have the
  // frame check its handles before Make runs.
  return wrap_handle(in_store_frame([&](TopologyStore& s) { return Make(s, items); }, items));
}

// ---- collections ----

template <TopologyKind K, std::vector<Handle<K>> (*Collect)(const TopologyStore&, ClusterHandle)>
PyObject* collection(PyObject* self) {
  // One template serves Vertices, Edges, Faces and Cells: Collect picks the kernel function and K
  // the handle kind of the list that wrap_list turns into Python objects.
  return wrap_list(
      with_self<kCluster>(self, [](TopologyStore& s, ClusterHandle h) { return Collect(s, h); }));
}

// ---- measures ----

std::size_t member_count(PyObject* self) {
  // Shared by Size, IsEmpty and repr, each opening its own frame through this call.
  return with_self<kCluster>(self,
                             [](TopologyStore& s, ClusterHandle h) { return Cluster::size(s, h); });
}

PyObject* size(PyObject* self) { return PyLong_FromSize_t(member_count(self)); }

// True exactly when Cluster::size reports zero members.
PyObject* is_empty(PyObject* self) { return PyBool_FromLong(member_count(self) == 0); }

PyObject* center_of_mass(PyObject* self) {
  return tuple_of_point(with_self<kCluster>(
      self, [](TopologyStore& s, ClusterHandle h) { return Cluster::center_of_mass(s, h); }));
}

PyObject* bounding_box(PyObject* self) {
  // The six values are split into two corners in order, the first three and the last three; for
  // example {0, 0, 0, 2, 3, 4} gives the corners (0, 0, 0) and (2, 3, 4) passed to tuple_of_box.
  const std::array<double, 6> b = with_self<kCluster>(
      self, [](TopologyStore& s, ClusterHandle h) { return Cluster::bounding_box(s, h); });
  return tuple_of_box({b[0], b[1], b[2]}, {b[3], b[4], b[5]});
}

PyObject* highest_dimension(PyObject* self) {
  // The kernel gives an empty optional when it has no dimension to report, which the next line
  // turns into None.
  const std::optional<int> d = with_self<kCluster>(
      self, [](TopologyStore& s, ClusterHandle h) { return Cluster::highest_dimension(s, h); });
  if (!d) Py_RETURN_NONE;
  // Otherwise the dimension is returned as a Python int.
  return PyLong_FromLong(*d);
}

PyObject* repr(PyObject* self) {
  return guarded([&] {
    // For three members the text is Cluster(size=3).
    const std::string text = "Cluster(size=" + std::to_string(member_count(self)) + ")";
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

}  // namespace

PyTypeObject* make_cluster_type() {
  // repr is used only for a live cluster; entity_class supplies the stale-entity text and the
  // dictionary methods.
  ClassBuilder b = entity_class(kCluster, "Python wrapper for Cluster", &repr);
  // Each By<Kind> pairs one handle kind with its kernel builder, so each list is converted to
  // handles of that single kind before the builder runs.
  b.static_method<by_members<TopologyKind::Vertex, Cluster::by_vertices>>(
      "ByVertices", {{"vertices", nullptr}}, "Create a cluster from vertices");
  b.static_method<by_members<TopologyKind::Edge, Cluster::by_edges>>(
      "ByEdges", {{"edges", nullptr}}, "Create a cluster from edges");
  b.static_method<by_members<TopologyKind::Face, Cluster::by_faces>>(
      "ByFaces", {{"faces", nullptr}}, "Create a cluster from faces");
  b.static_method<by_members<TopologyKind::Cell, Cluster::by_cells>>(
      "ByCells", {{"cells", nullptr}}, "Create a cluster from cells");

  b.method<collection<TopologyKind::Vertex, Cluster::vertices>>("Vertices", {},
                                                                "Get all vertices in the cluster");
  b.method<collection<TopologyKind::Edge, Cluster::edges>>("Edges", {},
                                                           "Get all edges in the cluster");
  b.method<collection<TopologyKind::Face, Cluster::faces>>("Faces", {},
                                                           "Get all faces in the cluster");
  b.method<collection<TopologyKind::Cell, Cluster::cells>>("Cells", {},
                                                           "Get all cells in the cluster");

  b.method<size>("Size", {}, "Get the number of members");
  b.method<is_empty>("IsEmpty", {}, "Check if empty");
  b.method<center_of_mass>("CenterOfMass", {}, "Get the center of mass");
  b.method<bounding_box>("BoundingBox", {}, "Get the bounding box");
  b.method<highest_dimension>("HighestDimension", {}, "Get the highest dimension");
  // The point-clustering methods are static and take vertex lists rather than self, so they reach
  // no member of the cluster.
  add_cluster_point_methods(b);  // py_cluster_points.cpp
  return b.build();
}

}  // namespace quorvelid::py
