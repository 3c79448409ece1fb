// Grid: lines and points laid on a face, returned as a new cluster. Static
// methods only; every call first creates a unit square face, which is the
// working face when none is given.
#include <optional>
#include <vector>

#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "support/shape_args.h"
#include "topology/vertex/vertex.h"
#include "utilities/grid.h"

namespace quorvelid::py {

namespace {

const std::vector<double> kParameterDefault = {0.0, 0.25, 0.5, 0.75, 1.0};
const std::vector<double> kDistanceDefault = {-0.5, -0.25, 0.0, 0.25, 0.5};

// None or a sequence of floats (a str refused); None means the default list.
template <const std::vector<double>& Fallback>
struct Range {
  std::vector<double> values;
  static Range from_arg(const Args& a, int i) {
    std::optional<std::vector<double>> given = to_direction(a, i);
    return {given ? std::move(*given) : Fallback};
  }
};
using ParameterRange = Range<kParameterDefault>;
using DistanceRange = Range<kDistanceDefault>;

// Stale arguments are refused before the unit square is created.
std::optional<Point3> origin_position(const TopologyStore& store,
                                      const std::optional<VertexHandle>& origin) {
  if (!origin) return std::nullopt;
  return origin_point(store, origin);
}

// The unit square is made in every call; the given face, when there is one,
// is the working face. Call it after every other stale check: nothing may be
// created before they pass.
FaceHandle working_face(TopologyStore& store, const std::optional<FaceHandle>& face) {
  if (face) store.check(*face);
  const FaceHandle square = GridUtil::unit_square(store);
  return face ? *face : square;
}

// `clip` (and `tolerance` below) are converted for their errors and have no effect.
PyObject* edges_by_parameters(PyObject*, std::optional<FaceHandle> face, const ParameterRange& u,
                              const ParameterRange& v, bool) {
  return wrap_handle(in_store_frame([&](TopologyStore& s) {
    const FaceHandle f = working_face(s, face);
    return GridUtil::edges_by_parameters(s, f, u.values, v.values);
  }));
}

PyObject* edges_by_distances(PyObject*, std::optional<FaceHandle> face,
                             std::optional<VertexHandle> u_origin,
                             std::optional<VertexHandle> v_origin, const DistanceRange& u,
                             const DistanceRange& v, bool, double) {
  return wrap_handle(in_store_frame([&](TopologyStore& s) {
    const std::optional<Point3> ou = origin_position(s, u_origin);
    const std::optional<Point3> ov = origin_position(s, v_origin);
    const FaceHandle f = working_face(s, face);
    return GridUtil::edges_by_distances(s, f, ou, ov, u.values, v.values);
  }));
}

PyObject* vertices_by_distances(PyObject*, std::optional<FaceHandle> face,
                                std::optional<VertexHandle> origin, const DistanceRange& u,
                                const DistanceRange& v, bool, double) {
  return wrap_handle(in_store_frame([&](TopologyStore& s) {
    const std::optional<Point3> o = origin_position(s, origin);
    const FaceHandle f = working_face(s, face);
    return GridUtil::vertices_by_distances(s, f, o, u.values, v.values);
  }));
}

}  // namespace

PyTypeObject* make_grid_type() {
  ClassBuilder b("Grid", "Python wrapper for Grid utility class", sizeof(PyObject));
  b.static_method<edges_by_parameters>("EdgesByParameters",
                                       {{"face", "None", Conv::object},
                                        {"u_range", "None", Conv::object},
                                        {"v_range", "None", Conv::object},
                                        {"clip", "True", Conv::boolean}},
                                       "Generate grid edges by parameters");
  b.static_method<edges_by_distances>("EdgesByDistances",
                                      {{"face", "None", Conv::object},
                                       {"u_origin", "None", Conv::object},
                                       {"v_origin", "None", Conv::object},
                                       {"u_range", "None", Conv::object},
                                       {"v_range", "None", Conv::object},
                                       {"clip", "True", Conv::boolean},
                                       {"tolerance", "0.001", Conv::f64}},
                                      "Generate grid edges by distances");
  b.static_method<vertices_by_distances>("VerticesByDistances",
                                         {{"face", "None", Conv::object},
                                          {"origin", "None", Conv::object},
                                          {"u_range", "None", Conv::object},
                                          {"v_range", "None", Conv::object},
                                          {"clip", "True", Conv::boolean},
                                          {"tolerance", "0.001", Conv::f64}},
                                         "Generate grid vertices by distances");
  return b.build();
}

}  // namespace quorvelid::py
