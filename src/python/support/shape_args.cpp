/*
 * Converts the origin, direction and placement arguments of the shape generators. to_origin and
 * to_placement defer to the binder's converters. origin_point checks the handle against the store
 * before reading its coordinates. to_direction walks any sequence with for_each_item and turns
 * each item into a double, naming the argument when a conversion fails.
 */
#include "support/shape_args.h"

#include <algorithm>

#include "binder/convert.h"
#include "binder/sequence.h"
#include "support/entity.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::py {

std::optional<VertexHandle> to_origin(const Args& a, int i) {
  return ArgConv<OriginArg>::convert(a, i);
}

Point3 origin_point(const TopologyStore& store, const std::optional<VertexHandle>& origin) {
  if (!origin) return {0.0, 0.0, 0.0};
  // A stale handle is refused here, before Vertex::point reads from the store.
  store.check(*origin);
  return Vertex::point(store, *origin);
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
      // -1.0 is also a valid result, so only a set Python error means failure; an item -1 gives
      // -1.0 and passes.
      if (v == -1.0 && PyErr_Occurred()) fail_argument(a, i);
    }
    out.push_back(v);
  });
  return out;
}

std::string_view to_placement(const Args& a, int i) { return to_str(a, i); }

}  // namespace quorvelid::py
