// Topology: the moves of entities (translate, rotate, scale, a given matrix),
// generic and one kind at a time. Each converts its arguments, builds the
// matrix inside the store frame (an origin is read from the store) and copies
// the entity with TopologyTransform; the source is never changed.
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "classes/classes.h"
#include "geometry/matrix4.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/geometry_args.h"
#include "support/kernel_call.h"
#include "support/shape_args.h"
#include "support/vector_args.h"
#include "topology/transform/transform.h"
#include "topology/transform/transform_matrices.h"

namespace quorvelid::py {

namespace {

// ---- the moves ----

struct Offsets {
  double x;
  double y;
  double z;
  [[nodiscard]] Matrix4 matrix(const TopologyStore&) const {
    return MatrixUtil::translation(x, y, z);
  }
};

struct Rotation {
  std::optional<VertexHandle> origin;
  Point3 axis;
  double angle;
  // Refuses an axis without a direction before anything is created.
  [[nodiscard]] Matrix4 matrix(const TopologyStore& store) const {
    return TopologyTransform::rotation_about(origin_point(store, origin), axis, angle);
  }
};

struct Scaling {
  std::optional<VertexHandle> origin;
  Offsets factors;
  [[nodiscard]] Matrix4 matrix(const TopologyStore& store) const {
    return TopologyTransform::scaling_about(origin_point(store, origin), factors.x, factors.y,
                                            factors.z);
  }
};

// A matrix given as rows: converted with the other arguments, its shape
// checked inside the frame.
struct GivenMatrix {
  std::vector<std::vector<double>> rows;
  [[nodiscard]] Matrix4 matrix(const TopologyStore&) const { return MatrixUtil::from_rows(rows); }
};

// The frame of every move: matrix, stale check, the refusal of a cluster
// (method names the generic method in its message), the copy; the new object
// is made after the frame closed.
template <class Move>
PyObject* copy_moved(TopologyHandle h, const Move& move, const char* method) {
  return handle_to_object(in_store_frame([&](TopologyStore& s) {
    const Matrix4 m = move.matrix(s);
    s.check(h);
    if (h.kind == TopologyKind::Cluster) {
      throw DomainError(std::string(method) + " - Error: unsupported type " +
                        std::string(type_name(h.kind)) + ".");
    }
    return TopologyTransform::transform(s, h, m);
  }));
}

// ---- the entity moved ----

// Generic (Method names it): the topology is taken as it comes and recognised
// only after the other arguments, so a bad x or origin is the error named.
template <const char* Method>
struct AnyTopology {
  PyObject* object;
  static AnyTopology from_arg(const Args& a, int i) { return {a.value(i)}; }
  [[nodiscard]] TopologyHandle handle() const { return any_to_handle(object); }
  static constexpr const char* method = Method;
};

// One kind: converted as the first argument.
template <TopologyKind K>
struct OneKind {
  Handle<K> h;
  static OneKind from_arg(const Args& a, int i) { return {to_handle<K>(a, i)}; }
  [[nodiscard]] TopologyHandle handle() const { return TopologyHandle(h); }
  static constexpr const char* method = nullptr;
};

constexpr char kTranslate[] = "Topology.Translate";
constexpr char kRotate[] = "Topology.Rotate";
constexpr char kScale[] = "Topology.Scale";

template <class Target>
PyObject* translate(PyObject*, Target target, double x, double y, double z) {
  return copy_moved(target.handle(), Offsets{x, y, z}, Target::method);
}

// An axis of None or omitted is the z axis; a short list takes its missing x
// and y as 0 and a missing z as 1.
template <class Target>
PyObject* rotate(PyObject*, Target target, std::optional<VertexHandle> origin,
                 std::optional<DirectionZ1> axis, double angle) {
  const Rotation move{origin, axis ? axis->v : Point3{0.0, 0.0, 1.0}, angle};
  return copy_moved(target.handle(), move, Target::method);
}

template <class Target>
PyObject* scale(PyObject*, Target target, std::optional<VertexHandle> origin, double x, double y,
                double z) {
  return copy_moved(target.handle(), Scaling{origin, {x, y, z}}, Target::method);
}

template <TopologyKind K>
PyObject* transform_kind(PyObject*, Handle<K> h, std::vector<std::vector<double>> matrix) {
  return copy_moved(TopologyHandle(h), GivenMatrix{std::move(matrix)}, nullptr);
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

}  // namespace

void add_topology_transform_methods(ClassBuilder& b) {
  b.static_method<translate<AnyTopology<kTranslate>>>(
      "Translate", {{"topology", nullptr}, QV_OFFSETS},
      "Translate any topology by (x, y, z). Returns the same topology type.");
  b.static_method<rotate<AnyTopology<kRotate>>>(
      "Rotate", {{"topology", nullptr}, QV_ROTATION},
      "Rotate any topology around an axis through an origin by an angle (degrees).");
  b.static_method<scale<AnyTopology<kScale>>>(
      "Scale", {{"topology", nullptr}, QV_SCALING},
      "Scale any topology about an origin by per-axis factors.");

  // One kind at a time.
  b.static_method<translate<OneKind<kVertex>>>("TranslateVertex", {{"vertex", nullptr}, QV_OFFSETS},
                                               "Translate a vertex");
  b.static_method<translate<OneKind<kEdge>>>("TranslateEdge", {{"edge", nullptr}, QV_OFFSETS},
                                             "Translate an edge");
  b.static_method<translate<OneKind<kWire>>>("TranslateWire", {{"wire", nullptr}, QV_OFFSETS},
                                             "Translate a wire");
  b.static_method<translate<OneKind<kFace>>>("TranslateFace", {{"face", nullptr}, QV_OFFSETS},
                                             "Translate a face");
  b.static_method<translate<OneKind<kShell>>>("TranslateShell", {{"shell", nullptr}, QV_OFFSETS},
                                              "Translate a shell");
  b.static_method<translate<OneKind<kCell>>>("TranslateCell", {{"cell", nullptr}, QV_OFFSETS},
                                             "Translate a cell");
  b.static_method<rotate<OneKind<kVertex>>>("RotateVertex", {{"vertex", nullptr}, QV_ROTATION},
                                            "Rotate a vertex around an axis");
  b.static_method<rotate<OneKind<kEdge>>>("RotateEdge", {{"edge", nullptr}, QV_ROTATION},
                                          "Rotate an edge around an axis");
  b.static_method<rotate<OneKind<kWire>>>("RotateWire", {{"wire", nullptr}, QV_ROTATION},
                                          "Rotate a wire around an axis");
  b.static_method<rotate<OneKind<kFace>>>("RotateFace", {{"face", nullptr}, QV_ROTATION},
                                          "Rotate a face around an axis");
  b.static_method<rotate<OneKind<kShell>>>("RotateShell", {{"shell", nullptr}, QV_ROTATION},
                                           "Rotate a shell around an axis");
  b.static_method<rotate<OneKind<kCell>>>("RotateCell", {{"cell", nullptr}, QV_ROTATION},
                                          "Rotate a cell around an axis");
  b.static_method<scale<OneKind<kVertex>>>("ScaleVertex", {{"vertex", nullptr}, QV_SCALING},
                                           "Scale a vertex from an origin");
  b.static_method<scale<OneKind<kEdge>>>("ScaleEdge", {{"edge", nullptr}, QV_SCALING},
                                         "Scale an edge from an origin");
  b.static_method<scale<OneKind<kWire>>>("ScaleWire", {{"wire", nullptr}, QV_SCALING},
                                         "Scale a wire from an origin");
  b.static_method<scale<OneKind<kFace>>>("ScaleFace", {{"face", nullptr}, QV_SCALING},
                                         "Scale a face from an origin");
  b.static_method<scale<OneKind<kShell>>>("ScaleShell", {{"shell", nullptr}, QV_SCALING},
                                          "Scale a shell from an origin");
  b.static_method<scale<OneKind<kCell>>>("ScaleCell", {{"cell", nullptr}, QV_SCALING},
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
