// Shape fixtures shared by the face tests: faces built from coordinate lists on
// top of the wire fixture.
#pragma once

#include <initializer_list>
#include <vector>

#include "support/wire_fixture.h"
#include "topology/face/face.h"

namespace quorvelid::testing {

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

}  // namespace quorvelid::testing
