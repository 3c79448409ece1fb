// Topology.Show: the plotly view of a vertex, edge, wire, face, shell or cell.
//
// Phases: convert the arguments; inside the store frame recognise the entity
// and collect its geometry into plain lists (points, segments, triangles);
// close the frame; only then import "plotly.graph_objects" and build, show and
// return the figure. No store lock is held while plotly runs, so Python code
// that a renderer reaches (clear_store() included) cannot deadlock on it.
//
// Traces, in order: one Mesh3d of all triangles (corners never shared between
// triangles), one line Scatter3d per segment, one marker Scatter3d of the
// distinct points. Keyword arguments are passed in the order written below.
#include <tsl/robin_map.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/cancel.h"
#include "base/errors.h"
#include "base/hash.h"
#include "binder/convert.h"
#include "binder/ref.h"
#include "classes/classes.h"
#include "mesh/mesh_generator.h"
#include "support/entity.h"
#include "support/frame.h"
#include "topology/cell/cell.h"
#include "topology/edge/edge.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::py {

namespace {

constexpr const char* kUnsupported = "Unsupported topology type for Show";

// ---- collecting (inside the store frame) ----

struct ViewGeometry {
  std::vector<Point3> points;                    // one per collected vertex occurrence
  std::vector<std::array<Point3, 2>> segments;   // (start, end) in stored direction
  std::vector<std::array<Point3, 3>> triangles;  // corners in index order
};

// The stored ends of each edge as one segment, read under one hold of each
// table; with_points also lists both ends as points (joints twice).
void collect_edges(const TopologyStore& store, const std::vector<EdgeHandle>& edges,
                   bool with_points, ViewGeometry& g) {
  std::vector<VertexHandle> ends;
  ends.reserve(2 * edges.size());
  {
    std::shared_lock lock(store.edges.mutex);
    for (const EdgeHandle& e : edges) {
      const EdgeRecord& r = store.edges.at_locked(e);
      ends.push_back(r.start);
      ends.push_back(r.end);
    }
  }
  const std::vector<Point3> at = Vertex::points(store, ends);
  for (std::size_t k = 0; k + 1 < at.size(); k += 2) {
    g.segments.push_back({at[k], at[k + 1]});
    if (with_points) {
      g.points.push_back(at[k]);
      g.points.push_back(at[k + 1]);
    }
  }
}

// One face: its edges as segments (outer wire's, then each hole's, repeats
// kept), its distinct vertices as points, its mesh triangles.
void collect_face(const TopologyStore& store, FaceHandle face, ViewGeometry& g) {
  collect_edges(store, Face::edges(store, face), false, g);
  for (const Point3& p : Vertex::points(store, Face::vertices(store, face))) g.points.push_back(p);
  const TriangleMesh mesh = MeshGenerator::from_face(store, face);
  for (const std::array<std::uint32_t, 3>& t : mesh.triangles) {
    g.triangles.push_back({mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]});
  }
}

void collect_faces(const TopologyStore& store, const std::vector<FaceHandle>& faces,
                   ViewGeometry& g) {
  CancelPoll poll(64);
  for (const FaceHandle& f : faces) {
    poll.tick();
    collect_face(store, f, g);
  }
}

// The entity's geometry, or nullopt when it is no vertex, edge, wire, face,
// shell or cell (tried in that order, subclasses included).
std::optional<ViewGeometry> collect(PyObject* topology) {
  ViewGeometry g;
  StoreFrame frame;
  const TopologyStore& store = frame.store();
  if (const auto v = try_extract_handle<TopologyKind::Vertex>(topology)) {
    frame.check(*v);
    g.points.push_back(Vertex::point(store, *v));
  } else if (const auto e = try_extract_handle<TopologyKind::Edge>(topology)) {
    frame.check(*e);
    collect_edges(store, {*e}, true, g);
  } else if (const auto w = try_extract_handle<TopologyKind::Wire>(topology)) {
    frame.check(*w);
    collect_edges(store, Wire::edges(store, *w), true, g);
  } else if (const auto f = try_extract_handle<TopologyKind::Face>(topology)) {
    frame.check(*f);
    collect_face(store, *f, g);
  } else if (const auto s = try_extract_handle<TopologyKind::Shell>(topology)) {
    frame.check(*s);
    collect_faces(store, Shell::faces(store, *s), g);
  } else if (const auto c = try_extract_handle<TopologyKind::Cell>(topology)) {
    frame.check(*c);
    collect_faces(store, Cell::faces(store, *c), g);
  } else {
    return std::nullopt;
  }
  return g;
}

