// One factory per Python class, each defined in its class's file. The module
// registers them in this order.
#pragma once

#include "base/kinds.h"
#include "binder/typed.h"
#include "graph/from_topology.h"
#include "support/frame.h"
#include "support/kernel_call.h"

namespace quorvelid::py {

PyTypeObject* make_vertex_type();
PyTypeObject* make_edge_type();
PyTypeObject* make_wire_type();
PyTypeObject* make_face_type();
PyTypeObject* make_shell_type();
PyTypeObject* make_cell_type();
PyTypeObject* make_cell_complex_type();
PyTypeObject* make_cluster_type();
PyTypeObject* make_topology_type();
PyTypeObject* make_dictionary_type();
PyTypeObject* make_vector_type();
PyTypeObject* make_matrix_type();
PyTypeObject* make_grid_type();
PyTypeObject* make_graph_type();
PyTypeObject* make_mesh_type();

// The repr of an entity class, given a live entity (new reference).
using EntityRepr = PyObject* (*)(PyObject* self);

// The builder of an entity class: instance layout, deallocation and the four
// dictionary methods every entity class carries, and its repr: describe (or,
// without one, the interpreter's default repr) for a live entity, and
// "<Vertex: the entity no longer exists>" for a stale one, which never raises.
ClassBuilder entity_class(TopologyKind kind, const char* doc, EntityRepr describe = nullptr);

// Parts of a class kept in their own files. Each is called only from its
// class's make_<class>_type, which registers every part of the class in order.

// Wire (py_wire_shapes.cpp): the shape generators (regular, curved and profile
// outlines).
void add_wire_shape_methods(ClassBuilder& builder);

// Face (py_face_shapes.cpp): the shape constructors (regular, curved and
// profile faces).
void add_face_shape_methods(ClassBuilder& builder);
// Face (py_face_derived.cpp): the methods that derive faces, edges and points
// from a face.
void add_face_derived_methods(ClassBuilder& builder);

// Edge and Wire (py_face_links.cpp): the methods that take a face (edge along a
// face normal, wire projection), kept with the face code.
void add_edge_face_methods(ClassBuilder& builder);
void add_wire_face_methods(ClassBuilder& builder);

// Cluster (py_cluster_points.cpp): point clustering of vertex lists (KMeans,
// DBSCAN, HDBSCAN).
void add_cluster_point_methods(ClassBuilder& builder);

// Topology (py_topology_boolean.cpp): Union, Intersection and Difference of
// two cells.
void add_topology_boolean_methods(ClassBuilder& builder);

// Topology (py_topology_transform.cpp): Translate, Rotate and Scale of any
// entity but a cluster, the eighteen per-kind moves, TransformFace and
// TransformCell.
void add_topology_transform_methods(ClassBuilder& builder);
// Topology (py_topology_show.cpp): Show, the plotly view of an entity.
void add_topology_show_methods(ClassBuilder& builder);

// Graph (py_graph.cpp): a Graph object holds the two clusters of a graph and
// nothing else.
GraphClusters graph_of(PyObject* self) noexcept;
// A Graph argument, or TypeError "argument '{}': '{}' object cannot be
// converted to 'Graph'".
GraphClusters to_graph(const Args& a, int i);
template <>
struct ArgConv<GraphClusters> {
  static constexpr Conv conv = Conv::unspecified;
  static GraphClusters convert(const Args& a, int i) { return to_graph(a, i); }
};
// A new Graph object (call after the store frame is closed).
PyObject* wrap_graph(GraphClusters graph);
// The tolerance parameter of every graph method: the kernel's default, spelled
// as the signature shows it.
inline constexpr Param kGraphTolerance{"tolerance", "0.001", Conv::f64};
static_assert(decimal_text_value(kGraphTolerance.default_text) == GraphUtil::kDefaultTolerance);
template <>
struct KernelResult<GraphClusters> {
  static PyObject* wrap(GraphClusters graph) { return wrap_graph(graph); }
};
// Runs f(store, self's clusters) inside the frame f's store parameter asks for
// (in_store_frame), after the stale check.
template <class F>
decltype(auto) with_graph(PyObject* self, F&& f) {
  const GraphClusters g = graph_of(self);
  return in_store_frame([&](auto& s) -> decltype(f(s, g)) { return f(s, g); }, g);
}
// Graph (py_graph_edit.cpp): editing, adjacency-matrix construction and set
// operations.
void add_graph_edit_methods(ClassBuilder& builder);
// Graph (py_graph_analytics.cpp): breadth-first metrics, bridges and cut
// vertices, centralities and PageRank.
void add_graph_analytics_methods(ClassBuilder& builder);

// Graph (py_graph_community.cpp): modularity, Louvain, partitions, community
// lists and the quotient graph.
void add_graph_community_methods(ClassBuilder& builder);

// Graph (py_graph_derived.cpp): dual graphs of entities, layouts and the line
// graph.
void add_graph_derived_methods(ClassBuilder& builder);

// GetDictionary, SetDictionary, SetDictionaryValue, GetDictionaryValue.
void add_dictionary_methods(ClassBuilder& builder, TopologyKind kind);

}  // namespace quorvelid::py
