/*
 * Fits a plane to a ring, places rings against planes, cuts them, reverses polygons and bounds
 * them in boxes for the Boolean kernel. Every side test goes through signed_distance and the
 * tol::kPlaneEpsilon band, so classify, side_of and split_ring agree on which points lie on a
 * plane. split_ring uses crossing, and classify_piece refines classify.
 */
#include "boolean/polygon.h"

#include <cmath>

#include "base/tolerances.h"

namespace quorvelid::Boolean {

std::optional<Plane> ring_plane(std::span<const Point3> ring) {
  if (ring.size() < 3) return std::nullopt;
  Point3 n{0.0, 0.0, 0.0};
  Point3 centre{0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point3 a = ring[i];
    const Point3 b = ring[i + 1 == ring.size() ? 0 : i + 1];
    // The Newell sums over every edge: for a planar ring the vector's length is twice its area, so
    // the 1e-12 bound refuses areas below 5e-13.
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
    centre = centre + a;
  }
  const double len = length(n);
  // Also refuses NaN and infinite lengths.
  if (!(len > 1e-12) || !std::isfinite(len)) return std::nullopt;
  const Point3 unit = n * (1.0 / len);
  centre = centre * (1.0 / static_cast<double>(ring.size()));
  return Plane{unit, dot(unit, centre)};
}

double signed_volume_term(const std::vector<Point3>& ring) {
  double v = 0.0;
  // Each term is six times the tetrahedron from the origin over the fan triangle (ring[0],
  // ring[i], ring[i+1]); a ring of fewer than 3 points adds nothing.
  for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
    v += dot(ring[0], cross(ring[i], ring[i + 1]));
  }
  return v / 6.0;
}

Side classify(const Plane& plane, const std::vector<Point3>& ring) {
  bool front = false;
  bool back = false;
  for (const Point3& p : ring) {
    const double d = signed_distance(plane, p);
    if (d > tol::kPlaneEpsilon) {
      front = true;
    } else if (d < -tol::kPlaneEpsilon) {
      back = true;
    }
  }
  // Points inside the epsilon band count on neither side, so an empty ring, or one lying wholly in
  // the band, is Coplanar.
  if (front && back) return Side::Spanning;
  if (front) return Side::Front;
  if (back) return Side::Back;
  return Side::Coplanar;
}

bool near_parallel(Point3 a, Point3 b) {
  const Point3 c = cross(a, b);
  // For unit vectors the squared length of the cross product is the squared sine of their angle,
  // so no square root is taken.
  return dot(c, c) <= tol::kNearParallelSine * tol::kNearParallelSine;
}

Side classify_piece(const Plane& plane, Point3 normal, const std::vector<Point3>& ring) {
  const Side side = classify(plane, ring);
  if (side != Side::Spanning) return side;
  if (!near_parallel(plane.normal, normal)) return side;
  for (const Point3& p : ring) {
    // Written negated so that a NaN distance also keeps the Spanning answer.
    if (!(std::fabs(signed_distance(plane, p)) <= tol::kNearPlane)) return side;
  }
  return Side::Coplanar;
}

Point3 crossing(const Plane& plane, Point3 f, Point3 b) {
  const double df = signed_distance(plane, f);
  const double db = signed_distance(plane, b);
  // With df = 2 and db = -1, t = 2/3: the point two thirds of the way from f to b. The signs
  // differ, so the divisor is never zero.
  const double t = df / (df - db);
  return f + (b - f) * t;
}

void split_ring(const Plane& plane, const std::vector<Point3>& ring, std::vector<Point3>& front,
                std::vector<Point3>& back) {
  front.clear();
  back.clear();
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point3 a = ring[i];
    const Point3 b = ring[i + 1 == n ? 0 : i + 1];
    const int sa = side_of(signed_distance(plane, a));
    const int sb = side_of(signed_distance(plane, b));
    if (sa >= 0) front.push_back(a);
    if (sa <= 0) back.push_back(a);
    // A point on the plane (side 0) goes to both parts and adds no crossing.
    if (sa * sb < 0) {
      const Point3 c = sa > 0 ? crossing(plane, a, b) : crossing(plane, b, a);
      front.push_back(c);
      back.push_back(c);
    }
  }
  // A ring that touches the plane at one vertex from behind leaves a front part of that one point,
  // which is cleared here.
  if (front.size() < 3) front.clear();
  if (back.size() < 3) back.clear();
}

Polygon flipped(const Polygon& polygon) {
  Polygon out;
  out.points.assign(polygon.points.rbegin(), polygon.points.rend());
  // Negating both the normal and the offset keeps the same set of points.
  out.plane = Plane{polygon.plane.normal * -1.0, -polygon.plane.offset};
  return out;
}

namespace {

// std::fmin and std::fmax as the C library answers them (a NaN is ignored; of
// two equal values, zeros of either sign included, the first), written out so
// that the compiler inlines them: the boxes of every ring are taken several
// times per operation.
double min_of(double a, double b) { return b < a ? b : (a == a ? a : b); }
double max_of(double a, double b) { return b > a ? b : (a == a ? a : b); }

}  // namespace

Box ring_box(const std::vector<Point3>& ring) {
  Box b{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  if (ring.empty()) return b;
  // Seeded from the first point; min_of and max_of replace a NaN seed with the next coordinate.
  b = {ring[0].x, ring[0].y, ring[0].z, ring[0].x, ring[0].y, ring[0].z};
  for (const Point3& p : ring) {
    b[0] = min_of(b[0], p.x);
    b[1] = min_of(b[1], p.y);
    b[2] = min_of(b[2], p.z);
    b[3] = max_of(b[3], p.x);
    b[4] = max_of(b[4], p.y);
    b[5] = max_of(b[5], p.z);
  }
  return b;
}

bool boxes_meet(const Box& a, const Box& b) {
  // The intervals are closed, so boxes that only touch on a face, edge or corner meet.
  return a[0] <= b[3] && b[0] <= a[3] && a[1] <= b[4] && b[1] <= a[4] && a[2] <= b[5] &&
         b[2] <= a[5];
}

}  // namespace quorvelid::Boolean
