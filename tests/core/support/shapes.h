// Shape fixtures shared by the kernel tests: a fresh store and named shapes
// (unit square, holed square, L-shape, ...) built from coordinate lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "support/checks.h"
#include "topology/face/face.h"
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

  // Two new vertices and the edge between them.
  EdgeHandle edge(Point3 a, Point3 b) {
    const VertexHandle start = v(a.x, a.y, a.z);
    const VertexHandle end = v(b.x, b.y, b.z);
    return store.add_edge(start, end);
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

class FaceFixture : public WireFixture {
 protected:
  FaceHandle face(WireHandle outer, std::vector<WireHandle> holes = {}) {
    return store.add_face(outer, std::move(holes));
  }
  FaceHandle face(std::initializer_list<Point3> outer) { return face(wire(outer)); }

  // Counter-clockwise about +Z.
  FaceHandle unit_square_face() { return face(unit_square()); }

  // The 4 x 4 square with the 2 x 2 hole (1, 1)..(3, 3), both wound
  // counter-clockwise unless hole_clockwise.
  FaceHandle holed_square(bool hole_clockwise = false) {
    const WireHandle outer = wire({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    const WireHandle hole = hole_clockwise ? wire({{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}})
                                           : wire({{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}});
    return face(outer, {hole});
  }

  // A (0, 0), B (2, 0), C (2, 1), D (1, 1), E (1, 2), F (0, 2).
  FaceHandle l_shape() {
    return face({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
  }

  std::vector<Point3> points_of(const std::vector<VertexHandle>& hs) const {
    std::vector<Point3> out;
    for (const VertexHandle& h : hs) out.push_back(at(h));
    return out;
  }
};

// The handle of the record in a row, for tests that walk a table row by row.
template <TopologyKind K>
Handle<K> handle_at(const TopologyStore& store, std::uint32_t row) {
  return SharedHold<K>(store).template handle_at<K>(row);
}

}  // namespace quorvelid::testing
