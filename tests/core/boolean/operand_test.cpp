// Operands read into polygons: every shell turned to bound its solid (outer
// shells facing out, voids facing into the void) and every holed face bridged
// into one ring, so the polygons' signed volume is the solid's.
#include "boolean/operand.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/solids.h"
#include "topology/face/face.h"

namespace quorvelid::testing {
namespace {

class OperandRead;

struct OperandCase {
  const char* name;
  std::function<CellHandle(OperandRead&)> cell;
  double volume;
};

void PrintTo(const OperandCase& c, std::ostream* os) { *os << c.name; }

class OperandRead : public SolidFixture, public ::testing::WithParamInterface<OperandCase> {
 public:
  using SolidFixture::box_faces;
  using SolidFixture::holed_square;
  using SolidFixture::store;
};

TEST_P(OperandRead, PolygonsBoundTheSolidOutward) {
  const OperandCase& c = GetParam();
  const Boolean::Operand op = Boolean::read_operand(store, c.cell(*this));
  double volume = 0.0;
  for (const Boolean::Polygon& p : op.polygons) {
    volume += Boolean::signed_volume_term(p.points);
    // The plane read with the ring still faces the way the ring winds.
    const std::optional<Boolean::Plane> plane = Boolean::ring_plane(p.points);
    ASSERT_TRUE(plane.has_value());
    EXPECT_GT(dot(plane->normal, p.plane.normal), 0.999);
  }
  EXPECT_NEAR(volume, c.volume, 1e-9);
}

std::vector<FaceHandle> flipped(TopologyStore& store, const std::vector<FaceHandle>& faces) {
  std::vector<FaceHandle> out;
  for (const FaceHandle& f : faces) out.push_back(Face::flip(store, f));
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperandRead,
    ::testing::Values(
        // A 4 x 4 frame around a 2 x 2 hole, height 1: holed top and bottom.
        OperandCase{"FramePrism",
                    [](OperandRead& s) { return Cell::prism(s.store, s.holed_square(), 1.0); },
                    12.0},
        OperandCase{"FramePrismHoleWoundClockwise",
                    [](OperandRead& s) { return Cell::prism(s.store, s.holed_square(true), 1.0); },
                    12.0},
        // [0, 4]^3 with its faces turned inward, around the void [1, 2]^3
        // whose faces face out of it.
        OperandCase{"InwardBoxAroundAnOutwardVoid",
                    [](OperandRead& s) {
                      const ShellHandle outer = s.store.add_shell(
                          flipped(s.store, s.box_faces({2, 2, 2}, 4, 4, 4)), true);
                      const ShellHandle inner =
                          s.store.add_shell(s.box_faces({1.5, 1.5, 1.5}, 1, 1, 1), true);
                      return s.store.add_cell(outer, {inner});
                    },
                    63.0}),
    [](const ::testing::TestParamInfo<OperandCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace quorvelid::testing
