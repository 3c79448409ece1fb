#include "geometry/vector.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/numeric.h"
#include "base/tolerances.h"

namespace quorvelid::Vector {

namespace {

double item(const Components& v, std::size_t i) noexcept { return i < v.size() ? v[i] : 0.0; }

// Item by item op(a_i, b_i) over the longer list.
template <class Op>
Components pairwise(const Components& a, const Components& b, Op op) {
  const std::size_t n = std::max(a.size(), b.size());
  Components out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = op(item(a, i), item(b, i));
  return out;
}

double squared(Point3 v) noexcept { return dot(v, v); }

// The sum of the squares of every item, from -0.0.
double sum_of_squares(const Components& v) noexcept {
  double q = -0.0;
  for (const double c : v) q += c * c;
  return q;
}

// v divided by its length, component by component (not times the reciprocal).
Point3 divided_by_length(Point3 v) noexcept {
  const double len = quorvelid::length(v);
  return {v.x / len, v.y / len, v.z / len};
}

// The unit-vector cosine of is_parallel and is_anti_parallel; nullopt for a
// vector of exactly zero squared length.
std::optional<double> unit_cosine(Point3 a, Point3 b) noexcept {
  if (squared(a) == 0.0 || squared(b) == 0.0) return std::nullopt;
  return dot(divided_by_length(a), divided_by_length(b));
}

Matrix4 with_rotation_block(const double r[3][3]) noexcept {
  Matrix4 m = MatrixUtil::identity();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
  }
  return m;
}

// The half turn about the unit axis k: 2 k kᵀ - I. It maps every vector
// perpendicular to k onto its opposite.
Matrix4 half_turn(Point3 k) noexcept {
  const double c[3] = {k.x, k.y, k.z};
  double r[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i][j] = 2.0 * c[i] * c[j] - (i == j ? 1.0 : 0.0);
  }
  return with_rotation_block(r);
}

// A unit axis perpendicular to the unit vector u: u × e normalised, e the
// coordinate axis least aligned with u. Its smallest |component| is at most
// 1/sqrt(3), so the cross product is at least sqrt(2/3) long.
Point3 perpendicular_axis(Point3 u) noexcept {
  const double ax = std::fabs(u.x);
  const double ay = std::fabs(u.y);
  const double az = std::fabs(u.z);
  Point3 e{0.0, 0.0, 1.0};
  if (ax <= ay && ax <= az) {
    e = {1.0, 0.0, 0.0};
  } else if (ay <= az) {
    e = {0.0, 1.0, 0.0};
  }
  return divided_by_length(cross(u, e));
}

constexpr std::array<const char*, kCompassCount> kCompassNames = {
    "Origin",         "Up",         "Down",           "North",     "Northeast",      "East",
    "Southeast",      "South",      "Southwest",      "West",      "Northwest",      "Up_North",
    "Up_Northeast",   "Up_East",    "Up_Southeast",   "Up_South",  "Up_Southwest",   "Up_West",
    "Up_Northwest",   "Down_North", "Down_Northeast", "Down_East", "Down_Southeast", "Down_South",
    "Down_Southwest", "Down_West",  "Down_Northwest"};

// The planar part of a compass name from the zeroed unit east and north
// components; "" when both are zero.
const char* planar_name(double e, double n) noexcept {
  if (e == 0.0 && n > 0.0) return "North";
  if (e == 0.0 && n < 0.0) return "South";
  if (n == 0.0 && e > 0.0) return "East";
  if (n == 0.0 && e < 0.0) return "West";
  if (e > 0.0 && n > 0.0) return "Northeast";
  if (e < 0.0 && n > 0.0) return "Northwest";
  if (e < 0.0 && n < 0.0) return "Southwest";
  if (e > 0.0 && n < 0.0) return "Southeast";
  return "";
}

}  // namespace

Point3 xyz(const Components& v) noexcept { return {item(v, 0), item(v, 1), item(v, 2)}; }

double round_u32(double v, std::uint32_t mantissa) noexcept {
  const auto m = static_cast<std::int32_t>(std::min<std::uint32_t>(mantissa, INT32_MAX));
  return round_to_mantissa(v, m);
}

Components add(const Components& a, const Components& b) {
  return pairwise(a, b, [](double x, double y) { return x + y; });
}

Components subtract(const Components& a, const Components& b) {
  return pairwise(a, b, [](double x, double y) { return x - y; });
}

Components sum(const std::vector<Components>& vectors) {
  std::size_t n = 0;
  for (const Components& v : vectors) n = std::max(n, v.size());
  Components out(n, -0.0);
  for (const Components& v : vectors) {
    for (std::size_t i = 0; i < n; ++i) out[i] += item(v, i);
  }
  return out;
}

Components average(const std::vector<Components>& vectors) {
  Components out = sum(vectors);
  const auto count = static_cast<double>(vectors.size());
  for (double& c : out) c /= count;
  return out;
}

Point3 multiply(Point3 v, double scalar) noexcept { return v * scalar; }

double quadrance(const Components& v, std::uint32_t mantissa) noexcept {
  return round_u32(sum_of_squares(v), mantissa);
}

double length(const Components& v, std::uint32_t mantissa) noexcept {
  return round_u32(std::sqrt(sum_of_squares(v)), mantissa);
}

double magnitude(Point3 v) noexcept { return quorvelid::length(v); }

Point3 normalize(Point3 v) noexcept { return normalize_or_zero(v); }

Point3 set_magnitude(Point3 v, double magnitude) noexcept {
  return normalize_or_zero(v) * magnitude;
}

