#include "topology/wire/wire_measure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "base/numeric.h"
#include "base/tolerances.h"
#include "geometry/ring_normal.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::Wire {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegrees = 57.29577951308232;

// Straight length of a segment, squares summed z first.
double segment_length(const WalkSegment& s) {
  const Point3 d = s.end - s.start;
  return std::sqrt(d.z * d.z + (d.y * d.y + d.x * d.x));
}

double total_length(const std::vector<WalkSegment>& segments) {
  double sum = -0.0;
  for (const WalkSegment& s : segments) sum += segment_length(s);
  return sum;
}

// The point at fraction t of a segment, per coordinate (E - S) * t + S.
Point3 point_at(const WalkSegment& s, double t) {
  return {(s.end.x - s.start.x) * t + s.start.x, (s.end.y - s.start.y) * t + s.start.y,
          (s.end.z - s.start.z) * t + s.start.z};
}

// Vertex positions of a wire (as vertex_points) in a buffer that holds small
// wires inline, so a measure of a face of a few vertices allocates nothing.
class LoopPoints {
 public:
  static constexpr std::size_t kInline = 16;

  // Reads the closed flag and, for a closed wire, the position of each entry's
  // walk start, with one shared hold of the wire, edge and vertex tables (taken
  // in the store's lock order). An open wire leaves the buffer empty.
  LoopPoints(const TopologyStore& store, WireHandle wire) {
    const SharedHold<TopologyKind::Wire> hold(store);
    const WireRecord& w = hold.at<TopologyKind::Wire>(wire);
    closed_ = w.closed;
    if (!closed_) return;
    const std::size_t n = w.edges.size();
    Point3* out = local_.points;
    if (n > kInline) {
      heap_.resize(n);
      out = heap_.data();
    }
    const auto ends = hold.then<TopologyKind::Edge, TopologyKind::Vertex>();
    for (std::size_t i = 0; i < n; ++i) {
      const EdgeRecord& e = ends.at<TopologyKind::Edge>(w.edges[i]);
      const VertexRecord& v = ends.at<TopologyKind::Vertex>(w.edges.forward(i) ? e.start : e.end);
      out[i] = Point3{v.x, v.y, v.z};
    }
    points_ = std::span<const Point3>(out, n);
  }
  LoopPoints(const LoopPoints&) = delete;
  LoopPoints& operator=(const LoopPoints&) = delete;

  [[nodiscard]] bool closed() const noexcept { return closed_; }
  [[nodiscard]] std::span<const Point3> points() const noexcept { return points_; }

 private:
  // Left uninitialised: only the first n are written, then read.
  union Inline {
    Inline() noexcept {}
    Point3 points[kInline];
  } local_;
  std::vector<Point3> heap_;
  std::span<const Point3> points_;
  bool closed_ = false;
};

// The angle in degrees between the reversed incoming direction and the
// outgoing one.
double joint_angle(Point3 incoming, Point3 outgoing) {
  const double c = std::clamp(dot(incoming, outgoing), -1.0, 1.0);
  return (kPi - std::acos(c)) * kDegrees;
}

}  // namespace

double length(const TopologyStore& store, WireHandle wire) {
  return total_length(walk_segments(store, wire));
}

std::optional<Point3> normal(const TopologyStore& store, WireHandle wire) {
  return ring_normal(vertex_points(store, wire));
}

double area(const TopologyStore& store, WireHandle wire) {
  const LoopPoints loop(store, wire);
  if (!loop.closed()) return 0.0;
  const std::span<const Point3> p = loop.points();
  const std::size_t m = p.size();
  if (m < 3) return 0.0;
  const std::optional<Point3> n = ring_normal(p);
  if (!n) return 0.0;
  const Point3 s = ring_cross_sum(p);
  return std::fabs(0.5 * ((n->x * s.x + n->y * s.y) + n->z * s.z));
}

bool is_planar(const TopologyStore& store, WireHandle wire) {
  const std::vector<Point3> p = vertex_points(store, wire);
  const std::size_t m = p.size();
  if (m < 4) return true;
  // The plane comes from p0 and the first pair (i, j) that spans a triangle
  // with it. When none does, every point lies on one line through p0.
  for (std::size_t i = 1; i < m; ++i) {
    const Point3 a = p[i] - p[0];
    for (std::size_t j = i + 1; j < m; ++j) {
      const Point3 c = cross(a, p[j] - p[0]);
      const double c2 = dot(c, c);
      if (c2 < 1e-20) continue;
      const double len = std::sqrt(c2);
      const Point3 n{c.x / len, c.y / len, c.z / len};
      for (std::size_t k = 1; k < m; ++k) {
        if (k == i || k == j) continue;
        if (std::fabs(dot(p[k] - p[0], n)) > tol::kDegenerate) return false;
      }
      return true;
    }
  }
  return true;
}

