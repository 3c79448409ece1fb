/*
 * Reads point and direction arguments element by element, filling the components a short sequence
 * leaves out from a pad.
 */
#include "support/geometry_args.h"

#include "binder/convert.h"
#include "binder/errors.h"
#include "binder/sequence.h"
#include "support/entity.h"

namespace quorvelid::py {

Point3 to_point3_padded(const Args& a, int i, Point3 pad) {
  double c[3] = {pad.x, pad.y, pad.z};
  std::size_t n = 0;
  for_each_item(a, i, [&](PyObject* obj, Py_ssize_t) {
    const double v = PyFloat_CheckExact(obj) ? PyFloat_AS_DOUBLE(obj) : PyFloat_AsDouble(obj);
    // PyFloat_AsDouble signals failure as -1.0 with an error set, so a plain -1.0 element is kept.
    if (v == -1.0 && PyErr_Occurred()) fail_argument(a, i);
    // Elements past the third are converted but not used.
    if (n < 3) c[n] = v;
    ++n;
  });
  return {c[0], c[1], c[2]};
}

Point3 to_projection_direction(const Args& a, int i) {
  if (a.value(i) == Py_None) return {0.0, 0.0, 0.0};
  return to_direction_z1(a, i);
}

}  // namespace quorvelid::py
