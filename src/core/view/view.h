// The kernel side of the plotly view (Topology.Show): the geometry of a
// vertex, edge, wire, face, shell or cell as plain coordinate arrays, ready to
// be handed to the figure's traces. This is the view's one store reader; the
// binding layer only wraps what it returns.
//
// Traces are drawn from three parts, in this order: one mesh of all
// triangles (corners never shared between triangles), one line per segment,
// one marker per distinct point.
#pragma once

#include <cstdint>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::View {

// The error of an entity the view does not draw (any other kind or object).
inline constexpr const char* kUnsupported = "Unsupported topology type for Show";

// Two points are one marker when they differ by less than kSamePoint in each
// of x, y and z (strictly; a NaN or infinite coordinate never matches).
inline constexpr double kSamePoint = 1e-9;

// Points as three parallel coordinate arrays.
struct Coordinates {
  std::vector<double> x, y, z;

  void push_back(Point3 p) {
    x.push_back(p.x);
    y.push_back(p.y);
    z.push_back(p.z);
  }
  [[nodiscard]] std::size_t size() const noexcept { return x.size(); }
};

struct Geometry {
  // The corners of every triangle, three per triangle in corner order; i, j
  // and k hold each triangle's corner numbers (3t, 3t + 1, 3t + 2).
  Coordinates mesh;
  std::vector<std::uint64_t> i, j, k;
  // Segment s runs from point 2s to point 2s + 1 (an edge in its stored
  // direction; a face's edges are its outer wire's, then each hole's, repeats
  // kept).
  Coordinates segments;
  // The distinct points, in first-seen order (empty unless asked for).
  Coordinates markers;
};

// The points in order, each dropped when a point already kept matches it
// (kSamePoint); points with a non-finite coordinate are all kept.
// Cost: a grid lookup of 27 cells per point.
[[nodiscard]] std::vector<Point3> distinct_points(const std::vector<Point3>& points);

// The geometry of a vertex, edge, wire, face, shell or cell (a shell or cell
// as the faces it lists). The points behind the markers: a vertex itself,
// both ends of every edge of an edge or wire (joints twice), the distinct
// vertices of every face. Throws DomainError(kUnsupported) for other kinds
// and StaleHandleError for a handle whose row is gone. The caller holds no
// table lock; polls the cancellation hook between faces.
[[nodiscard]] Geometry collect(const TopologyStore& store, TopologyHandle entity,
                               bool with_markers);

}  // namespace quorvelid::View
