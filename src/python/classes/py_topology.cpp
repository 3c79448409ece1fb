// Topology: static methods over an entity of any kind. Recognition (type code,
// type name, identity, kind test) reads only the Python object; dictionaries,
// navigation and centres go through the store.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binder/convert.h"
#include "classes/classes.h"
#include "classes/py_dictionary.h"
#include "classes/py_entity_dictionary.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "topology/cell/cell.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/edge/edge.h"
#include "topology/face/face.h"
#include "topology/navigation/centre.h"
#include "topology/navigation/navigate.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::py {

namespace {

using Kind = TopologyKind;

// The full Unicode lower-case mapping of a str (str.lower itself, so a str
// subclass's own lower() plays no part), as UTF-8.
std::string lower_text(PyObject* text) {
  // str.lower is looked up on the str type and called with text as its argument, and lower owns
  // the new reference; a failed call, such as one on a non-str, leaves the Python error set and
  // surfaces as PyErrSet. With full Unicode mapping, "VERTEX" becomes "vertex", while a non-ASCII
  // letter maps to a non-ASCII one and so can never match a kind name.
  Ref lower = Ref::steal(
      PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyUnicode_Type), "lower", "O", text));
  if (!lower) throw PyErrSet{};
  Py_ssize_t size = 0;
  // The UTF-8 buffer belongs to lower, so it is copied into the returned std::string before lower
  // is released; passing the size keeps any embedded NUL.
  const char* data = PyUnicode_AsUTF8AndSize(lower.get(), &size);
  if (data == nullptr) throw PyErrSet{};
  return std::string(data, static_cast<std::size_t>(size));
}

// A kind name: any str (anything else names 'PyString'), kept as the object
// itself for its full Unicode lower-casing.
struct KindName {
  PyObject* text;
  // to_str is called only to raise for a non-str; its result is dropped, and the argument object
  // itself is kept, borrowed from the call's arguments.
  static KindName from_arg(const Args& a, int i) {
    (void)to_str(a, i);
    return {a.value(i)};
  }
};

// A Dictionary object, taken into use by the wrapper.
struct DictionaryArg {
  PyObject* object;
  // The stored object is whatever dictionary_argument returns for argument i; set_dictionary_of
  // reads its map through SharedUse.
  static DictionaryArg from_arg(const Args& a, int i) { return {dictionary_argument(a, i)}; }
};

// ---- recognition ----

PyObject* type_code_of(PyObject*, TopologyHandle h) {
  return PyLong_FromUnsignedLong(type_code(h.kind));
}

PyObject* type_name_of(PyObject*, TopologyHandle h) {
  const std::string_view name = type_name(h.kind);
  return PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
}

// The id comes back as a non-negative Python int, so two handles on one entity give equal values.
PyObject* uuid(PyObject*, TopologyHandle h) { return PyLong_FromUnsignedLongLong(h.id); }

// "topology" matches every kind; otherwise the kind's own name, both sides
// lower-cased (the kind names are ASCII). The entity is recognised only after
// the text is known to be a str: a text of the wrong type is the error named.
PyObject* is_instance(PyObject*, PyObject* topology, KindName kind_name) {
  // any_to_handle runs before lower_text, so with a valid str an unrecognised object raises from
  // here. For example, a Face entity with "FACE" gives wanted "face" and kind "face", so the
  // result is True; "topology" in any case is True for every kind.
  const TopologyHandle h = any_to_handle(topology);
  const std::string wanted = lower_text(kind_name.text);
  std::string kind(type_name(h.kind));
  // This is ASCII-only lowering with no locale: only A to Z change, which is enough because the
  // kind names are ASCII.
  for (char& c : kind) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return PyBool_FromLong(wanted == "topology" || wanted == kind);
}

// ---- dictionaries ----

PyObject* dictionary_of(PyObject*, PyObject* topology) {
  // try_any_to_handle gives an empty optional instead of raising, so a non-entity gets this
  // ValueError message.
  const std::optional<TopologyHandle> h = try_any_to_handle(topology);
  if (!h) raise(PyExc_ValueError, "Topology.Dictionary - Error: not a topology object.");
  return wrap_dictionary(entity_dictionary(*h));
}

// Returns the very object given: the one call that hands back its argument.
PyObject* set_dictionary_of(PyObject*, PyObject* topology, DictionaryArg dictionary) {
  // The dictionary use is taken before the topology is checked and stays alive until return, so
  // use.map() is read while it is held.
  const SharedUse use(dictionary.object);
  const std::optional<TopologyHandle> h = try_any_to_handle(topology);
  if (!h) raise(PyExc_ValueError, "Topology.SetDictionary - Error: not a topology object.");
  set_entity_dictionary(*h, use.map());
  // Py_NewRef adds the reference the caller receives; the object passed in is returned unchanged.
  return Py_NewRef(topology);
}

// ---- navigation ----

template <Kind K>
using NavigateFn = std::vector<Handle<K>> (*)(const TopologyStore&, TopologyHandle);

