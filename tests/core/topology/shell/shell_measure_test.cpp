#include "topology/shell/shell_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/solids.h"
#include "topology/face/face_derived.h"
#include "topology/shell/shell.h"

namespace quorvelid::testing {
namespace {

using ShellMeasure = SolidFixture;

std::vector<FaceHandle> operator+(std::vector<FaceHandle> a, const std::vector<FaceHandle>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(ShellMeasure, EmptyShell) {
  const ShellHandle s = Shell::by_faces(store, {});
  EXPECT_EQ(Shell::volume(store, s), 0.0);
  EXPECT_TRUE(same_bits(Shell::area(store, s), -0.0));
  EXPECT_TRUE(same(Shell::center_of_mass(store, s), {0, 0, 0}));
}

TEST_F(ShellMeasure, VolumePerComponent) {
  const double u = Shell::volume(store, Shell::by_faces(store, Cell::faces(store, u_prism())));
  EXPECT_DOUBLE_EQ(u, 7.0);
  const std::vector<FaceHandle> two = box_faces({0, 0, 0}, 1, 1, 1) + box_faces({5, 0, 0}, 1, 1, 1);
  EXPECT_EQ(Shell::volume(store, Shell::by_faces(store, two)), 2.0);
  // A cube inside another counts as a void, whatever order they are listed in.
  const std::vector<FaceHandle> outer = box_faces({-1, -1, -1}, 3, 3, 3);
  const std::vector<FaceHandle> inner = box_faces({0, 0, 0}, 1, 1, 1);
  EXPECT_EQ(Shell::volume(store, Shell::by_faces(store, outer + inner)), 26.0);
  EXPECT_EQ(Shell::volume(store, Shell::by_faces(store, inner + outer)), 26.0);
  // An island inside the void: inside two others, it counts as solid again.
  const std::vector<FaceHandle> hull = box_faces({-2, -2, -2}, 5, 5, 5);
  EXPECT_EQ(Shell::volume(store, Shell::by_faces(store, hull + outer + inner)), 99.0);
  EXPECT_EQ(Shell::volume(store, Shell::by_faces(store, inner + hull + outer)), 99.0);
}

// Closed convex shells, one face wound against the others, against volumes
// worked out by hand: a box off the origin, a heptagonal cylinder (seven
// triangles of area r^2 sin(2 pi / 7) / 2 times the height) and a tetrahedron
// (a sixth of the triple product of its edges).
TEST_F(ShellMeasure, ConvexShellsGiveTheirVolumes) {
  std::vector<FaceHandle> box = box_faces({0.1, 0.2, 0.3}, 1.1, 2.3, 0.7);
  box[3] = Face::flip(store, box[3]);  // reversed winding, same edges
  const double r = 1.7;
  const double h = 0.9;
  const std::vector<FaceHandle> cylinder =
      Cell::faces(store, Cell::cylinder(store, {0.5, -0.25, 0.125}, r, h, 7));
  const Point3 a{0.3, -0.2, 1.1};
  const Point3 b{2.3, 0.1, 0.9};
  const Point3 c{0.7, 1.9, 1.3};
  const Point3 d{0.9, 0.6, 2.8};
  const std::vector<VertexHandle> t{v(a.x, a.y, a.z), v(b.x, b.y, b.z), v(c.x, c.y, c.z),
                                    v(d.x, d.y, d.z)};
  const std::vector<FaceHandle> tetrahedron{
      Face::by_vertices(store, {t[0], t[2], t[1]}), Face::by_vertices(store, {t[0], t[1], t[3]}),
      Face::by_vertices(store, {t[1], t[2], t[3]}), Face::by_vertices(store, {t[0], t[3], t[2]})};
  struct Case {
    const char* name;
    const std::vector<FaceHandle>& faces;
    double volume;
  };
  const Case cases[] = {
      {"box", box, 1.1 * 2.3 * 0.7},
      {"cylinder", cylinder, 3.5 * r * r * std::sin(2 * M_PI / 7) * h},
      {"tetrahedron", tetrahedron, std::fabs(dot(b - a, cross(c - a, d - a))) / 6.0},
  };
  for (const Case& k : cases) {
    const ShellHandle s = Shell::by_faces(store, k.faces);
    ASSERT_TRUE(Shell::is_closed(store, s)) << k.name;
    EXPECT_NEAR(Shell::volume(store, s), k.volume, 1e-12 * k.volume) << k.name;
  }
}

TEST_F(ShellMeasure, OpenShellsHaveNoVolumeButAnAreaAndACentre) {
  std::vector<FaceHandle> five = box_faces({0, 0, 0}, 1, 1, 1);
  five.pop_back();
  const ShellHandle s = Shell::by_faces(store, five);
  EXPECT_EQ(Shell::volume(store, s), 0.0);
  EXPECT_EQ(Shell::area(store, s), 5.0);
  EXPECT_TRUE(near(Shell::center_of_mass(store, s), {0.4, 0.5, 0.5}));
}

TEST_F(ShellMeasure, AFaceListedTwiceEnclosesNothing) {
  const FaceHandle f = unit_square_face();
  EXPECT_EQ(Shell::volume(store, Shell::by_faces(store, {f, f})), 0.0);
}

}  // namespace
}  // namespace quorvelid::testing
