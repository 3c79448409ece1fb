#include "support/shape_args.h"

#include <algorithm>

#include "binder/convert.h"
#include "binder/sequence.h"
#include "support/entity.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::py {

std::optional<VertexHandle> to_origin(const Args& a, int i) {
  if (a.value(i) == Py_None) return std::nullopt;
  return to_handle<TopologyKind::Vertex>(a, i);
}

Point3 origin_point(const StoreFrame& frame, const std::optional<VertexHandle>& origin) {
  if (!origin) return {0.0, 0.0, 0.0};
  frame.check(*origin);
  return Vertex::point(frame.store(), *origin);
}

std::optional<std::vector<double>> to_direction(const Args& a, int i) {
  if (a.value(i) == Py_None) return std::nullopt;
  std::vector<double> out;
  for_each_item(a, i, [&](PyObject* item, Py_ssize_t size_hint) {
    // The length is only a hint (a custom sequence may report any size).
    if (out.empty() && size_hint > 0)
      out.reserve(static_cast<std::size_t>(std::min<Py_ssize_t>(size_hint, 16)));
    double v = 0.0;
    if (PyFloat_CheckExact(item)) {
      v = PyFloat_AS_DOUBLE(item);
    } else {
      v = PyFloat_AsDouble(item);
      if (v == -1.0 && PyErr_Occurred()) fail_argument(a, i);
    }
    out.push_back(v);
  });
  return out;
}

std::string_view to_placement(const Args& a, int i) { return to_str(a, i); }

bool to_shape_tail(const Args& a, int i) {
  (void)to_direction(a, i);
  const bool centred = to_placement(a, i + 1) == "center";
  (void)to_f64(a, i + 2);
  return centred;
}

ProfileArgs to_profile_args(const Args& a, bool has_c, bool has_flips) {
  ProfileArgs p{};
  p.origin = to_origin(a, 0);
  p.width = to_f64(a, 1);
  p.length = to_f64(a, 2);
  p.a = to_f64(a, 3);
  p.b = to_f64(a, 4);
  int next = 5;
  if (has_c) p.c = to_f64(a, next++);
  if (has_flips) {
    (void)to_bool(a, next++);
    (void)to_bool(a, next++);
  }
  (void)to_shape_tail(a, next);
  return p;
}

}  // namespace quorvelid::py
