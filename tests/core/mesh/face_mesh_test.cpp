// A face's mesh is the mesh of its handle triangles: vertices numbered by
// first use, each read from the store, then normals; bit for bit, whatever
// the face.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geometry/polygons.h"
#include "mesh/mesh_generator.h"
#include "support/shapes.h"
#include "topology/face/triangulate.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::testing {
namespace {

bool same_point_bits(Point3 a, Point3 b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

class FaceMesh : public FaceFixture {
 public:
  // Vertices made with `spread` unrelated vertices after each, so that their
  // rows lie far apart.
  std::vector<VertexHandle> made(const std::vector<Point3>& points, int spread = 0) {
    std::vector<VertexHandle> out;
    for (const Point3& p : points) {
      out.push_back(v(p.x, p.y, p.z));
      for (int k = 0; k < spread; ++k) v(9.0, 9.0, 9.0);
    }
    return out;
  }
  WireHandle ring(const std::vector<VertexHandle>& vs) {
    return Wire::by_vertices(store, vs, true);
  }
  WireHandle ring(const std::vector<Point3>& points) { return ring(made(points)); }

  static std::vector<Point3> square(double x, double y, double side) {
    return {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
  }

  FaceHandle star() {
    std::mt19937_64 rng(1000);
    return face(ring(star_polygon(rng, 1000, 0.8)));
  }
  // Longer than the walk reads in one hold of the edge table.
  FaceHandle long_star() {
    std::mt19937_64 rng(9);
    return face(ring(star_polygon(rng, 70000, 0.5)));
  }
  // The same star on a plane turned about two axes: normals off the axes.
  FaceHandle tilted_star() {
    std::mt19937_64 rng(7);
    std::vector<Point3> pts = star_polygon(rng, 300, 0.8);
    for (Point3& p : pts)
      p = {p.x * 0.8 + 1.0, p.y * 0.6 - p.x * 0.36, p.y * 0.8 + p.x * 0.48 + 5.0};
    return face(ring(pts));
  }
  FaceHandle star_made_apart() {
    std::mt19937_64 rng(3);
    return face(ring(made(star_polygon(rng, 200, 0.8), 5)));
  }
  FaceHandle holed() { return holed_square(true); }
  FaceHandle random_holes() {
    std::vector<WireHandle> holes;
    std::mt19937_64 rng(5);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        std::vector<Point3> h = star_polygon(rng, 40, 0.5);
        for (Point3& p : h) p = {3.0 * i + 1.5 + 0.9 * p.x, 3.0 * j + 1.5 + 0.9 * p.y, 0.0};
        holes.push_back(ring(h));
      }
    }
    return face(ring(square(0, 0, 9)), holes);
  }
  // Holes that share corners: every other cell of a 4 x 4 board cut out, so
  // that the corners close loops about cells of material.
  FaceHandle pinched_board() {
    std::map<std::pair<int, int>, VertexHandle> corner;
    const auto at_corner = [&](int i, int j) {
      const auto it = corner.find({i, j});
      if (it != corner.end()) return it->second;
      return corner[{i, j}] = v(i, j);
    };
    std::vector<WireHandle> holes;
    for (int i = 1; i <= 4; ++i) {
      for (int j = 1; j <= 4; ++j) {
        if ((i + j) % 2 != 0) continue;
        holes.push_back(ring(std::vector<VertexHandle>{
            at_corner(i, j), at_corner(i + 1, j), at_corner(i + 1, j + 1), at_corner(i, j + 1)}));
      }
    }
    return face(ring(square(0, 0, 6)), holes);
  }
  // One outline through a corner twice (two squares meeting there), every
  // side cut in four: more visits than are compared pairwise.
  FaceHandle corner_twice(int spread) {
    const std::vector<Point3> corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0},
                                         {2, 2, 0}, {1, 2, 0}, {1, 1, 0}, {0, 1, 0}};
    std::map<std::pair<double, double>, VertexHandle> made_at;
    std::vector<VertexHandle> walk;
    for (std::size_t c = 0; c < corners.size(); ++c) {
      const Point3 p = corners[c];
      const Point3 q = corners[(c + 1) % corners.size()];
      for (int k = 0; k < 4; ++k) {
        const Point3 r = p + (q - p) * (k / 4.0);
        const auto it = made_at.find({r.x, r.y});
        if (it != made_at.end()) {
          walk.push_back(it->second);
        } else {
          walk.push_back(made_at[{r.x, r.y}] = made({r}, spread)[0]);
        }
      }
    }
    return face(ring(walk));
  }
  FaceHandle corner_twice_together() { return corner_twice(0); }
  FaceHandle corner_twice_apart() { return corner_twice(50); }
  // A walk that stays on a vertex (a looped edge) and an open wire whose last
  // vertex is its first: both steps are dropped from the ring.
  FaceHandle walk_with_repeats() {
    const std::vector<VertexHandle> vs = made(square(0, 0, 2));
    return face(Wire::by_vertices(store, {vs[0], vs[1], vs[1], vs[2], vs[3], vs[0]}, false));
  }
  FaceHandle triangle() { return face({{0, 0, 0}, {2, 0, 0}, {0, 1, 1}}); }
  FaceHandle collinear_three() { return face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}); }
  FaceHandle collinear_four() { return face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}); }
  FaceHandle two_points() { return face(wire({{0, 0, 0}, {1, 0, 0}}, false)); }
  FaceHandle no_edges() { return face(store.add_wire({}, {}, false)); }

  // The mesh from the handle triangles: each vertex numbered at its first
  // corner, its position read from the store.
  TriangleMesh mesh_of_handles(FaceHandle f) {
    TriangleMesh mesh;
    std::map<std::pair<TopologyId, std::uint32_t>, std::uint32_t> number;
    std::vector<VertexHandle> distinct;
    for (const Face::Triangle& t : Face::triangulate(store, f)) {
      std::array<std::uint32_t, 3> c{};
      for (std::size_t k = 0; k < 3; ++k) {
        const auto [it, added] =
            number.try_emplace({t[k].id, t[k].index}, static_cast<std::uint32_t>(distinct.size()));
        if (added) distinct.push_back(t[k]);
        c[k] = it->second;
      }
      mesh.triangles.push_back(c);
    }
    mesh.vertices = Vertex::points(store, distinct);
    mesh.compute_normals();
    return mesh;
  }
};

