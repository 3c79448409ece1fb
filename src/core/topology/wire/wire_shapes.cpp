/*
 * Builds wires by computing points in a fixed order and creating one new vertex per point. Each
 * public generator clamps its side count, works out how many points it needs with checked 64-bit
 * arithmetic, and passes a per-index point function to build. build reserves the vertex, edge and
 * wire rows, creates the vertices in index order and joins them with by_vertices. The
 * reserve_points overloads are exported so that other generators can fail before creating their
 * first vertex.
 */
#include "topology/wire/wire_shapes.h"

#include <cmath>
#include <new>
#include <string>

#include "base/cancel.h"
#include "base/numeric.h"
#include "topology/wire/wire.h"

namespace quorvelid::Wire {

namespace {

// Constants exactly as the generators use them.
constexpr double kTwoPi = 6.283185307179586;
// star adds this to every angle, so its first point lies straight below the centre.
constexpr double kHalfPi = 1.5707963267948966;
// ellipse takes its angles in degrees and converts them with this factor.
constexpr double kDegToRad = 0.017453292519943295;
// A sweep at least this wide (degrees) counts as a full turn for a closed ellipse.
constexpr double kFullTurnDegrees = 359.9999999999;

// Creates one vertex per point i = 0 .. count-1 (point(i) computed one at a time,
// in order) and joins them. The handle list and the vertex and edge rows are
// reserved before the first vertex, so a count that cannot be held fails before
// anything is created.
template <class PointAt>
WireHandle build(TopologyStore& store, std::uint64_t count, bool close, PointAt&& point) {
  // Reserving here means a count that is too large throws before the first vertex exists, so the
  // store never holds a half-built wire.
  std::vector<VertexHandle> vertices = reserve_points(store, wire_rows(count));
  // Polled once per point inside the loop.
  CancelPoll poll;
  for (std::uint64_t i = 0; i < count; ++i) {
    poll.tick();
    // point is called once for each index, in increasing order, so a lambda may rely on that
    // order.
    const Point3 p = point(i);
    vertices.push_back(store.add_vertex(p.x, p.y, p.z));
  }
  return by_vertices(store, std::move(vertices), close);
}

// __builtin_add_overflow is the GCC/Clang builtin, which reports a wrapped sum; for example,
// UINT64_MAX + 1 throws OverflowError with kPointCountOverflow instead of returning 0.
std::uint64_t add_checked(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) throw OverflowError(kPointCountOverflow);
  return r;
}

// The same as add_checked for products: star's 2k and spiral's sides * turns go through here.
std::uint64_t mul_checked(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) throw OverflowError(kPointCountOverflow);
  return r;
}

// +1 for +0 and positives, -1 for -0 and negatives, NaN for NaN: unlike copysign it
// keeps a NaN input NaN even when the power it multiplies is 1 (exponent 0).
double sign_of(double v) {
  // This check comes before signbit because signbit of a NaN only reports its sign bit and would
  // turn the NaN into ±1.
  if (std::isnan(v)) return v;
  return std::signbit(v) ? -1.0 : 1.0;
}

}  // namespace

std::vector<VertexHandle> reserve_points(TopologyStore& store, const RowCounts& rows,
                                         std::uint64_t working_bytes) {
  // The store reserves its rows first, so a table that is too small fails there before the handle
  // list is allocated.
  store.reserve(rows, working_bytes);
  // Only the vertex row count sizes the handle list; the edge and wire rows are reserved in the
  // store alone.
  const std::uint64_t count = rows[static_cast<int>(TopologyKind::Vertex)];
  std::vector<VertexHandle> out;
  try {
    // A bad_alloc is rethrown as OutOfMemory carrying the count, which matches the message the
    // header documents.
    out.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    throw OutOfMemory("cannot allocate " + std::to_string(count) + " vertices");
  }
  return out;
}

std::vector<VertexHandle> reserve_points(TopologyStore& store, std::uint64_t count) {
  // Only vertex rows are reserved here, with no edges and no wire.
  return reserve_points(store, RowCounts{count, 0, 0, 0, 0, 0, 0, 0});
}

WireHandle rectangle(TopologyStore& store, Point3 corner, double width, double length) {
  // The points run counter-clockwise seen from +z when width and length are positive.
  const Point3 points[4] = {corner, corner + Point3{width, 0.0, 0.0},
                            corner + Point3{width, length, 0.0}, corner + Point3{0.0, length, 0.0}};
  return build(store, 4, true, [&](std::uint64_t i) { return points[i]; });
}

Point3 placed_corner(Point3 p, double width, double length, bool centred) {
  return centred ? p - Point3{width * 0.5, length * 0.5, 0.0} : p;
}

WireHandle rectangle(TopologyStore& store, Point3 p, double width, double length, bool centred) {
  return rectangle(store, placed_corner(p, width, length, centred), width, length);
}

WireHandle square(TopologyStore& store, Point3 p, double size, bool centred) {
  return rectangle(store, p, size, size, centred);
}

WireHandle circle(TopologyStore& store, Point3 centre, std::uint64_t sides, double radius) {
  // Fewer than 3 sides is raised to 3. With sides 4 and radius 1, t is 0, pi/2, pi and 3pi/2,
  // giving about (1,0), (0,1), (-1,0) and (0,-1).
  const std::uint64_t n = sides < 3 ? 3 : sides;
  const double nf = static_cast<double>(n);
  return build(store, n, true, [&](std::uint64_t i) {
    // The product comes before the division, which is the order of evaluation the header requires.
    const double t = (static_cast<double>(i) * kTwoPi) / nf;
    return Point3{centre.x + radius * std::cos(t), centre.y + radius * std::sin(t), centre.z};
  });
}

