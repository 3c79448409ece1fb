// One factory per Python class, each defined in its class's file. The module
// registers them in this order.
#pragma once

#include "base/kinds.h"
#include "binder/binder.h"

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

// The builder of an entity class: instance layout, deallocation and the four
// dictionary methods every entity class carries.
ClassBuilder entity_class(TopologyKind kind, const char* doc);

// The shape generators of Wire (regular, curved and profile outlines).
void add_wire_shape_methods(ClassBuilder& builder);

// The shape constructors of Face (regular, curved and profile faces).
void add_face_shape_methods(ClassBuilder& builder);
// The Face methods that derive faces, edges and points from a face; called by
// add_face_shape_methods.
void add_face_derived_methods(ClassBuilder& builder);

// Methods of Edge and Wire that take a face (edge along a face normal, wire
// projection), kept with the face code.
void add_edge_face_methods(ClassBuilder& builder);
void add_wire_face_methods(ClassBuilder& builder);

// GetDictionary, SetDictionary, SetDictionaryValue, GetDictionaryValue.
void add_dictionary_methods(ClassBuilder& builder, TopologyKind kind);

}  // namespace quorvelid::py
