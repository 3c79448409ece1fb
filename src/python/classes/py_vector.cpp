// Vector: static methods over vectors that are plain Python lists of floats.
// Only ByVertices reads the store; every other method works on its arguments
// alone and neither creates the store nor takes its lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binder/ref.h"
#include "binder/typed.h"
#include "classes/classes.h"
#include "geometry/vector.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/geometry_args.h"
#include "support/kernel_call.h"
#include "support/results.h"
#include "support/vector_args.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::py {

namespace {

using Components = Vector::Components;

// ---- construction ----

PyObject* by_coordinates(PyObject*, double x, double y, double z) {
  // Each coordinate defaults to 0.0 in the registration, so ByCoordinates() with no arguments
  // returns [0.0, 0.0, 0.0] through the same list builder as every other Point3 result here.
  return list_of_point({x, y, z});
}

PyObject* by_vertices(PyObject*, VertexHandle start, VertexHandle end) {
  // This lambda is the one place in the file that reads the store. Both handles are passed to
  // in_store_frame as well as being captured by the lambda that calls Vertex::vector_between.
  return list_of_point(in_store_frame(
      [&](const TopologyStore& s) { return Vertex::vector_between(s, start, end); }, start, end));
}

// ---- arithmetic: the all-components reading ----

template <Components (*F)(const Components&, const Components&)>
PyObject* pairwise(PyObject*, Components u, Components v) {
  // Both arguments arrive as Components, the all-components reading, rather than Point3. Add and
  // Subtract are the two instantiations, and their result goes out through list_of_floats, not
  // list_of_point.
  return list_of_floats(F(u, v));
}

template <Components (*F)(const std::vector<Components>&)>
PyObject* over_list(PyObject*, std::vector<Components> vectors) {
  // F gets the whole converted list in one call, so Sum and Average see every vector at once. What
  // an empty list yields is decided by F.
  return list_of_floats(F(vectors));
}

// A measure of all components, rounded to an unsigned mantissa.
template <double (*F)(const Components&, std::uint32_t)>
PyObject* rounded_measure(PyObject*, Components v, MantissaU32 mantissa) {
  // Only the digits count of the converted mantissa is passed on. Length and Quadrance both
  // register the default "6", so a call without mantissa passes 6.
  return PyFloat_FromDouble(F(v, mantissa.digits));
}

// bracket is accepted for compatibility and type-checked; it has no effect.
PyObject* spread(PyObject*, Components u, Components v, MantissaU32 mantissa, bool) {
  // Unlike Angle, which reads Point3, Spread reads both vectors as Components and passes the
  // mantissa digits, which default to 6.
  return PyFloat_FromDouble(Vector::spread(u, v, mantissa.digits));
}

PyObject* is_same(PyObject*, Components u, Components v, double tolerance) {
  // IsSame reads Components, not Point3. Its tolerance defaults to kTolerance, the text "0.0001"
  // that the binder converts as f64, and PyBool_FromLong turns the kernel's bool into True or
  // False.
  return PyBool_FromLong(Vector::is_same(u, v, tolerance));
}

// ---- the x, y, z reading ----

template <Point3 (*F)(Point3)>
PyObject* unary(PyObject*, Point3 v) {
  // Shared by Normalize and Reverse: one Point3 in, one Point3 out as a three-element list.
  return list_of_point(F(v));
}

PyObject* multiply(PyObject*, Point3 v, double scalar) {
  // scalar has no default, so Multiply needs both arguments.
  return list_of_point(Vector::multiply(v, scalar));
}

PyObject* set_magnitude(PyObject*, Point3 v, double magnitude) {
  return list_of_point(Vector::set_magnitude(v, magnitude));
}

// Magnitude is the unrounded counterpart of Length: it uses the x, y, z reading and returns the
// raw double with no mantissa.
PyObject* magnitude(PyObject*, Point3 v) { return PyFloat_FromDouble(Vector::magnitude(v)); }

// These two overloads let binary choose its Python result from F's return type: a double becomes a
// float and a Point3 becomes a three-element list.
PyObject* result(double v) { return PyFloat_FromDouble(v); }
PyObject* result(const Point3& p) { return list_of_point(p); }

// Two vectors in the x, y, z reading, a float or a vector out.
template <class R, R (*F)(Point3, Point3)>
PyObject* binary(PyObject*, Point3 u, Point3 v) {
  // With R = double (Dot, Angle), overload resolution selects the float overload; with R = Point3
  // (Cross, Bisect), it selects the list overload, so one template serves both kinds.
  return result(F(u, v));
}

template <bool (*F)(Point3, Point3, double)>
PyObject* binary_test(PyObject*, Point3 u, Point3 v, double tolerance) {
  // Used by IsParallel, IsAntiParallel and IsCollinear, which share the (u, v, tolerance)
  // signature this template requires.
  return PyBool_FromLong(F(u, v, tolerance));
}

PyObject* coordinates(PyObject*, Point3 v, std::string_view output_type) {
  // output_type defaults to the text "xyz" and is handed to the kernel unchanged. The list's
  // length follows whatever vector the kernel builds.
  return list_of_floats(Vector::coordinates(v, output_type));
}

// Dot and Cross come straight from the kernel's 3-vector operations.
double dot_of(Point3 u, Point3 v) { return dot(u, v); }
// dot_of and cross_of give binary a function with exactly the R(Point3, Point3) type that its
// non-type template parameter takes.
Point3 cross_of(Point3 u, Point3 v) { return cross(u, v); }

// ---- directions ----

// Each constant is registered under its own name and docstring, so each name
// has its own instantiation (XAxis and East return the same list).
enum class Constant { XAxis, East, YAxis, North, ZAxis, Up, West, South, Down, NE, NW, SE, SW };

// Aliases fall through to one return, so XAxis and East both give [1, 0, 0]. NE gives [1, 1, 0],
// whose length is about 1.414 rather than 1.
constexpr Point3 constant_value(Constant c) {
  switch (c) {
    case Constant::XAxis:
    case Constant::East:
      return {1.0, 0.0, 0.0};
    case Constant::YAxis:
    case Constant::North:
      return {0.0, 1.0, 0.0};
    case Constant::ZAxis:
    case Constant::Up:
      return {0.0, 0.0, 1.0};
    case Constant::West:
      return {-1.0, 0.0, 0.0};
    case Constant::South:
      return {0.0, -1.0, 0.0};
    case Constant::Down:
      return {0.0, 0.0, -1.0};
    // The diagonals are not normalised.
    case Constant::NE:
      return {1.0, 1.0, 0.0};
    case Constant::NW:
      return {-1.0, 1.0, 0.0};
    case Constant::SE:
      return {1.0, -1.0, 0.0};
    case Constant::SW:
      return {-1.0, -1.0, 0.0};
  }
  // Every named enumerator returns inside the switch. This line only supplies a value-initialised
  // Point3 for a Constant outside them, so control never runs off the end of a non-void function.
  return {};
}

template <Constant C>
PyObject* constant(PyObject*) {
  // The Python argument is ignored. Each instantiation returns the value fixed by its own C.
  return list_of_point(constant_value(C));
}

PyObject* azimuth_altitude(PyObject*, Point3 v, MantissaU32 mantissa) {
  const Vector::AzimuthAltitude angles = Vector::azimuth_altitude(v, mantissa.digits);
  // Both floats are created before a single null check, so a failure in either raises from one
  // place. A null from PyFloat_FromDouble means Python already holds the error that PyErrSet
  // carries out.
  Ref azimuth = Ref::steal(PyFloat_FromDouble(angles.azimuth));
  Ref altitude = Ref::steal(PyFloat_FromDouble(angles.altitude));
  if (!azimuth || !altitude) throw PyErrSet{};
  Ref dict = Ref::steal(PyDict_New());
  if (!dict) throw PyErrSet{};
  // Insertion order makes the dict's keys come out as azimuth, then altitude. PyDict_SetItemString
  // adds its own reference to each value rather than taking the one the Ref holds.
  if (PyDict_SetItemString(dict.get(), "azimuth", azimuth.get()) < 0) throw PyErrSet{};
  if (PyDict_SetItemString(dict.get(), "altitude", altitude.get()) < 0) throw PyErrSet{};
  // release hands the dict's reference to the caller.
  return dict.release();
}

PyObject* compass_angle(PyObject*, Point3 v, MantissaU32 mantissa) {
  // Both angles are computed and only the azimuth is kept, so CompassAngle matches the azimuth
  // that AzimuthAltitude gives for the same vector and mantissa (default 6).
  return PyFloat_FromDouble(Vector::azimuth_altitude(v, mantissa.digits).azimuth);
}

PyObject* by_azimuth_altitude(PyObject*, double azimuth, double altitude) {
  // Neither angle has a default, so ByAzimuthAltitude needs both arguments.
  return list_of_point(Vector::by_azimuth_altitude(azimuth, altitude));
}

PyObject* compass_directions(PyObject*) {
  const auto& names = Vector::compass_names();
  // The list is created with one empty slot per name. The loop bound is that same size, so every
  // slot is filled before the list is released.
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(names.size())));
  if (!list) throw PyErrSet{};
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Each name goes to PyUnicode_FromString, so it must be a NUL-terminated UTF-8 C string. If
    // one conversion fails, the exception leaves later slots empty, which list deallocation
    // tolerates.
    PyObject* s = PyUnicode_FromString(names[k]);
    if (s == nullptr) throw PyErrSet{};
    // PyList_SET_ITEM takes over the string's reference without bounds or error checks, so s must
    // not be released here and k must stay below the list size.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(k), s);
  }
  return list.release();
}