struct FaceCase {
  const char* name;
  FaceHandle (FaceMesh::*make)();
  std::size_t triangles;  // so that the face is the one meant
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

class FaceMeshOfHandles : public FaceMesh, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(FaceMeshOfHandles, IsTheMeshOfTheHandleTriangles) {
  const FaceHandle f = (this->*GetParam().make)();
  const TriangleMesh expected = mesh_of_handles(f);
  const TriangleMesh m = MeshGenerator::from_face(store, f);
  EXPECT_EQ(m.triangles.size(), GetParam().triangles);
  EXPECT_EQ(m.triangles, expected.triangles);
  ASSERT_EQ(m.vertices.size(), expected.vertices.size());
  const auto normals = m.vertex_normals();
  ASSERT_TRUE(normals.has_value());
  ASSERT_EQ(normals->size(), expected.normals->size());
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    EXPECT_TRUE(same_point_bits(m.vertices[i], expected.vertices[i])) << "vertex " << i;
    EXPECT_TRUE(same_point_bits((*normals)[i], (*expected.normals)[i])) << "normal " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, FaceMeshOfHandles,
    ::testing::Values(FaceCase{"star", &FaceMesh::star, 998},
                      FaceCase{"long star", &FaceMesh::long_star, 69998},
                      FaceCase{"tilted star", &FaceMesh::tilted_star, 298},
                      FaceCase{"star made apart", &FaceMesh::star_made_apart, 198},
                      FaceCase{"holed square", &FaceMesh::holed, 8},
                      FaceCase{"random holes", &FaceMesh::random_holes, 380},
                      FaceCase{"pinched board", &FaceMesh::pinched_board, 32},
                      FaceCase{"corner twice, rows together", &FaceMesh::corner_twice_together, 28},
                      FaceCase{"corner twice, rows apart", &FaceMesh::corner_twice_apart, 28},
                      FaceCase{"walk with repeats", &FaceMesh::walk_with_repeats, 2},
                      FaceCase{"triangle", &FaceMesh::triangle, 1},
                      FaceCase{"collinear three", &FaceMesh::collinear_three, 1},
                      FaceCase{"collinear four", &FaceMesh::collinear_four, 0},
                      FaceCase{"two points", &FaceMesh::two_points, 0},
                      FaceCase{"no edges", &FaceMesh::no_edges, 0}));

}  // namespace
}  // namespace quorvelid::testing