// ---- distinct markers ----

// Two points are one marker when they differ by less than kSamePoint in each
// of x, y and z (strictly; a NaN coordinate never matches).
constexpr double kSamePoint = 1e-9;

// The points in order, each dropped when a point already kept matches it.
// Kept points are indexed in a grid of cells 2·kSamePoint wide: a match lies
// in the same or a neighbouring cell, so each point is compared with the few
// kept points of 27 cells, never with all of them. The cell width leaves a
// margin of half a cell against the rounding of c / width: once that rounding
// reaches a whole cell (|c| beyond about 2^53 cells), distinct doubles differ
// by more than kSamePoint and only equal coordinates match, which share a cell.
std::vector<Point3> distinct_points(const std::vector<Point3>& points) {
  constexpr double kCellsPerUnit = 0.5 / kSamePoint;
  using Cell = std::array<std::uint64_t, 3>;
  struct CellHash {
    std::size_t operator()(const Cell& c) const noexcept {
      return mix64(c[0] ^ mix64(c[1] ^ mix64(c[2])));
    }
  };
  // +0.0 folds a -0.0 cell into the +0.0 one.
  const auto cell_of = [](double c, double step) {
    return std::bit_cast<std::uint64_t>((std::floor(c * kCellsPerUnit) + step) + 0.0);
  };
  const auto same = [](const Point3& a, const Point3& b) {
    return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint &&
           std::fabs(a.z - b.z) < kSamePoint;
  };
  tsl::robin_map<Cell, std::vector<std::uint32_t>, CellHash> grid;
  std::vector<Point3> kept;
  CancelPoll poll;
  for (const Point3& p : points) {
    poll.tick();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      kept.push_back(p);  // matches nothing and is matched by nothing: not indexed
      continue;
    }
    bool matched = false;
    for (int dx = -1; dx <= 1 && !matched; ++dx) {
      for (int dy = -1; dy <= 1 && !matched; ++dy) {
        for (int dz = -1; dz <= 1 && !matched; ++dz) {
          const Cell c{cell_of(p.x, dx), cell_of(p.y, dy), cell_of(p.z, dz)};
          const auto it = grid.find(c);
          if (it == grid.end()) continue;
          for (const std::uint32_t k : it->second) {
            if (same(kept[k], p)) {
              matched = true;
              break;
            }
          }
        }
      }
    }
    if (matched) continue;
    grid[Cell{cell_of(p.x, 0), cell_of(p.y, 0), cell_of(p.z, 0)}].push_back(
        static_cast<std::uint32_t>(kept.size()));
    kept.push_back(p);
  }
  return kept;
}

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

CoordinateLists coordinate_lists(const std::vector<Point3>& points) {
  const auto n = static_cast<Py_ssize_t>(points.size());
  CoordinateLists out{checked(PyList_New(n)), checked(PyList_New(n)), checked(PyList_New(n))};
  for (Py_ssize_t k = 0; k < n; ++k) {
    const Point3& p = points[static_cast<std::size_t>(k)];
    PyList_SET_ITEM(out.x.get(), k, checked(PyFloat_FromDouble(p.x)).release());
    PyList_SET_ITEM(out.y.get(), k, checked(PyFloat_FromDouble(p.y)).release());
    PyList_SET_ITEM(out.z.get(), k, checked(PyFloat_FromDouble(p.z)).release());
  }
  return out;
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
  std::string_view renderer;
  std::string_view face_color;
  std::string_view edge_color;
  std::string_view vertex_color;
  double face_opacity;
  bool show_edges;
  bool show_vertices;
  std::int32_t width;
  std::int32_t height;
};

