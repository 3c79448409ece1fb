// Converters and result builders of the Vector and Matrix classes, whose vectors
// and matrices are plain Python lists: a vector is any sequence of numbers (not
// a str), a matrix any sequence of such sequences. Conversion errors name the
// argument; a matrix's shape is checked apart (MatrixUtil::from_rows), after
// every argument has been converted.
#pragma once

#include <vector>

#include "base/vec3.h"
#include "binder/compat.h"
#include "binder/typed.h"
#include "geometry/matrix4.h"

namespace quorvelid::py {

// Every item as a float, however many (None and other non-sequences are
// refused as no 'Sequence', a str as "Can't extract `str` to `Vec`").
std::vector<double> to_components(const Args& a, int i);

// A sequence of vectors (the rows of a matrix, or a list of vectors), each
// converted as by to_components; errors at either level name the argument.
std::vector<std::vector<double>> to_component_lists(const Args& a, int i);

// A matrix argument converted and then shape-checked: ValueError "Matrix must
// have 4 rows" or "Each row must have 4 columns".
Matrix4 to_matrix4(const Args& a, int i);

// Typed arguments: a vector, a list of vectors, a 4x4 matrix.
template <>
struct ArgConv<std::vector<double>> {
  static constexpr Conv conv = Conv::object;
  static std::vector<double> convert(const Args& a, int i) { return to_components(a, i); }
};
template <>
struct ArgConv<std::vector<std::vector<double>>> {
  static constexpr Conv conv = Conv::object;
  static std::vector<std::vector<double>> convert(const Args& a, int i) {
    return to_component_lists(a, i);
  }
};
template <>
struct ArgConv<Matrix4> {
  static constexpr Conv conv = Conv::object;
  static Matrix4 convert(const Args& a, int i) { return to_matrix4(a, i); }
};

// [x, y, z] as a new list of floats.
PyObject* list_of_point(const Point3& p);

// A new list of 4 new lists of 4 floats, row by row.
PyObject* list_of_matrix(const Matrix4& m);

}  // namespace quorvelid::py