// navigate_from takes only a handle so that it fits the function pointer in KindText; navigate
// below adds the ignored self for the method binding.
template <Kind K, NavigateFn<K> F>
PyObject* navigate_from(TopologyHandle h) {
  // The frame returns the kernel's vector of Handle<K>, and it is wrapped as a list only after the
  // frame call has returned.
  return wrap_list(in_store_frame([h](const TopologyStore& s) { return F(s, h); }, h));
}

template <Kind K, NavigateFn<K> F>
PyObject* navigate(PyObject*, TopologyHandle h) {
  return navigate_from<K, F>(h);
}

// The accepted kind texts after lower-casing, singular and plural.
struct KindText {
  std::string_view singular;
  std::string_view plural;
  PyObject* (*navigate)(TopologyHandle);
};
// There are seven kinds and Cluster is absent, so "cluster" is unknown to SubTopologies; all
// singular and plural texts are distinct, so at most one entry matches and their order does not
// matter.
constexpr std::array<KindText, 7> kKindTexts = {{
    {"vertex", "vertices", navigate_from<Kind::Vertex, Navigate::vertices>},
    {"edge", "edges", navigate_from<Kind::Edge, Navigate::edges>},
    {"wire", "wires", navigate_from<Kind::Wire, Navigate::wires>},
    {"face", "faces", navigate_from<Kind::Face, Navigate::faces>},
    {"shell", "shells", navigate_from<Kind::Shell, Navigate::shells>},
    {"cell", "cells", navigate_from<Kind::Cell, Navigate::cells>},
    {"cellcomplex", "cellcomplexes", navigate_from<Kind::CellComplex, Navigate::cell_complexes>},
}};

// The text is checked to be a str first, then the entity is recognised (so a
// non-entity wins over an unknown text), then the text is matched exactly.
PyObject* sub_topologies(PyObject*, PyObject* topology, KindName sub_topology_type) {
  // Failures come in this order: a non-str text fails in argument conversion, a non-entity fails
  // here, and an unknown text fails at the end. For example, "Vertices" lowers to "vertices",
  // matches the first entry's plural and returns the vertex list, while "vertexes" matches
  // nothing.
  const TopologyHandle h = any_to_handle(topology);
  const std::string wanted = lower_text(sub_topology_type.text);
  for (const KindText& k : kKindTexts) {
    if (wanted == k.singular || wanted == k.plural) return k.navigate(h);
  }
  // The message quotes the lowered text, so "Foo" is reported as 'foo'.
  raise(PyExc_ValueError,
        "Topology.SubTopologies - Error: unknown sub-topology type '" + wanted + "'.");
}

// ---- typed shortcuts ----

template <Kind In, Kind Out, std::vector<Handle<Out>> (*F)(const TopologyStore&, Handle<In>)>
PyObject* shortcut(PyObject*, Handle<In> h) {
  // Unlike navigate, the entity arrives as Handle<In>, so only an argument that converts to that
  // kind reaches F, which gets the typed handle.
  return wrap_list(in_store_frame([h](const TopologyStore& s) { return F(s, h); }, h));
}

// ---- centres ----

template <VertexHandle (*F)(TopologyStore&, TopologyHandle)>
PyObject* centre(PyObject*, TopologyHandle h) {
  // F takes a non-const store and returns a single VertexHandle, which is wrapped as one Vertex
  // object after the frame.
  return wrap_handle(in_store_frame([h](TopologyStore& s) { return F(s, h); }, h));
}

// This doc text is shared by SubTopologies, and the names it lists match the singular texts of
// kKindTexts.
constexpr const char* kSubTopologiesDoc =
    "Get the sub-topologies of the given type (\"vertex\", \"edge\", \"wire\",\n"
    "\"face\", \"shell\", \"cell\", \"cellcomplex\"; singular or plural).";

void add_recognition_methods(ClassBuilder& b) {
  b.static_method<type_code_of>(
      "Type", {{"topology", nullptr}},
      "The quorvelidpy integer type code (Vertex=1, Edge=2, Wire=4, Face=8,\n"
      "Shell=16, Cell=32, CellComplex=64, Cluster=128).");
  b.static_method<type_name_of>(
      "TypeAsString", {{"topology", nullptr}},
      "The quorvelidpy type name of any topology (\"Vertex\", \"Edge\", ...).");
  b.static_method<uuid>("UUID", {{"topology", nullptr}},
                        "A stable per-entity id (the kernel TopologyId) for any topology. Two\n"
                        "references to the same kernel entity share the same UUID.");
  b.static_method<is_instance>(
      "IsInstance", {{"topology", nullptr}, {"type_name", nullptr}},
      "True if the topology is of the given type name (case-insensitive);\n"
      "\"Topology\" always matches.");
  b.static_method<dictionary_of>("Dictionary", {{"topology", nullptr}},
                                 "Get the dictionary attached to any topology.");
  b.static_method<set_dictionary_of>(
      "SetDictionary", {{"topology", nullptr}, {"dictionary", nullptr}},
      "Attach a dictionary to any topology and return the topology.");
}