PyObject* compass_direction(PyObject*, Components v, double tolerance) {
  const std::optional<std::string> name = Vector::compass_direction(v, tolerance);
  // When no name matches, the result is None, not an empty string. The vector is read as
  // Components, unlike the Point3 direction methods around it.
  if (!name) Py_RETURN_NONE;
  // The size comes from the std::string, so the text is copied by length rather than up to the
  // first NUL.
  return PyUnicode_FromStringAndSize(name->data(), static_cast<Py_ssize_t>(name->size()));
}

PyObject* transformation_matrix(PyObject*, Point3 u, Point3 v) {
  // Both vectors are required; list_of_matrix turns the kernel's matrix into the Python result.
  return list_of_matrix(Vector::transformation_matrix(u, v));
}

// ---- registration ----

constexpr const char* kTolerance = "0.0001";

// Defaults are Python literal text, such as "0.0" for each coordinate. Entries given as nullptr
// name no default text.
void add_arithmetic(ClassBuilder& b) {
  b.static_method<by_coordinates>(
      "ByCoordinates", {{"x", "0.0", Conv::f64}, {"y", "0.0", Conv::f64}, {"z", "0.0", Conv::f64}},
      "Create a vector from coordinates");
  // Registered as a static method, so start and end are two vertex arguments and neither is self.
  b.static_method<by_vertices>("ByVertices", {{"start", nullptr}, {"end", nullptr}},
                               "Create a vector from two vertices (end - start)");
  b.static_method<pairwise<Vector::add>>("Add", {{"vectorA", nullptr}, {"vectorB", nullptr}},
                                         "Component-wise sum of two vectors.");
  b.static_method<pairwise<Vector::subtract>>("Subtract",
                                              {{"vectorA", nullptr}, {"vectorB", nullptr}},
                                              "Component-wise difference (vectorA - vectorB).");
  b.static_method<multiply>("Multiply", {{"vec", nullptr}, {"scalar", nullptr}},
                            "Multiply a vector by a scalar");
  b.static_method<over_list<Vector::sum>>("Sum", {{"vectors", nullptr}},
                                          "Component-wise sum of a list of vectors.");
  b.static_method<over_list<Vector::average>>("Average", {{"vectors", nullptr}},
                                              "Component-wise average of a list of vectors.");
  // Dot and Cross go through binary with their result types named explicitly, giving a float for
  // Dot and a list for Cross.
  b.static_method<binary<double, dot_of>>("Dot", {{"vec_a", nullptr}, {"vec_b", nullptr}},
                                          "Dot product of two vectors");
  b.static_method<binary<Point3, cross_of>>("Cross", {{"vec_a", nullptr}, {"vec_b", nullptr}},
                                            "Cross product of two vectors");
}

