#include "topology/shell/solid_ray_cast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/cancel.h"
#include "base/tolerances.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"

namespace quorvelid {

namespace {

// The boundary slack is this fraction of the face's extent plus one unit, a
// floor for small faces near the origin: far above the rounding of a hit
// point, far below any feature a model means. Below tol::kNormalExtent the
// unit shrinks with the face (a unit floor would cover a face 1e-8 across
// and leave every ray dirty); the rounding terms below still bound it.
constexpr double kRelativeSlack = 1e-9;
// Far from the origin a hit point's coordinates are rounded to their own ulp,
// which can pass the relative slack (about 1.5e-8 at 1e8): the slack is at
// least this many ulps of the face's largest coordinate. Below about 1e5 the
// relative slack is the larger, so ordinary models keep their rays.
constexpr double kRoundingUlps = 64.0;
// A ray that meets a plane at a glancing angle places its hit poorly: the
// rounding of n . (c - p) and of d = n . r, a few ulps of the magnitudes
// involved, is divided by |d|. Near an edge by that much the hit may fall on
// either side, so the slack grows by this many ulps of those magnitudes over
// |d|; met at a fair angle a unit face gains some 1e-14, far below its slack.
constexpr double kGlancingUlps = 16.0;

// A face whose vertices stray from its plane by w (a sliver far from the
// origin, whose normal the rounding of its corners tilts, or a face bent by a
// cut) meets the ray up to w / |d| along it from where its plane puts the hit:
// a ray that close to an edge may pass between the face and its neighbour on
// their planes though it crosses the surface, so it is dirty there.
double warp_of(const std::vector<std::vector<Point3>>& rings, Point3 n, Point3 c) {
  double w = 0.0;
  for (const std::vector<Point3>& ring : rings) {
    for (const Point3& q : ring) w = std::fmax(w, std::fabs(dot(n, q - c)));
  }
  return w;
}

// +X first; the others are skewed off every axis and every coordinate plane
// and share no simple ratio, so a second ray rarely meets an edge again.
constexpr std::array<Point3, 7> kDirections{{
    {1.0, 0.0, 0.0},
    {1.0, 0.2718281828459045, 0.1414213562373095},
    {-0.5772156649015329, 1.0, 0.3183098861837907},
    {0.3010299956639812, -0.4342944819032518, 1.0},
    {-1.0, -0.3819660112501051, 0.2360679774997897},
    {0.1234567890123457, 0.7071067811865476, -1.0},
    {0.6931471805599453, -1.0, -0.5403023058681398},
}};

double distance_to_segment(Point3 p, Point3 a, Point3 b) {
  const Point3 ab = b - a;
  const double len2 = dot(ab, ab);
  double s = len2 > 0.0 ? dot(p - a, ab) / len2 : 0.0;
  s = std::clamp(s, 0.0, 1.0);
  const Point3 q = a + ab * s;
  const Point3 d = p - q;
  return std::sqrt(dot(d, d));
}

double max_abs(Point3 p) {
  return std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z)));
}

bool near_boundary(Point3 p, const std::vector<std::vector<Point3>>& rings, double slack) {
  for (const std::vector<Point3>& ring : rings) {
    const std::size_t m = ring.size();
    for (std::size_t i = 0; i < m; ++i) {
      const Point3& a = ring[i];
      const Point3& b = ring[i + 1 == m ? 0 : i + 1];
      // NaN distances are not near: such faces never contain a hit either.
      if (distance_to_segment(p, a, b) <= slack) return true;
    }
  }
  return false;
}

// The face's test of a point in its plane (Face::contains_point) without its
// absolute distance test, which a hit far from the origin fails by the
// rounding of its own coordinates: the hit lies in the plane by construction.
// The same projection onto the face's basis about its centre, and the same
// crossing parity over all rings, so wherever the face's test accepts the
// plane and no ring revisits a vertex the answer is the same bit for bit. The
// rings are the face's walks: a side walked out and back crosses the ray
// twice or not at all.
bool face_holds(const std::vector<std::vector<Point3>>& rings, Point3 c, Point3 n, Point3 p) {
  const Face::PlaneBasis basis = Face::plane_basis(n);
  const double px = dot(p - c, basis.u);
  const double py = dot(p - c, basis.v);
  bool inside = false;
  for (const std::vector<Point3>& q : rings) {
    const std::size_t m = q.size();
    for (std::size_t i = 0; i < m; ++i) {
      const Point3 a = q[i] - c;
      const Point3 b = q[i + 1 == m ? 0 : i + 1] - c;
      const double xa = dot(a, basis.u);
      const double ya = dot(a, basis.v);
      const double xb = dot(b, basis.u);
      const double yb = dot(b, basis.v);
      if ((py < ya) != (py < yb) && px < (py - ya) * (xb - xa) / (yb - ya) + xa) inside = !inside;
    }
  }
  return inside;
}