Point3 reverse(Point3 v) noexcept { return {-v.x, -v.y, -v.z}; }

Point3 bisect(Point3 a, Point3 b) noexcept {
  // A NaN squared length is not zero: it flows through.
  if (squared(a) == 0.0 || squared(b) == 0.0) return {0.0, 0.0, 0.0};
  const Point3 s = divided_by_length(a) + divided_by_length(b);
  if (squared(s) == 0.0) return {0.0, 0.0, 0.0};
  return divided_by_length(s);
}

double angle(Point3 a, Point3 b) noexcept {
  const double la = quorvelid::length(a);
  const double lb = quorvelid::length(b);
  if (la < tol::kDegenerate || lb < tol::kDegenerate) return 0.0;
  double c = dot(a, b) / (lb * la);
  // Rounding can push the cosine of nearly equal vectors past 1; a NaN stays NaN.
  if (c < -1.0) c = -1.0;
  if (c > 1.0) c = 1.0;
  return std::acos(c) * kDegreesPerRadian;
}

double spread(const Components& a, const Components& b, std::uint32_t mantissa) noexcept {
  const double qa = sum_of_squares(a);
  const double qb = sum_of_squares(b);
  if (b.empty() || qa == 0.0 || qb == 0.0) return 0.0;
  // The squared lengths count every item, the dot product only the first three.
  const double d = dot(xyz(a), xyz(b));
  return round_u32(1.0 - d * d / (qa * qb), mantissa);
}

bool is_parallel(Point3 a, Point3 b, double tolerance) noexcept {
  const std::optional<double> c = unit_cosine(a, b);
  return c && *c > 1.0 - tolerance;
}

bool is_anti_parallel(Point3 a, Point3 b, double tolerance) noexcept {
  const std::optional<double> c = unit_cosine(a, b);
  return c && *c < tolerance - 1.0;
}

bool is_collinear(Point3 a, Point3 b, double tolerance) noexcept {
  return squared(cross(a, b)) < tolerance * tolerance;
}

bool is_same(const Components& a, const Components& b, double tolerance) noexcept {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!(std::fabs(item(a, i) - item(b, i)) <= tolerance)) return false;
  }
  return true;
}

Components coordinates(Point3 v, std::string_view output_type) {
  std::string lower(output_type);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "xy") return {v.x, v.y};
  if (lower == "xz") return {v.x, v.z};
  if (lower == "yz") return {v.y, v.z};
  return {v.x, v.y, v.z};
}

AzimuthAltitude azimuth_altitude(Point3 v, std::uint32_t mantissa) noexcept {
  const double t = quorvelid::length(v);
  if (t < tol::kDegenerate) return {0.0, 0.0};
  const double altitude = std::asin(v.z / t) * kDegreesPerRadian;
  double azimuth = 0.0;
  if (!(std::fabs(v.x) < tol::kDegenerate && std::fabs(v.y) < tol::kDegenerate)) {
    // x first: North (+y) is 0 and East (+x) is 90.
    azimuth = std::atan2(v.x, v.y) * kDegreesPerRadian;
    if (azimuth < 0.0) azimuth += 360.0;
  }
  return {round_u32(azimuth, mantissa), round_u32(altitude, mantissa)};
}

Point3 by_azimuth_altitude(double azimuth, double altitude) noexcept {
  const double a = azimuth * MatrixUtil::kRadiansPerDegree;
  const double e = altitude * MatrixUtil::kRadiansPerDegree;
  return {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
}

const std::array<const char*, kCompassCount>& compass_names() noexcept { return kCompassNames; }

std::optional<std::string> compass_direction(const Components& v, double tolerance) {
  if (v.size() != 3) return std::nullopt;
  const Point3 p{v[0], v[1], v[2]};
  // The tolerance applies twice: to the raw components here, to the unit ones below.
  if (std::fabs(p.x) <= tolerance && std::fabs(p.y) <= tolerance && std::fabs(p.z) <= tolerance) {
    return std::string("Origin");
  }
  const double len = quorvelid::length(p);
  const auto zeroed = [&](double c) {
    const double unit = c / len;
    return std::fabs(unit) <= tolerance ? 0.0 : unit;
  };
  const double e = zeroed(p.x);
  const double n = zeroed(p.y);
  const double u = zeroed(p.z);
  const std::string planar = planar_name(e, n);
  if (u > 0.0) return planar.empty() ? std::string("Up") : "Up_" + planar;
  if (u < 0.0) return planar.empty() ? std::string("Down") : "Down_" + planar;
  return planar;
}

Matrix4 transformation_matrix(Point3 a, Point3 b) noexcept {
  if (squared(a) == 0.0 || squared(b) == 0.0) return MatrixUtil::identity();
  const Point3 ua = divided_by_length(a);
  const Point3 ub = divided_by_length(b);
  const double c = dot(ua, ub);
  if (std::fabs(c - 1.0) < kAlignedCosine) return MatrixUtil::identity();
  if (std::fabs(c + 1.0) < kAlignedCosine) return half_turn(perpendicular_axis(ua));
  const Point3 k = cross(ua, ub);
  const double skew[3][3] = {{0.0, -k.z, k.y}, {k.z, 0.0, -k.x}, {-k.y, k.x, 0.0}};
  const double s = 1.0 / (1.0 + c);
  double r[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double kk =
          (skew[i][0] * skew[0][j] + skew[i][1] * skew[1][j]) + skew[i][2] * skew[2][j];
      r[i][j] = ((i == j ? 1.0 : 0.0) + skew[i][j]) + kk * s;
    }
  }
  return with_rotation_block(r);
}

}  // namespace quorvelid::Vector
