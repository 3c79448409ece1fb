// Solid fixtures shared by the shell, cell and mesh tests: the unit box, the
// U-shaped prism (not convex), a holed prism and the plain divergence sum that
// a convex shell's volume must equal bit for bit.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "support/shapes.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_shapes.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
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

  // The divergence sum with every face turned away from the mean of the face
  // centres, in list order about the first vertex: the volume of a convex
  // closed shell.
  double plain_divergence_volume(const std::vector<FaceHandle>& faces) const {
    const Point3 o = Vertex::point(store, Face::vertices(store, faces.front()).front());
    std::vector<Point3> centres;
    Point3 m{0, 0, 0};
    for (const FaceHandle& f : faces) {
      centres.push_back(Face::center_of_mass(store, f) - o);
      m = m + centres.back();
    }
    const double k = static_cast<double>(faces.size());
    m = {m.x / k, m.y / k, m.z / k};
    double acc = 0.0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const std::optional<Point3> n = Face::normal(store, faces[i]);
      if (!n) continue;
      const Point3& c = centres[i];
      double s = (n->x * c.x + n->y * c.y) + n->z * c.z;
      const double t = (n->x * m.x + n->y * m.y) + n->z * m.z;
      if (s < t) s = -s;
      acc = acc + s * Face::area(store, faces[i]);
    }
    return std::fabs(acc / 3.0);
  }
};

}  // namespace quorvelid::testing
