// Solid fixtures shared by the shell, cell and mesh tests: a faceted UV sphere,
// the unit box and the U-shaped prism (not convex).
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "support/shapes.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_shapes.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
#include "topology/shell/shell.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::testing {

// A faceted UV sphere on shared vertices, built face by face: `rings` latitude
// rings of `segments` points, quads between rings and triangle fans at the
// poles, counter-clockwise seen from outside.
inline CellHandle uv_sphere(TopologyStore& store, Point3 c, double r, int rings, int segments) {
  std::vector<VertexHandle> pts;
  const VertexHandle south = store.add_vertex(c.x, c.y, c.z - r);
  const VertexHandle north = store.add_vertex(c.x, c.y, c.z + r);
  for (int i = 1; i <= rings; ++i) {
    const double phi = M_PI * i / (rings + 1) - M_PI / 2;
    for (int j = 0; j < segments; ++j) {
      const double th = 2 * M_PI * j / segments;
      pts.push_back(store.add_vertex(c.x + r * std::cos(phi) * std::cos(th),
                                     c.y + r * std::cos(phi) * std::sin(th),
                                     c.z + r * std::sin(phi)));
    }
  }
  auto at = [&](int i, int j) {
    return pts[static_cast<std::size_t>(i * segments + j % segments)];
  };
  std::vector<FaceHandle> faces;
  for (int j = 0; j < segments; ++j) {
    faces.push_back(Face::by_vertices(store, {south, at(0, j + 1), at(0, j)}));
    faces.push_back(Face::by_vertices(store, {north, at(rings - 1, j), at(rings - 1, j + 1)}));
    for (int i = 0; i + 1 < rings; ++i) {
      faces.push_back(
          Face::by_vertices(store, {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)}));
    }
  }
  return Cell::by_faces(store, std::move(faces));
}

class SolidFixture : public FaceFixture {
 protected:
  CellHandle unit_box() { return Cell::box_cell(store, {0, 0, 0}, 1, 1, 1); }
  std::vector<FaceHandle> box_faces(Point3 o, double w, double l, double h) {
    return Cell::faces(store, Cell::box_cell(store, o, w, l, h));
  }
  // The box (0, 0, 0)-(4, 4, 4) with the box (1, 1, 1)-(3, 3, 3) as its inner
  // shell (a void, its faces wound as a box's): volume 56.
  CellHandle holed_box() {
    const ShellHandle outer = Shell::by_faces(store, box_faces({0, 0, 0}, 4, 4, 4));
    const ShellHandle hole = Shell::by_faces(store, box_faces({1, 1, 1}, 2, 2, 2));
    return store.add_cell(outer, {hole});
  }

  // Height 1 over (0, 0), (3, 0), (3, 3), (2, 3), (2, 1), (1, 1), (1, 3), (0, 3): volume 7.
  CellHandle u_prism() {
    return Cell::prism(store,
                       face({{0, 0, 0},
                             {3, 0, 0},
                             {3, 3, 0},
                             {2, 3, 0},
                             {2, 1, 0},
                             {1, 1, 0},
                             {1, 3, 0},
                             {0, 3, 0}}),
                       1.0);
  }
};

}  // namespace quorvelid::testing
