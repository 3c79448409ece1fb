#include "topology/cell/cell_roofs.h"

#include <gtest/gtest.h>

#include "support/solids.h"
#include "topology/cell/cell_measure.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"

namespace quorvelid::testing {
namespace {

TEST(RoofType, MatchesLowerCasedNamesAndDefaultsToGable) {
  EXPECT_EQ(Cell::roof_type("Flat"), Cell::RoofType::Flat);
  EXPECT_EQ(Cell::roof_type("SHED"), Cell::RoofType::Shed);
  EXPECT_EQ(Cell::roof_type("HIP"), Cell::RoofType::Hip);
  EXPECT_EQ(Cell::roof_type("hipped"), Cell::RoofType::Hip);
  for (const char* other :
       {"gable", "GABLE", "gabled", "dome", "", "flat ", "hippedd", "\xc4\xb0"}) {
    EXPECT_EQ(Cell::roof_type(other), Cell::RoofType::Gable) << other;
  }
}

struct RoofCase {
  const char* base;
  Cell::RoofType type;
  std::size_t faces;
  double volume;
};

class Roofs : public SolidFixture, public ::testing::WithParamInterface<RoofCase> {
 protected:
  FaceHandle base(const std::string& name) {
    if (name == "rectangle") return face({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}});
    if (name == "L") return l_shape();
    return holed_square();
  }
};

// Height 3 over the 4 x 2 rectangle and the holed 4 x 4 square (hole 2 x 2),
// height 3 over the L-shape of area 3. The shed roof over the L-shape has a
// top that is not plane: its volume is not checked.
TEST_P(Roofs, AreClosedWithTheirVolumes) {
  const RoofCase& c = GetParam();
  const CellHandle r = Cell::roof(store, base(c.base), 3.0, c.type);
  EXPECT_EQ(Cell::faces(store, r).size(), c.faces);
  EXPECT_TRUE(Shell::is_closed(store, Cell::outer_shell(store, r)));
  if (c.volume > 0) {
    EXPECT_NEAR(Cell::volume(store, r), c.volume, 1e-12);
  }
}

using T = Cell::RoofType;
INSTANTIATE_TEST_SUITE_P(
    Table, Roofs,
    ::testing::Values(RoofCase{"rectangle", T::Flat, 6, 24}, RoofCase{"rectangle", T::Shed, 6, 12},
                      RoofCase{"rectangle", T::Hip, 5, 8}, RoofCase{"rectangle", T::Gable, 5, 12},
                      RoofCase{"L", T::Flat, 8, 9}, RoofCase{"L", T::Shed, 8, 0},
                      RoofCase{"L", T::Hip, 7, 3}, RoofCase{"L", T::Gable, 7, 5},
                      RoofCase{"holed", T::Flat, 10, 36}, RoofCase{"holed", T::Shed, 6, 24},
                      RoofCase{"holed", T::Hip, 5, 16}, RoofCase{"holed", T::Gable, 5, 24}));

TEST_F(SolidFixture, GableRidgeSpansThePlanAndEachEdgeTakesItsNearerEnds) {
  const CellHandle r =
      Cell::gable_roof(store, face({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}), 3.0);
  // rA, then rB (rows 4 and 5): along X on a tie.
  EXPECT_TRUE(same(at(handle_at<TopologyKind::Vertex>(store, 4)), {0, 2, 3}));
  EXPECT_TRUE(same(at(handle_at<TopologyKind::Vertex>(store, 5)), {4, 2, 3}));
  const std::vector<FaceHandle> faces = Cell::faces(store, r);
  // The -Y slope is a quad, the +X gable a triangle.
  EXPECT_EQ(Face::vertices(store, faces[1]).size(), 4u);
  EXPECT_EQ(Face::vertices(store, faces[2]).size(), 3u);
  // Deeper along Y: the ridge runs along Y at x = 1 (rows 10 and 11).
  const CellHandle deep =
      Cell::gable_roof(store, face({{0, 0, 0}, {2, 0, 0}, {2, 6, 0}, {0, 6, 0}}), 1.0);
  EXPECT_TRUE(same(at(handle_at<TopologyKind::Vertex>(store, 10)), {1, 0, 1}));
  EXPECT_TRUE(same(at(handle_at<TopologyKind::Vertex>(store, 11)), {1, 6, 1}));
  EXPECT_NEAR(Cell::volume(store, deep), 6.0, 1e-12);
}

TEST_F(SolidFixture, RoofsBelowTheirVertexCountsFallBack) {
  // A triangle gets a pyramid; a shed over two vertices gets a prism.
  EXPECT_EQ(Cell::faces(store, Cell::gable_roof(store, face({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}), 3))
                .size(),
            4u);
  const CellHandle p = Cell::shed_roof(store, face(wire({{0, 0, 0}, {1, 0, 0}}, false)), 1.0);
  EXPECT_EQ(Cell::faces(store, p).size(), 2u + 2u);
}

TEST_F(SolidFixture, ShedRaisesTheFirstHalfAlongZ) {
  const CellHandle r =
      Cell::shed_roof(store, face({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}), 3.0);
  const std::vector<VertexHandle> vs = Cell::vertices(store, r);
  ASSERT_EQ(vs.size(), 8u);
  const std::vector<Point3> top = points_of({vs[4], vs[5], vs[6], vs[7]});
  EXPECT_TRUE(same(top[0], {0, 0, 3}) && same(top[1], {4, 0, 3}));
  EXPECT_TRUE(same(top[2], {4, 4, 0}) && same(top[3], {0, 4, 0}));
}

}  // namespace
}  // namespace quorvelid::testing