void add_mesh(PyObject* go, PyObject* figure, const ViewGeometry& g, const ShowOptions& o) {
  const std::size_t n = g.triangles.size();
  std::vector<Point3> corners;
  corners.reserve(3 * n);
  for (const std::array<Point3, 3>& t : g.triangles)
    corners.insert(corners.end(), t.begin(), t.end());
  Ref corner[3];
  for (std::size_t c = 0; c < 3; ++c) {
    corner[c] = checked(PyList_New(static_cast<Py_ssize_t>(n)));
    for (std::size_t t = 0; t < n; ++t) {
      PyList_SET_ITEM(corner[c].get(), static_cast<Py_ssize_t>(t),
                      checked(PyLong_FromSize_t(3 * t + c)).release());
    }
  }
  const CoordinateLists xyz = coordinate_lists(corners);
  const Ref color = text(o.face_color);
  const Ref opacity = checked(PyFloat_FromDouble(o.face_opacity));
  const Ref kwargs = keywords({{"x", xyz.x.get()},
                               {"y", xyz.y.get()},
                               {"z", xyz.z.get()},
                               {"i", corner[0].get()},
                               {"j", corner[1].get()},
                               {"k", corner[2].get()},
                               {"color", color.get()},
                               {"opacity", opacity.get()},
                               {"flatshading", Py_True}});
  add_trace(figure, call_with_keywords(go, "Mesh3d", kwargs));
}

void add_segments(PyObject* go, PyObject* figure, const ViewGeometry& g, const ShowOptions& o) {
  const Ref mode = text("lines");
  const Ref color = text(o.edge_color);
  const Ref line_width = checked(PyLong_FromLong(2));
  CancelPoll poll(256);
  for (const std::array<Point3, 2>& s : g.segments) {
    poll.tick();
    const CoordinateLists xyz = coordinate_lists({s[0], s[1]});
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

void add_markers(PyObject* go, PyObject* figure, const std::vector<Point3>& points,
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

PyObject* show(PyObject*, const Args& a) {
  ShowOptions o{};
  o.renderer = to_str(a, 1);
  o.face_color = to_str(a, 2);
  o.edge_color = to_str(a, 3);
  o.vertex_color = to_str(a, 4);
  o.face_opacity = to_f64(a, 5);
  o.show_edges = to_bool(a, 6);
  o.show_vertices = to_bool(a, 7);
  o.width = to_i32(a, 8);
  o.height = to_i32(a, 9);

  const std::optional<ViewGeometry> g = collect(a[0]);
  if (!g) throw DomainError(kUnsupported);
  const std::vector<Point3> markers =
      o.show_vertices ? distinct_points(g->points) : std::vector<Point3>{};

  const Ref go = checked(PyImport_ImportModule("plotly.graph_objects"));
  const Ref figure_type = checked(PyObject_GetAttrString(go.get(), "Figure"));
  Ref figure = checked(PyObject_CallNoArgs(figure_type.get()));
  if (!g->triangles.empty()) add_mesh(go.get(), figure.get(), *g, o);
  if (o.show_edges && !g->segments.empty()) add_segments(go.get(), figure.get(), *g, o);
  if (!markers.empty()) add_markers(go.get(), figure.get(), markers, o);

  const Ref width = checked(PyLong_FromLong(o.width));
  const Ref height = checked(PyLong_FromLong(o.height));
  const Ref aspect = text("data");
  const Ref scene = keywords({{"aspectmode", aspect.get()}});
  const Ref layout =
      keywords({{"width", width.get()}, {"height", height.get()}, {"scene", scene.get()}});
  (void)call_with_keywords(figure.get(), "update_layout", layout);
  const Ref renderer = text(o.renderer);
  (void)call_with_keywords(figure.get(), "show", keywords({{"renderer", renderer.get()}}));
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
