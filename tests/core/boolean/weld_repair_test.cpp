#include "boolean/weld_repair.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvelid {
namespace {

using Boolean::weld_detail::kNoSource;
using Boolean::weld_detail::Sources;
using Rings = std::vector<std::vector<std::uint32_t>>;

struct FoldCase {
  const char* name;
  Point3 apex;  // of the ring walking the crowded edge back, beside the flat one
  bool merged;
};

class WeldFolds : public ::testing::TestWithParam<FoldCase> {};

TEST_P(WeldFolds, MergeOnlyRingsWhoseMergeStaysFlat) {
  // The edge 0-1 is walked by three rings: a flat triangle {0, 1, 2} in z = 0,
  // the case's triangle {1, 0, 3} and an upright one {1, 0, 4} no merge takes.
  // Both triangles are as large: how far the one lies from the other's plane,
  // not the angle between them, says whether the merged ring is still flat.
  const FoldCase& c = GetParam();
  const std::vector<Point3> positions{{0, 0, 0}, {1, 0, 0}, {0.5, 0.5, 0}, c.apex, {0.5, 0, -1}};
  Rings faces{{0, 1, 2}, {1, 0, 3}, {1, 0, 4}};
  Sources source{0, 1, 2};
  CancelPoll poll;
  const bool changed = Boolean::weld_detail::merge_crowded_folds(positions, faces, source, poll);
  EXPECT_EQ(changed, c.merged);
  if (c.merged) {
    EXPECT_EQ(faces, (Rings{{1, 2, 0, 3}, {1, 0, 4}}));
    EXPECT_EQ(source, (Sources{kNoSource, 2}));
  } else {
    EXPECT_EQ(faces, (Rings{{0, 1, 2}, {1, 0, 3}, {1, 0, 4}}));
  }
}

// Beside the flat triangle (facing the same way) the merged ring bends by the
// apex's height; over it (facing the other way) the merge drops the layer
// between them. A crease of 6 degrees is within the merge's angle, but bends a
// face of this size by 5e-2.
INSTANTIATE_TEST_SUITE_P(
    Boolean, WeldFolds,
    ::testing::Values(FoldCase{"BesideInOnePlane", {0.5, -0.5, 0}, true},
                      FoldCase{"BesideBentWithinTheFan", {0.5, -0.5, 5e-5}, true},
                      FoldCase{"BesideAcrossACrease", {0.5, -0.5, 0.0526}, false},
                      FoldCase{"OverAtTheWeldsScale", {0.5, 0.5, 5e-6}, true},
                      FoldCase{"OverAThinWedge", {0.5, 0.5, 3e-5}, false}),
    [](const ::testing::TestParamInfo<FoldCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quorvelid