bool outside_box(Point3 p, Point3 lo, Point3 hi, double slack) {
  return p.x < lo.x - slack || p.x > hi.x + slack || p.y < lo.y - slack || p.y > hi.y + slack ||
         p.z < lo.z - slack || p.z > hi.z + slack;
}

}  // namespace

SolidRayCast::SolidRayCast(const TopologyStore& store, const std::vector<FaceHandle>& faces) {
  faces_.reserve(faces.size());
  bool first_point = true;
  CancelPoll poll(256);
  for (const FaceHandle& f : faces) {
    poll.tick();
    const std::optional<Point3> n = Face::normal(store, f);
    FaceGeometry g;
    // The walks, not the rings of distinct vertices: a ring that revisits a
    // vertex (a spike or a bridge walked both ways) folds when the second
    // visit is dropped, and its closing side then cuts across the face.
    for (Face::Walk& w : Face::walks(store, f)) g.rings.push_back(std::move(w.points));
    bool first = true;
    for (const std::vector<Point3>& ring : g.rings) {
      for (const Point3& q : ring) {
        g.lower = first ? q
                        : Point3{std::fmin(g.lower.x, q.x), std::fmin(g.lower.y, q.y),
                                 std::fmin(g.lower.z, q.z)};
        g.upper = first ? q
                        : Point3{std::fmax(g.upper.x, q.x), std::fmax(g.upper.y, q.y),
                                 std::fmax(g.upper.z, q.z)};
        first = false;
      }
    }
    if (!first) {
      lower_ = first_point ? g.lower
                           : Point3{std::fmin(lower_.x, g.lower.x), std::fmin(lower_.y, g.lower.y),
                                    std::fmin(lower_.z, g.lower.z)};
      upper_ = first_point ? g.upper
                           : Point3{std::fmax(upper_.x, g.upper.x), std::fmax(upper_.y, g.upper.y),
                                    std::fmax(upper_.z, g.upper.z)};
      first_point = false;
    }
    if (!n) continue;
    g.normal = *n;
    g.centre = Face::center_of_mass(store, f);
    g.warp = warp_of(g.rings, g.normal, g.centre);
    const Point3 extent = g.upper - g.lower;
    const double magnitude = std::fmax(max_abs(g.lower), max_abs(g.upper));
    const double unit = std::fmin(1.0, max_abs(extent) / tol::kNormalExtent);
    g.slack = std::fmax(kRelativeSlack * (unit + max_abs(extent)),
                        kRoundingUlps * std::numeric_limits<double>::epsilon() * magnitude);
    faces_.push_back(std::move(g));
  }
}

SolidRayCast::Cast SolidRayCast::cast(Point3 p, Point3 r) const {
  Cast out;
  CancelPoll poll(1024);
  for (const FaceGeometry& g : faces_) {
    poll.tick();
    const Point3& n = g.normal;
    const double d = (n.x * r.x + n.y * r.y) + n.z * r.z;
    if (!(std::fabs(d) > tol::kDegenerate)) continue;
    const Point3& c = g.centre;
    const double t = ((n.x * (c.x - p.x) + n.y * (c.y - p.y)) + n.z * (c.z - p.z)) / d;
    if (!(t > 0.0)) continue;
    const Point3 h{p.x + t * r.x, p.y + t * r.y, p.z + t * r.z};
    const double blur = (kGlancingUlps * std::numeric_limits<double>::epsilon() *
                             ((max_abs(c) + max_abs(p)) + t * max_abs(r)) +
                         g.warp) /
                        std::fabs(d);
    // Far outside the face's box the hit is neither inside nor near an edge.
    if (outside_box(h, g.lower, g.upper, 1e3 * g.slack + blur)) continue;
    if (out.clean && near_boundary(h, g.rings, g.slack + blur)) out.clean = false;
    if (face_holds(g.rings, g.centre, n, h)) out.odd = !out.odd;
  }
  return out;
}

bool SolidRayCast::inside(Point3 p) const {
  const Cast first = cast(p, kDirections[0]);
  if (first.clean) return first.odd;
  for (std::size_t k = 1; k < kDirections.size(); ++k) {
    const Cast next = cast(p, kDirections[k]);
    if (next.clean) return next.odd;
  }
  return first.odd;
}

}  // namespace quorvelid
