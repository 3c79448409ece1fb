#include "topology/shell/shell_measure.h"

#include <gtest/gtest.h>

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
}

TEST_F(ShellMeasure, ConvexShellsGiveThePlainSumBitForBit) {
  std::vector<FaceHandle> box = box_faces({0.1, 0.2, 0.3}, 1.1, 2.3, 0.7);
  box[3] = Face::flip(store, box[3]);  // reversed winding, same edges
  const std::vector<FaceHandle> cylinder =
      Cell::faces(store, Cell::cylinder(store, {0.5, -0.25, 0.125}, 1.7, 0.9, 7));
  for (const std::vector<FaceHandle>& faces : {box, cylinder}) {
    const ShellHandle s = Shell::by_faces(store, faces);
    ASSERT_TRUE(Shell::is_closed(store, s));
    EXPECT_TRUE(same_bits(Shell::volume(store, s), plain_divergence_volume(faces)));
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
