// Topology: the moves of entities (translate, rotate, scale, a given matrix),
// generic and one kind at a time. Each converts its arguments, builds the
// matrix inside the store frame (an origin is read from the store) and copies
// the entity with TopologyTransform; the source is never changed.
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "binder/convert.h"
#include "classes/classes.h"
#include "geometry/matrix4.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/geometry_args.h"
#include "support/shape_args.h"
#include "support/vector_args.h"
#include "topology/transform/transform.h"
#include "topology/transform/transform_matrices.h"

namespace quorvelid::py {

namespace {

// ---- the moves, converted in signature order ----

struct Offsets {
  double x;
  double y;
  double z;
  [[nodiscard]] Matrix4 matrix(const StoreFrame&) const { return MatrixUtil::translation(x, y, z); }
};

Offsets to_offsets(const Args& a, int i) {
  const double x = to_f64(a, i);
  const double y = to_f64(a, i + 1);
  return {x, y, to_f64(a, i + 2)};
}

struct Rotation {
  std::optional<VertexHandle> origin;
  Point3 axis;
  double angle;
  // Refuses an axis without a direction before anything is created.
  [[nodiscard]] Matrix4 matrix(const StoreFrame& frame) const {
    return TopologyTransform::rotation_about(origin_point(frame, origin), axis, angle);
  }
};

Rotation to_rotation(const Args& a, int i) {
  const std::optional<VertexHandle> origin = to_origin(a, i);
  // None or omitted: the z axis; a short list takes its missing x and y as 0
  // and a missing z as 1.
  const Point3 axis = a.value(i + 1) == Py_None ? Point3{0.0, 0.0, 1.0} : to_direction_z1(a, i + 1);
  return {origin, axis, to_f64(a, i + 2)};
}

struct Scaling {
  std::optional<VertexHandle> origin;
  Offsets factors;
  [[nodiscard]] Matrix4 matrix(const StoreFrame& frame) const {
    return TopologyTransform::scaling_about(origin_point(frame, origin), factors.x, factors.y,
                                            factors.z);
  }
};

Scaling to_scaling(const Args& a, int i) {
  const std::optional<VertexHandle> origin = to_origin(a, i);
  return {origin, to_offsets(a, i + 1)};
}

// The frame of every move: matrix, stale check, the refusal of a cluster
// (method names the generic method in its message), the copy; the new object
// is made after the frame closed.
template <class Move>
PyObject* copy_moved(TopologyHandle h, const Move& move, const char* method) {
  TopologyHandle out;
  {
    StoreFrame frame;
    const Matrix4 m = move.matrix(frame);
    frame.check(h);
    if (h.kind == TopologyKind::Cluster) {
      throw DomainError(std::string(method) + " - Error: unsupported type " +
                        std::string(type_name(h.kind)) + ".");
    }
    out = TopologyTransform::transform(frame.store(), h, m);
  }
  return handle_to_object(out);
}

// ---- generic: topology is recognised only after the other arguments ----

constexpr char kTranslate[] = "Topology.Translate";
constexpr char kRotate[] = "Topology.Rotate";
constexpr char kScale[] = "Topology.Scale";

template <class Move, Move (*Convert)(const Args&, int), const char* Method>
PyObject* move_any(PyObject*, const Args& a) {
  const Move move = Convert(a, 1);
  return copy_moved(any_to_handle(a[0]), move, Method);
}

// ---- one kind: the first argument is converted first ----

template <TopologyKind K, class Move, Move (*Convert)(const Args&, int)>
PyObject* move_kind(PyObject*, const Args& a) {
  const Handle<K> h = to_handle<K>(a, 0);
  const Move move = Convert(a, 1);
  return copy_moved(TopologyHandle(h), move, nullptr);
}

// A matrix given as rows: converted with the other arguments, its shape
// checked inside the frame.
struct GivenMatrix {
  std::vector<std::vector<double>> rows;
  [[nodiscard]] Matrix4 matrix(const StoreFrame&) const { return MatrixUtil::from_rows(rows); }
};

template <TopologyKind K>
PyObject* transform_kind(PyObject*, const Args& a) {
  const Handle<K> h = to_handle<K>(a, 0);
  const GivenMatrix move{to_component_lists(a, 1)};
  return copy_moved(TopologyHandle(h), move, nullptr);
}

// ---- registration ----

constexpr TopologyKind kVertex = TopologyKind::Vertex;
constexpr TopologyKind kEdge = TopologyKind::Edge;
constexpr TopologyKind kWire = TopologyKind::Wire;
constexpr TopologyKind kFace = TopologyKind::Face;
constexpr TopologyKind kShell = TopologyKind::Shell;
constexpr TopologyKind kCell = TopologyKind::Cell;

// The parameters after the entity, shared by the generic and per-kind methods.
#define QV_OFFSETS \
  {"x", "0.0", Conv::f64}, {"y", "0.0", Conv::f64}, { "z", "0.0", Conv::f64 }
#define QV_ROTATION \
  {"origin", "None", Conv::object}, {"axis", "None", Conv::object}, { "angle", "0.0", Conv::f64 }
#define QV_SCALING                                                                      \
  {"origin", "None", Conv::object}, {"x", "1.0", Conv::f64}, {"y", "1.0", Conv::f64}, { \
    "z", "1.0", Conv::f64                                                               \
  }

template <TopologyKind K>
PyObject* translate_kind(PyObject* self, const Args& a) {
  return move_kind<K, Offsets, to_offsets>(self, a);
}
template <TopologyKind K>
PyObject* rotate_kind(PyObject* self, const Args& a) {
  return move_kind<K, Rotation, to_rotation>(self, a);
}
template <TopologyKind K>
PyObject* scale_kind(PyObject* self, const Args& a) {
  return move_kind<K, Scaling, to_scaling>(self, a);
}

}  // namespace

void add_topology_transform_methods(ClassBuilder& b) {
  b.static_method<move_any<Offsets, to_offsets, kTranslate>>(
      "Translate", {{"topology", nullptr}, QV_OFFSETS},
      "Translate any topology by (x, y, z). Returns the same topology type.");
  b.static_method<move_any<Rotation, to_rotation, kRotate>>(
      "Rotate", {{"topology", nullptr}, QV_ROTATION},
      "Rotate any topology around an axis through an origin by an angle (degrees).");
  b.static_method<move_any<Scaling, to_scaling, kScale>>(
      "Scale", {{"topology", nullptr}, QV_SCALING},
      "Scale any topology about an origin by per-axis factors.");

  // One kind at a time.
  b.static_method<translate_kind<kVertex>>("TranslateVertex", {{"vertex", nullptr}, QV_OFFSETS},
                                           "Translate a vertex");
  b.static_method<translate_kind<kEdge>>("TranslateEdge", {{"edge", nullptr}, QV_OFFSETS},
                                         "Translate an edge");
  b.static_method<translate_kind<kWire>>("TranslateWire", {{"wire", nullptr}, QV_OFFSETS},
                                         "Translate a wire");
  b.static_method<translate_kind<kFace>>("TranslateFace", {{"face", nullptr}, QV_OFFSETS},
                                         "Translate a face");
  b.static_method<translate_kind<kShell>>("TranslateShell", {{"shell", nullptr}, QV_OFFSETS},
                                          "Translate a shell");
  b.static_method<translate_kind<kCell>>("TranslateCell", {{"cell", nullptr}, QV_OFFSETS},
                                         "Translate a cell");
  b.static_method<rotate_kind<kVertex>>("RotateVertex", {{"vertex", nullptr}, QV_ROTATION},
                                        "Rotate a vertex around an axis");
  b.static_method<rotate_kind<kEdge>>("RotateEdge", {{"edge", nullptr}, QV_ROTATION},
                                      "Rotate an edge around an axis");
  b.static_method<rotate_kind<kWire>>("RotateWire", {{"wire", nullptr}, QV_ROTATION},
                                      "Rotate a wire around an axis");
  b.static_method<rotate_kind<kFace>>("RotateFace", {{"face", nullptr}, QV_ROTATION},
                                      "Rotate a face around an axis");
  b.static_method<rotate_kind<kShell>>("RotateShell", {{"shell", nullptr}, QV_ROTATION},
                                       "Rotate a shell around an axis");
  b.static_method<rotate_kind<kCell>>("RotateCell", {{"cell", nullptr}, QV_ROTATION},
                                      "Rotate a cell around an axis");
  b.static_method<scale_kind<kVertex>>("ScaleVertex", {{"vertex", nullptr}, QV_SCALING},
                                       "Scale a vertex from an origin");
  b.static_method<scale_kind<kEdge>>("ScaleEdge", {{"edge", nullptr}, QV_SCALING},
                                     "Scale an edge from an origin");
  b.static_method<scale_kind<kWire>>("ScaleWire", {{"wire", nullptr}, QV_SCALING},
                                     "Scale a wire from an origin");
  b.static_method<scale_kind<kFace>>("ScaleFace", {{"face", nullptr}, QV_SCALING},
                                     "Scale a face from an origin");
  b.static_method<scale_kind<kShell>>("ScaleShell", {{"shell", nullptr}, QV_SCALING},
                                      "Scale a shell from an origin");
  b.static_method<scale_kind<kCell>>("ScaleCell", {{"cell", nullptr}, QV_SCALING},
                                     "Scale a cell from an origin");

  // A matrix in the form of the Matrix class.
  b.static_method<transform_kind<kFace>>("TransformFace", {{"face", nullptr}, {"matrix", nullptr}},
                                         "Transform a face by a 4x4 matrix");
  b.static_method<transform_kind<kCell>>("TransformCell", {{"cell", nullptr}, {"matrix", nullptr}},
                                         "Transform a cell by a 4x4 matrix");
}

#undef QV_OFFSETS
#undef QV_ROTATION
#undef QV_SCALING

}  // namespace quorvelid::py