void add_navigation_methods(ClassBuilder& b) {
  // One parameter spec is reused by every navigation method.
  const Param any[] = {{"topology", nullptr}};
  b.static_method<navigate<Kind::Vertex, Navigate::vertices>>("Vertices", {any[0]},
                                                              "Get the vertices of any topology.");
  b.static_method<navigate<Kind::Edge, Navigate::edges>>("Edges", {any[0]},
                                                         "Get the edges of any topology.");
  b.static_method<navigate<Kind::Wire, Navigate::wires>>("Wires", {any[0]},
                                                         "Get the wires of any topology.");
  b.static_method<navigate<Kind::Face, Navigate::faces>>("Faces", {any[0]},
                                                         "Get the faces of any topology.");
  b.static_method<navigate<Kind::Shell, Navigate::shells>>("Shells", {any[0]},
                                                           "Get the shells of any topology.");
  b.static_method<navigate<Kind::Cell, Navigate::cells>>("Cells", {any[0]},
                                                         "Get the cells of any topology.");
  b.static_method<navigate<Kind::CellComplex, Navigate::cell_complexes>>(
      "CellComplexes", {any[0]}, "Get the cell complexes of any topology.");
  // An omitted subTopologyType defaults to "vertex", so SubTopologies(t) returns the same list as
  // Vertices(t).
  b.static_method<sub_topologies>(
      "SubTopologies", {any[0], {"subTopologyType", "\"vertex\"", Conv::str}}, kSubTopologiesDoc);
}

void add_shortcut_methods(ClassBuilder& b) {
  b.static_method<shortcut<Kind::Cell, Kind::Face, Cell::faces>>(
      "ExplodeCellToFaces", {{"cell", nullptr}}, "Explode a cell into its constituent faces");
  b.static_method<shortcut<Kind::Cell, Kind::Edge, Cell::edges>>(
      "ExplodeCellToEdges", {{"cell", nullptr}}, "Explode a cell into its constituent edges");
  b.static_method<shortcut<Kind::Cell, Kind::Vertex, Cell::vertices>>(
      "ExplodeCellToVertices", {{"cell", nullptr}}, "Explode a cell into its constituent vertices");
  b.static_method<shortcut<Kind::CellComplex, Kind::Cell, CellComplex::cells>>(
      "ExplodeCellComplexToCells", {{"cc", nullptr}},
      "Explode a CellComplex into its constituent cells");
  b.static_method<shortcut<Kind::Face, Kind::Edge, Face::edges>>(
      "ExplodeFaceToEdges", {{"face", nullptr}}, "Explode a face into its constituent edges");
  b.static_method<shortcut<Kind::Face, Kind::Vertex, Face::vertices>>(
      "ExplodeFaceToVertices", {{"face", nullptr}}, "Explode a face into its constituent vertices");
  b.static_method<shortcut<Kind::Wire, Kind::Edge, Wire::edges>>(
      "ExplodeWireToEdges", {{"wire", nullptr}}, "Explode a wire into its constituent edges");
  b.static_method<shortcut<Kind::Wire, Kind::Vertex, Wire::vertices>>(
      "ExplodeWireToVertices", {{"wire", nullptr}}, "Explode a wire into its constituent vertices");
  b.static_method<shortcut<Kind::Edge, Kind::Face, Edge::faces>>(
      "FacesAdjacentToEdge", {{"edge", nullptr}},
      "Get faces adjacent to an edge (shared by the edge)");
  b.static_method<shortcut<Kind::Edge, Kind::Wire, Edge::wires>>(
      "WiresContainingEdge", {{"edge", nullptr}}, "Get wires containing an edge");
  b.static_method<shortcut<Kind::Vertex, Kind::Vertex, Vertex::adjacent_vertices>>(
      "AdjacentVertices", {{"vertex", nullptr}}, "Get adjacent vertices of a vertex");
  b.static_method<shortcut<Kind::Edge, Kind::Edge, Edge::adjacent_edges>>(
      "AdjacentEdges", {{"edge", nullptr}}, "Get adjacent edges of an edge (sharing a vertex)");
}

void add_centre_methods(ClassBuilder& b) {
  // Both methods register the centre template and differ only in the Centre function, each
  // yielding one Vertex.
  b.static_method<centre<Centre::centroid>>(
      "Centroid", {{"topology", nullptr}},
      "The centroid (average of vertices) of any topology, as a Vertex.");
  b.static_method<centre<Centre::center_of_mass>>(
      "CenterOfMass", {{"topology", nullptr}}, "The center of mass of any topology, as a Vertex.");
}

}  // namespace

// Each group of methods is registered from its own file by one call here.
PyTypeObject* make_topology_type() {
  // The instance size is that of a bare PyObject: the class holds no data, and every method
  // registered on it is static.
  ClassBuilder b("Topology", nullptr, sizeof(PyObject));
  add_recognition_methods(b);
  add_navigation_methods(b);
  add_shortcut_methods(b);
  add_centre_methods(b);
  // The Boolean, transform and Show groups are registered on this same builder by functions
  // defined in their own files, before build.
  add_topology_boolean_methods(b);
  add_topology_transform_methods(b);
  add_topology_show_methods(b);
  return b.build();
}

}  // namespace quorvelid::py
