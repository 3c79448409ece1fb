#include "boolean/weld_repair.h"

#include <gtest/gtest.h>

#include <cmath>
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

struct StripCase {
  const char* name;
  int rungs;    // points on each side of the strip
  double bend;  // radians the chain turns over its length
};

class WeldThinStrips : public ::testing::TestWithParam<StripCase> {};

TEST_P(WeldThinStrips, FillCrossesTheStripNotTheBend) {
  // An open loop a few key steps wide along a chain bent in the plane y = 0
  // (a sliver beside the edge of a column of faces on a sphere, between cut
  // points of the two operands on each row): side one up the chain, side two
  // back down it, 4e-6 off side one on alternate sides from row to row, so the
  // loop crosses itself and its vector area nearly cancels. Every fill
  // triangle must span the strip, with corners on both sides, never a chord
  // across the bend (through the solid).
  const StripCase& c = GetParam();
  const auto n = static_cast<std::uint32_t>(c.rungs);
  std::vector<Point3> positions;
  for (int side = 0; side < 2; ++side) {
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t row = side == 0 ? k : n - 1 - k;
      const double a = c.bend * row / (n - 1);
      const double w = side * (row % 2 == 0 ? 4e-6 : -4e-6);
      positions.push_back({(1 + w) * std::cos(a), w, (1 + w) * std::sin(a)});
    }
  }
  std::vector<std::uint32_t> ring(2 * n);
  for (std::uint32_t i = 0; i < 2 * n; ++i) ring[i] = i;
  Rings faces{ring};
  Sources source{0};
  CancelPoll poll;
  ASSERT_TRUE(Boolean::weld_detail::close_open_loops(positions, faces, source, poll));
  ASSERT_EQ(faces.size(), 2 * n - 1);
  for (std::size_t f = 1; f < faces.size(); ++f) {
    int on_first = 0;
    for (std::uint32_t v : faces[f]) on_first += v < n ? 1 : 0;
    EXPECT_TRUE(on_first == 1 || on_first == 2) << "triangle " << f;
    EXPECT_EQ(source[f], kNoSource);
  }
}

INSTANTIATE_TEST_SUITE_P(Boolean, WeldThinStrips,
                         ::testing::Values(StripCase{"FiveRowsOfAQuarter", 5, 1.5708},
                                           StripCase{"NineRowsOfAHalf", 9, 3.1},
                                           StripCase{"ThreeRowsSlightlyBent", 3, 0.2}),
                         [](const ::testing::TestParamInfo<StripCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace quorvelid
