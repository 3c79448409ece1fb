// Matrix: static methods that build and combine 4x4 matrices given and returned
// as plain Python lists of 4 rows of 4 floats. Nothing here touches the store.
#include <vector>

#include "binder/typed.h"
#include "classes/classes.h"
#include "geometry/matrix4.h"
#include "support/vector_args.h"

namespace quorvelid::py {

namespace {

PyObject* identity(PyObject*) { return list_of_matrix(MatrixUtil::identity()); }

// A matrix of three floats.
template <Matrix4 (*F)(double, double, double)>
PyObject* by_three(PyObject*, double x, double y, double z) {
  return list_of_matrix(F(x, y, z));
}

// Both arguments are converted before either shape is checked, so a conversion
// error of b comes before a shape error of a.
template <Matrix4 (*F)(const Matrix4&, const Matrix4&)>
PyObject* combine(PyObject*, std::vector<std::vector<double>> rows_a,
                  std::vector<std::vector<double>> rows_b) {
  const Matrix4 ma = MatrixUtil::from_rows(rows_a);
  const Matrix4 mb = MatrixUtil::from_rows(rows_b);
  return list_of_matrix(F(ma, mb));
}

PyObject* transpose(PyObject*, Matrix4 m) { return list_of_matrix(MatrixUtil::transpose(m)); }

}  // namespace

PyTypeObject* make_matrix_type() {
  ClassBuilder b("Matrix", "Python wrapper for Matrix utility class", sizeof(PyObject));
  b.static_method<identity>("Identity", {}, "Create an identity matrix");
  b.static_method<by_three<MatrixUtil::rotation>>(
      "ByRotation", {{"rx", "0.0", Conv::f64}, {"ry", "0.0", Conv::f64}, {"rz", "0.0", Conv::f64}},
      "Create a rotation matrix from Euler angles (degrees)");
  b.static_method<by_three<MatrixUtil::scaling>>(
      "ByScaling", {{"sx", "1.0", Conv::f64}, {"sy", "1.0", Conv::f64}, {"sz", "1.0", Conv::f64}},
      "Create a scaling matrix");
  b.static_method<by_three<MatrixUtil::translation>>(
      "ByTranslation",
      {{"tx", "0.0", Conv::f64}, {"ty", "0.0", Conv::f64}, {"tz", "0.0", Conv::f64}},
      "Create a translation matrix");
  b.static_method<combine<MatrixUtil::add>>("Add", {{"a", nullptr}, {"b", nullptr}},
                                            "Add two matrices");
  b.static_method<combine<MatrixUtil::subtract>>("Subtract", {{"a", nullptr}, {"b", nullptr}},
                                                 "Subtract two matrices");
  b.static_method<combine<MatrixUtil::multiply>>("Multiply", {{"a", nullptr}, {"b", nullptr}},
                                                 "Multiply two matrices");
  b.static_method<transpose>("Transpose", {{"m", nullptr}}, "Transpose a matrix");
  return b.build();
}

}  // namespace quorvelid::py