// Length and Quadrance read Components and take a mantissa (default 6). Magnitude reads Point3 and
// returns an unrounded value, so the two length methods differ in both how they read input and how
// they round.
void add_measures(ClassBuilder& b) {
  b.static_method<rounded_measure<Vector::length>>(
      "Length", {{"vector", nullptr}, {"mantissa", "6", Conv::mantissa}},
      "The magnitude (length) of a vector, rounded to `mantissa` decimals.");
  b.static_method<magnitude>("Magnitude", {{"vec", nullptr}}, "Get the magnitude of a vector");
  b.static_method<rounded_measure<Vector::quadrance>>(
      "Quadrance", {{"vector", nullptr}, {"mantissa", "6", Conv::mantissa}},
      "The quadrance (squared length) of a vector, rounded to `mantissa` decimals.");
  b.static_method<unary<Vector::normalize>>("Normalize", {{"vec", nullptr}}, "Normalize a vector");
  b.static_method<set_magnitude>("SetMagnitude", {{"vec", nullptr}, {"magnitude", nullptr}},
                                 "Set the magnitude of a vector");
  b.static_method<unary<Vector::reverse>>("Reverse", {{"vec", nullptr}}, "Reverse a vector");
  // Bisect and Angle reuse binary, with Point3 and double as their result types.
  b.static_method<binary<Point3, Vector::bisect>>("Bisect",
                                                  {{"vectorA", nullptr}, {"vectorB", nullptr}},
                                                  "The normalized bisector of two vectors.");
  b.static_method<binary<double, Vector::angle>>("Angle", {{"vec_a", nullptr}, {"vec_b", nullptr}},
                                                 "Calculate angle between two vectors in degrees");
  // bracket's default is the text "False", converted with Conv::boolean like any other flag.
  b.static_method<spread>(
      "Spread",
      {{"vectorA", nullptr},
       {"vectorB", nullptr},
       {"mantissa", "6", Conv::mantissa},
       {"bracket", "False", Conv::boolean}},
      "The spread (sin^2 of the angle) between two vectors, rounded to `mantissa`.");
}

