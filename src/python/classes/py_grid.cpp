// Grid: lines and points laid on a face, returned as a new cluster. Static
// methods only; every call first creates a unit square face, which is the
// working face when none is given.
#include <optional>
#include <vector>

#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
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
std::optional<Point3> origin_position(const StoreFrame& frame,
                                      const std::optional<VertexHandle>& origin) {
  if (!origin) return std::nullopt;
  return origin_point(frame, origin);
}

// The unit square is made in every call; the given face, when there is one,
// is the working face. Call it after every other stale check: nothing may be
// created before they pass.
FaceHandle working_face(const StoreFrame& frame, const std::optional<FaceHandle>& face) {
  if (face) frame.check(*face);
  const FaceHandle square = GridUtil::unit_square(frame.store());
  return face ? *face : square;
}

// `clip` (and `tolerance` below) are converted for their errors and have no effect.
PyObject* edges_by_parameters(PyObject*, std::optional<FaceHandle> face, const ParameterRange& u,
                              const ParameterRange& v, bool) {
  ClusterHandle cluster;
  {
    StoreFrame frame;
    const FaceHandle f = working_face(frame, face);
    cluster = GridUtil::edges_by_parameters(frame.store(), f, u.values, v.values);
  }
  return wrap_handle(cluster);
}

PyObject* edges_by_distances(PyObject*, std::optional<FaceHandle> face,
                             std::optional<VertexHandle> u_origin,
                             std::optional<VertexHandle> v_origin, const DistanceRange& u,
                             const DistanceRange& v, bool, double) {
  ClusterHandle cluster;
  {
    StoreFrame frame;
    const std::optional<Point3> ou = origin_position(frame, u_origin);
    const std::optional<Point3> ov = origin_position(frame, v_origin);
    const FaceHandle f = working_face(frame, face);
    cluster = GridUtil::edges_by_distances(frame.store(), f, ou, ov, u.values, v.values);
  }
  return wrap_handle(cluster);
}

PyObject* vertices_by_distances(PyObject*, std::optional<FaceHandle> face,
                                std::optional<VertexHandle> origin, const DistanceRange& u,
                                const DistanceRange& v, bool, double) {
  ClusterHandle cluster;
  {
    StoreFrame frame;
    const std::optional<Point3> o = origin_position(frame, origin);
    const FaceHandle f = working_face(frame, face);
    cluster = GridUtil::vertices_by_distances(frame.store(), f, o, u.values, v.values);
  }
  return wrap_handle(cluster);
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
