// Shape fixtures shared by the wire tests: a fresh store and helpers that build
// vertices and wires from coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "topology/store/store.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::testing {

class WireFixture : public ::testing::Test {
 protected:
  TopologyStore store;

  VertexHandle v(double x, double y, double z = 0.0) { return store.add_vertex(x, y, z); }

  std::vector<VertexHandle> vs(std::initializer_list<Point3> points) {
    std::vector<VertexHandle> out;
    for (const Point3& p : points) out.push_back(v(p.x, p.y, p.z));
    return out;
  }

  WireHandle wire(std::initializer_list<Point3> points, bool close = true) {
    return Wire::by_vertices(store, vs(points), close);
  }

  // The counter-clockwise unit square in the XY plane.
  WireHandle unit_square(bool close = true) {
    return wire({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, close);
  }

  Point3 at(VertexHandle h) const { return Vertex::point(store, h); }

  std::vector<Point3> points(WireHandle w) const { return Wire::vertex_points(store, w); }
};

// The handle of the record in a row, for tests that walk a table row by row.
template <TopologyKind K>
Handle<K> handle_at(const TopologyStore& store, std::uint32_t row) {
  const auto& table = store.table<K>();
  std::shared_lock lock(table.mutex);
  return Handle<K>{table.at_locked(row).id, row};
}

inline bool same_bits(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

inline bool near(Point3 a, Point3 b, double tol = 1e-12) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

inline bool finite(Point3 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace quorvelid::testing