// Four tests share kTolerance as their default, so changing that one constant shifts the default
// of IsParallel, IsAntiParallel, IsCollinear and IsSame together.
void add_tests(ClassBuilder& b) {
  b.static_method<binary_test<Vector::is_parallel>>(
      "IsParallel",
      {{"vectorA", nullptr}, {"vectorB", nullptr}, {"tolerance", kTolerance, Conv::f64}},
      "True if the two vectors point in the same direction (within tolerance).");
  b.static_method<binary_test<Vector::is_anti_parallel>>(
      "IsAntiParallel",
      {{"vectorA", nullptr}, {"vectorB", nullptr}, {"tolerance", kTolerance, Conv::f64}},
      "True if the two vectors point in opposite directions (within tolerance).");
  b.static_method<binary_test<Vector::is_collinear>>(
      "IsCollinear", {{"vec_a", nullptr}, {"vec_b", nullptr}, {"tolerance", kTolerance, Conv::f64}},
      "Check if two vectors are collinear");
  b.static_method<is_same>(
      "IsSame", {{"vectorA", nullptr}, {"vectorB", nullptr}, {"tolerance", kTolerance, Conv::f64}},
      "True if the two vectors are component-wise equal within tolerance.");
  // "\"xyz\"" is the Python string literal xyz. The quotes make the default text rather than a
  // name.
  b.static_method<coordinates>("Coordinates",
                               {{"vec", nullptr}, {"output_type", "\"xyz\"", Conv::str}},
                               "Get coordinates in various formats");
}

