// Result builders shared by the class files: points as 3-tuples, plain lists of
// floats and bools. Each returns a new reference or throws PyErrSet.
#pragma once

#include <vector>

#include "base/vec3.h"
#include "binder/compat.h"

namespace quorvelid::py {

// (x, y, z) as a tuple of three floats.
PyObject* tuple_of_point(const Point3& p);
// ((min x, min y, min z), (max x, max y, max z)).
PyObject* tuple_of_box(const Point3& lo, const Point3& hi);
PyObject* list_of_floats(const std::vector<double>& values);
PyObject* list_of_bools(const std::vector<bool>& values);

}  // namespace quorvelid::py
