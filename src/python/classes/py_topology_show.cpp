// Topology.Show: the plotly view of a vertex, edge, wire, face, shell or cell.
//
// Phases: convert the arguments; inside the store frame let the kernel
// (view/view.h) collect the entity's geometry into coordinate arrays; close
// the frame; only then import "plotly.graph_objects" and build, show and
// return the figure. No store lock is held while plotly runs, so Python code
// that a renderer reaches (clear_store() included) cannot deadlock on it.
//
// Traces, in order: one Mesh3d of all triangles, one line Scatter3d per
// segment, one marker Scatter3d of the distinct points. Keyword arguments are
// passed in the order written below.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/cancel.h"
#include "base/errors.h"
#include "binder/convert.h"
#include "binder/ref.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "support/results.h"
#include "view/view.h"

namespace quorvelid::py {

namespace {

// The entity to show: any entity object, or none for any other object (the
// kernel's "unsupported" error is raised after every argument is converted).
struct ShownEntity {
  std::optional<TopologyHandle> handle;
  static ShownEntity from_arg(const Args& a, int i) { return {try_any_to_handle(a.value(i))}; }
};

// ---- building the figure (no store lock held) ----

Ref checked(PyObject* result) {
  if (result == nullptr) throw PyErrSet{};
  return Ref::steal(result);
}

// The x, y and z lists of the points, as plotly takes them.
struct CoordinateLists {
  Ref x;
  Ref y;
  Ref z;
};

CoordinateLists coordinate_lists(const std::vector<double>& x, const std::vector<double>& y,
                                 const std::vector<double>& z) {
  return {checked(list_of_floats(x)), checked(list_of_floats(y)), checked(list_of_floats(z))};
}

CoordinateLists coordinate_lists(const View::Coordinates& c) {
  return coordinate_lists(c.x, c.y, c.z);
}

// A dict of (key, value) in the order given: the keyword order of the call.
Ref keywords(std::initializer_list<std::pair<const char*, PyObject*>> items) {
  Ref dict = checked(PyDict_New());
  for (const auto& [key, value] : items) {
    if (PyDict_SetItemString(dict.get(), key, value) < 0) throw PyErrSet{};
  }
  return dict;
}

Ref call_with_keywords(PyObject* module, const char* name, const Ref& kwargs) {
  const Ref fn = checked(PyObject_GetAttrString(module, name));
  const Ref no_args = checked(PyTuple_New(0));
  return checked(PyObject_Call(fn.get(), no_args.get(), kwargs.get()));
}

void add_trace(PyObject* figure, const Ref& trace) {
  const Ref method = checked(PyObject_GetAttrString(figure, "add_trace"));
  (void)checked(PyObject_CallOneArg(method.get(), trace.get()));
}

Ref text(std::string_view s) {
  return checked(PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
}

struct ShowOptions {
  std::string_view face_color;
  std::string_view edge_color;
  std::string_view vertex_color;
  double face_opacity;
};

void add_mesh(PyObject* go, PyObject* figure, const View::Geometry& g, const ShowOptions& o) {
  const CoordinateLists xyz = coordinate_lists(g.mesh);
  const Ref i = checked(list_of_ints(g.i));
  const Ref j = checked(list_of_ints(g.j));
  const Ref k = checked(list_of_ints(g.k));
  const Ref color = text(o.face_color);
  const Ref opacity = checked(PyFloat_FromDouble(o.face_opacity));
  const Ref kwargs = keywords({{"x", xyz.x.get()},
                               {"y", xyz.y.get()},
                               {"z", xyz.z.get()},
                               {"i", i.get()},
                               {"j", j.get()},
                               {"k", k.get()},
                               {"color", color.get()},
                               {"opacity", opacity.get()},
                               {"flatshading", Py_True}});
  add_trace(figure, call_with_keywords(go, "Mesh3d", kwargs));
}

void add_segments(PyObject* go, PyObject* figure, const View::Coordinates& ends,
                  const ShowOptions& o) {
  const Ref mode = text("lines");
  const Ref color = text(o.edge_color);
  const Ref line_width = checked(PyLong_FromLong(2));
  CancelPoll poll(256);
  for (std::size_t s = 0; s + 1 < ends.size(); s += 2) {
    poll.tick();
    const CoordinateLists xyz = coordinate_lists(
        {ends.x[s], ends.x[s + 1]}, {ends.y[s], ends.y[s + 1]}, {ends.z[s], ends.z[s + 1]});
    // A fresh dict per trace: a trace may keep what it is given.
    const Ref line = keywords({{"color", color.get()}, {"width", line_width.get()}});
    const Ref kwargs = keywords({{"x", xyz.x.get()},
                                 {"y", xyz.y.get()},
                                 {"z", xyz.z.get()},
                                 {"mode", mode.get()},
                                 {"showlegend", Py_False},
                                 {"line", line.get()}});
    add_trace(figure, call_with_keywords(go, "Scatter3d", kwargs));
  }
}

void add_markers(PyObject* go, PyObject* figure, const View::Coordinates& points,
                 const ShowOptions& o) {
  const CoordinateLists xyz = coordinate_lists(points);
  const Ref mode = text("markers");
  const Ref color = text(o.vertex_color);
  const Ref size = checked(PyLong_FromLong(4));
  const Ref marker = keywords({{"color", color.get()}, {"size", size.get()}});
  const Ref kwargs = keywords({{"x", xyz.x.get()},
                               {"y", xyz.y.get()},
                               {"z", xyz.z.get()},
                               {"mode", mode.get()},
                               {"showlegend", Py_False},
                               {"marker", marker.get()}});
  add_trace(figure, call_with_keywords(go, "Scatter3d", kwargs));
}

PyObject* show(PyObject*, ShownEntity topology, std::string_view renderer,
               std::string_view face_color, std::string_view edge_color,
               std::string_view vertex_color, double face_opacity, bool show_edges,
               bool show_vertices, std::int32_t width, std::int32_t height) {
  const ShowOptions o{face_color, edge_color, vertex_color, face_opacity};
  if (!topology.handle) throw DomainError(View::kUnsupported);
  const View::Geometry g = in_store_frame(
      [&](const TopologyStore& s) { return View::collect(s, *topology.handle, show_vertices); });

  const Ref go = checked(PyImport_ImportModule("plotly.graph_objects"));
  const Ref figure_type = checked(PyObject_GetAttrString(go.get(), "Figure"));
  Ref figure = checked(PyObject_CallNoArgs(figure_type.get()));
  if (g.mesh.size() != 0) add_mesh(go.get(), figure.get(), g, o);
  if (show_edges && g.segments.size() != 0) add_segments(go.get(), figure.get(), g.segments, o);
  if (g.markers.size() != 0) add_markers(go.get(), figure.get(), g.markers, o);

  const Ref width_value = checked(PyLong_FromLong(width));
  const Ref height_value = checked(PyLong_FromLong(height));
  const Ref aspect = text("data");
  const Ref scene = keywords({{"aspectmode", aspect.get()}});
  const Ref layout = keywords(
      {{"width", width_value.get()}, {"height", height_value.get()}, {"scene", scene.get()}});
  (void)call_with_keywords(figure.get(), "update_layout", layout);
  const Ref renderer_value = text(renderer);
  (void)call_with_keywords(figure.get(), "show", keywords({{"renderer", renderer_value.get()}}));
  return figure.release();
}

}  // namespace

void add_topology_show_methods(ClassBuilder& b) {
  b.static_method<show>("Show",
                        {{"topology", nullptr},
                         {"renderer", "\"browser\"", Conv::str},
                         {"face_color", "\"lightblue\"", Conv::str},
                         {"edge_color", "\"black\"", Conv::str},
                         {"vertex_color", "\"red\"", Conv::str},
                         {"face_opacity", "0.5", Conv::f64},
                         {"show_edges", "True", Conv::boolean},
                         {"show_vertices", "True", Conv::boolean},
                         {"width", "800", Conv::i32},
                         {"height", "600", Conv::i32}},
                        "Show a topology using Plotly visualization\n"
                        "Requires plotly to be installed: pip install plotly");
}

}  // namespace quorvelid::py