// The thirteen constant methods take no arguments. The Python names NorthEast, NorthWest,
// SouthEast and SouthWest map to the shorter enumerators NE, NW, SE and SW.
void add_directions(ClassBuilder& b) {
  b.static_method<constant<Constant::XAxis>>("XAxis", {}, "The unit X axis [1, 0, 0].");
  b.static_method<constant<Constant::East>>("East", {}, "Get the East vector");
  b.static_method<constant<Constant::YAxis>>("YAxis", {}, "The unit Y axis [0, 1, 0].");
  b.static_method<constant<Constant::North>>("North", {}, "Get the North vector");
  b.static_method<constant<Constant::ZAxis>>("ZAxis", {}, "The unit Z axis [0, 0, 1].");
  b.static_method<constant<Constant::Up>>("Up", {}, "Get the Up vector");
  b.static_method<constant<Constant::West>>("West", {}, "Get the West vector");
  b.static_method<constant<Constant::South>>("South", {}, "Get the South vector");
  b.static_method<constant<Constant::Down>>("Down", {}, "Get the Down vector");
  b.static_method<constant<Constant::NE>>("NorthEast", {}, "The northeast direction [1, 1, 0].");
  b.static_method<constant<Constant::NW>>("NorthWest", {}, "The northwest direction [-1, 1, 0].");
  b.static_method<constant<Constant::SE>>("SouthEast", {}, "The southeast direction [1, -1, 0].");
  b.static_method<constant<Constant::SW>>("SouthWest", {}, "The southwest direction [-1, -1, 0].");
  b.static_method<azimuth_altitude>("AzimuthAltitude",
                                    {{"vec", nullptr}, {"mantissa", "6", Conv::mantissa}},
                                    "Get azimuth and altitude of a vector");
  b.static_method<compass_angle>("CompassAngle",
                                 {{"vec", nullptr}, {"mantissa", "6", Conv::mantissa}},
                                 "Get the compass angle (from North, clockwise)");
  b.static_method<by_azimuth_altitude>("ByAzimuthAltitude",
                                       {{"azimuth", nullptr}, {"altitude", nullptr}},
                                       "Create a vector from azimuth and altitude");
  b.static_method<compass_directions>("CompassDirections", {},
                                      "The list of all compass direction names.");
  // The tolerance default is the same kTolerance text the tests use.
  b.static_method<compass_direction>(
      "CompassDirection", {{"vector", nullptr}, {"tolerance", kTolerance, Conv::f64}},
      "The compass direction name of a vector (e.g. \"Northeast\", \"Up_East\").");
  b.static_method<transformation_matrix>(
      "TransformationMatrix", {{"vectorA", nullptr}, {"vectorB", nullptr}},
      "The 4x4 transformation matrix that aligns vectorA with vectorB\n"
      "(Rodrigues' rotation; opposite vectors give a half turn).");
}

}  // namespace

// The type is built with instance size sizeof(PyObject), so Vector objects carry no data of their
// own. The four add_ calls run in sequence on one builder before build.
PyTypeObject* make_vector_type() {
  ClassBuilder b("Vector", nullptr, sizeof(PyObject));
  add_arithmetic(b);
  add_measures(b);
  add_tests(b);
  add_directions(b);
  return b.build();
}

}  // namespace quorvelid::py