WireHandle ellipse(TopologyStore& store, Point3 centre, std::uint64_t sides, bool close,
                   double width, double length, double from_angle, double to_angle) {
  const std::uint64_t n = sides < 3 ? 3 : sides;
  const double a = width * 0.5;
  const double b = length * 0.5;
  const double f = from_angle * kDegToRad;
  // d is the sweep in radians; for example, 0 to 90 degrees gives d = pi/2, and with sides 3 the 4
  // samples fall at 0, pi/6, pi/3 and pi/2.
  const double d = to_angle * kDegToRad - f;
  // The threshold compares the sweep in degrees, before conversion; a NaN sweep
  // compares false and keeps the n + 1 samples.
  const bool full_turn = close && std::fabs(to_angle - from_angle) >= kFullTurnDegrees;
  // For a full turn, i runs to n - 1, so the last sample stops one step short of the first instead
  // of repeating it. Otherwise n + 1 samples reach to_angle itself.
  const std::uint64_t count = full_turn ? n : add_checked(n, 1);
  const double nf = static_cast<double>(n);
  return build(store, count, close, [&](std::uint64_t i) {
    const double t = (static_cast<double>(i) / nf) * d + f;
    return Point3{centre.x + a * std::cos(t), centre.y + b * std::sin(t), centre.z};
  });
}

WireHandle star(TopologyStore& store, Point3 centre, std::uint64_t rays, double radius_a,
                double radius_b) {
  const std::uint64_t k = rays < 3 ? 3 : rays;
  // With rays 5, m is 10 and step is pi/5, so radius_a and radius_b alternate every 36 degrees.
  const std::uint64_t m = mul_checked(k, 2);
  const double step = kTwoPi / static_cast<double>(m);
  return build(store, m, true, [&](std::uint64_t i) {
    const double t = static_cast<double>(i) * step + (-kHalfPi);
    // Even indices take radius_a, so the first point (i = 0, at -pi/2) sits on radius_a.
    const double r = i % 2 == 0 ? radius_a : radius_b;
    return Point3{centre.x + r * std::cos(t), centre.y + r * std::sin(t), centre.z};
  });
}

WireHandle squircle(TopologyStore& store, Point3 centre, std::uint64_t sides, double radius,
                    double exponent) {
  // With e = 2 / exponent, exponent 2 gives e = 1 and a circle. Exponent 4 gives e = 0.5: at cos =
  // 0.5 the x factor becomes about 0.707, which pushes the sides out toward a square.
  const std::uint64_t n = sides < 4 ? 4 : sides;
  const double e = 2.0 / exponent;
  const double nf = static_cast<double>(n);
  return build(store, n, true, [&](std::uint64_t i) {
    const double t = (static_cast<double>(i) * kTwoPi) / nf;
    const double c = std::cos(t);
    const double s = std::sin(t);
    return Point3{centre.x + radius * (sign_of(c) * std::pow(std::fabs(c), e)),
                  centre.y + radius * (sign_of(s) * std::pow(std::fabs(s), e)), centre.z};
  });
}

WireHandle squircle(TopologyStore& store, Point3 centre, std::uint64_t sides, double radius,
                    double exponent_a, double exponent_b) {
  // Only the mean of the two exponents reaches the single-exponent form; for example, (2, 6) gives
  // the same shape as 4.
  return squircle(store, centre, sides, radius, (exponent_a + exponent_b) * 0.5);
}

Point3 line_direction(std::span<const double> components) {
  const std::size_t n = components.size();
  // An empty list gives (1, 0, 0), and a single component {2} gives (2, 0, 0) before the line
  // normalizes it.
  return {n > 0 ? components[0] : 1.0, n > 1 ? components[1] : 0.0, n > 2 ? components[2] : 0.0};
}

WireHandle line(TopologyStore& store, Point3 origin, double length, Point3 direction) {
  // A zero direction normalizes to the zero vector, so both endpoints land at origin.
  const Point3 u = normalize_or_zero(direction);
  const Point3 points[2] = {
      origin, {origin.x + length * u.x, origin.y + length * u.y, origin.z + length * u.z}};
  return build(store, 2, false, [&](std::uint64_t i) { return points[i]; });
}

WireHandle spiral(TopologyStore& store, Point3 origin, std::uint64_t sides, std::uint64_t turns,
                  double radius_a, double radius_b, double height, bool clockwise) {
  // Both products are checked before the zero test, so a wrapping sides * turns throws
  // OverflowError rather than DomainError.
  const std::uint64_t segments = mul_checked(sides, turns);
  const std::uint64_t count = add_checked(segments, 1);
  // One point cannot make a wire; refuse before creating it.
  if (segments == 0) throw DomainError(kWireTooShort);
  const double sweep = static_cast<double>(turns) * kTwoPi;
  const double dr = radius_b - radius_a;
  const double nf = static_cast<double>(segments);
  // With sides 8 and turns 2 there are 16 segments and 17 points. t = i / 16 and theta = 4 pi t,
  // so the last point sits at radius_b and origin.z + height.
  return build(store, count, false, [&](std::uint64_t i) {
    const double t = static_cast<double>(i) / nf;
    // Clockwise only flips the sign of the angle; the radius and the height follow t in both
    // directions.
    const double theta = clockwise ? -(sweep * t) : sweep * t;
    const double r = dr * t + radius_a;
    return Point3{origin.x + r * std::cos(theta), origin.y + r * std::sin(theta),
                  origin.z + t * height};
  });
}

}  // namespace quorvelid::Wire