std::pair<Point3, Point3> bounding_box(const TopologyStore& store, WireHandle wire) {
  const std::vector<Point3> p = vertex_points(store, wire);
  if (p.empty()) return {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  Point3 lo = p[0];
  Point3 hi = p[0];
  for (const Point3& q : p) {
    lo = {std::fmin(lo.x, q.x), std::fmin(lo.y, q.y), std::fmin(lo.z, q.z)};
    hi = {std::fmax(hi.x, q.x), std::fmax(hi.y, q.y), std::fmax(hi.z, q.z)};
  }
  return {lo, hi};
}

bool is_manifold(const TopologyStore& store, WireHandle wire) {
  const std::vector<WalkEdge> w = walk(store, wire);
  const std::size_t n = w.size();
  if (n < 2) return false;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (!(w[i].end == w[i + 1].start)) return false;
  }
  if (is_closed(store, wire)) return w[n - 1].end == w[0].start;
  return true;
}

std::vector<double> interior_angles(const TopologyStore& store, WireHandle wire) {
  const std::vector<WalkSegment> segments = walk_segments(store, wire);
  const std::size_t n = segments.size();
  std::vector<double> out;
  if (n < 2) return out;
  std::vector<Point3> u;
  u.reserve(n);
  for (const WalkSegment& s : segments) u.push_back(normalize_or_zero(s.end - s.start));
  out.reserve(n);
  if (is_closed(store, wire)) {
    for (std::size_t j = 0; j < n; ++j) out.push_back(joint_angle(u[j == 0 ? n - 1 : j - 1], u[j]));
  } else {
    for (std::size_t j = 1; j < n; ++j) out.push_back(joint_angle(u[j - 1], u[j]));
    out.push_back(out.back());
  }
  return out;
}

std::vector<double> exterior_angles(const TopologyStore& store, WireHandle wire) {
  std::vector<double> out = interior_angles(store, wire);
  for (double& a : out) a = 180.0 - a;
  return out;
}

bool is_similar(const TopologyStore& store, WireHandle wire_a, WireHandle wire_b,
                double ang_tolerance) {
  const std::vector<double> a = interior_angles(store, wire_a);
  const std::vector<double> b = interior_angles(store, wire_b);
  const std::size_t n = a.size();
  if (n != b.size() || n == 0) return false;
  for (std::size_t shift = 0; shift < n; ++shift) {
    bool all = true;
    for (std::size_t j = 0; j < n && all; ++j) {
      const double d = std::fabs(a[j] - b[(shift + j) % n]);
      // A NaN difference counts as a match.
      all = std::isnan(d) || d <= ang_tolerance;
    }
    if (all) return true;
  }
  return false;
}

VertexHandle vertex_by_parameter(TopologyStore& store, WireHandle wire, double u) {
  const std::vector<WalkEdge> ends = walk(store, wire);
  if (ends.empty()) return store.add_vertex(0.0, 0.0, 0.0);
  const std::vector<WalkSegment> segments = walk_segments(store, ends);
  const double total = total_length(segments);
  // Clamped by comparisons so that a NaN u stays NaN.
  double f = u;
  if (f < 0.0) f = 0.0;
  if (f > 1.0) f = 1.0;
  const double target = f * total;
  double acc = 0.0;
  for (const WalkSegment& s : segments) {
    const double len = segment_length(s);
    if (acc + len >= target) {
      const double g = len > tol::kDegenerate ? (target - acc) / len : 0.0;
      const Point3 q = point_at(s, g);
      return store.add_vertex(q.x, q.y, q.z);
    }
    acc += len;
  }
  // Only a NaN target passes every edge.
  return ends.back().end;
}

VertexHandle vertex_by_distance(TopologyStore& store, WireHandle wire, double distance) {
  const double total = length(store, wire);
  if (total < tol::kDegenerate) {
    if (const std::optional<VertexHandle> s = start_vertex(store, wire)) return *s;
    return store.add_vertex(0.0, 0.0, 0.0);
  }
  return vertex_by_parameter(store, wire, distance / total);
}

double parameter_at_point(const TopologyStore& store, WireHandle wire, Point3 p, double tolerance) {
  const std::vector<WalkSegment> segments = walk_segments(store, wire);
  const double total = total_length(segments);
  if (total < tol::kDegenerate) return 0.0;
  double acc = 0.0;
  for (const WalkSegment& s : segments) {
    if (tolerance > length(s.start - p)) return acc / total;
    acc += segment_length(s);
  }
  // total is not below 1e-10, so there is at least one edge.
  if (tolerance > length(segments.back().end - p)) return 1.0;
  double best = std::numeric_limits<double>::max();
  double result = 0.0;
  acc = 0.0;
  for (const WalkSegment& s : segments) {
    const Point3 d = s.end - s.start;
    const double q = dot(p - s.start, d);
    const double d2 = dot(d, d);
    double t = 0.0;
    if (q <= 0.0) {
      t = 0.0;
    } else if (q >= d2) {
      t = 1.0;
    } else {
      t = q / d2;
    }
    const double dist = length(point_at(s, t) - p);
    const double len = segment_length(s);
    // Strictly closer only: the first of equal distances wins.
    if (best > dist) {
      best = dist;
      result = (t * len + acc) / total;
    }
    acc += len;
  }
  return result;
}

double parameter_at_vertex(const TopologyStore& store, WireHandle wire, VertexHandle vertex,
                           double tolerance) {
  return parameter_at_point(store, wire, Vertex::point(store, vertex), tolerance);
}

}  // namespace quorvelid::Wire
