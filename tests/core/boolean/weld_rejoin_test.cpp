#include "boolean/weld_rejoin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "boolean/weld_edges.h"

namespace quorvelid {
namespace {

using Boolean::weld_detail::EdgeIndex;
using Boolean::weld_detail::Sources;
using Rings = std::vector<std::vector<std::uint32_t>>;

// The cell (i, j) of a grid of n x n vertices numbered x + n y, counter-clockwise.
std::vector<std::uint32_t> cell(std::uint32_t n, std::uint32_t i, std::uint32_t j) {
  const std::uint32_t v = i + n * j;
  return {v, v + 1, v + 1 + n, v + n};
}

// The cells of an n x n grid of vertices, row by row, but those listed in `skip` (as i + (n-1) j).
Rings grid(std::uint32_t n, const std::vector<std::uint32_t>& skip = {}) {
  Rings rings;
  for (std::uint32_t j = 0; j + 1 < n; ++j) {
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
      bool skipped = false;
      for (std::uint32_t s : skip) skipped = skipped || s == i + (n - 1) * j;
      if (!skipped) rings.push_back(cell(n, i, j));
    }
  }
  return rings;
}

struct RejoinCase {
  const char* name;
  Rings rings;
  Sources sources;
  Rings expected;
};

std::vector<std::uint32_t> number_half_edges(const Rings& rings, const EdgeIndex& edges) {
  std::vector<std::uint32_t> numbers;
  for (const auto& r : rings) {
    for (std::size_t i = 0; i < r.size(); ++i)
      numbers.push_back(edges.find(r[i], r[(i + 1) % r.size()]));
  }
  return numbers;
}

class WeldRejoin : public ::testing::TestWithParam<RejoinCase> {};

TEST_P(WeldRejoin, JoinsPiecesOfOneSourceIntoOneSimpleRing) {
  const RejoinCase& c = GetParam();
  Rings rings = c.rings;
  CancelPoll poll;
  constexpr std::size_t kVertices = 32;
  const EdgeIndex edges(rings, kVertices, poll);
  std::vector<std::uint32_t> numbers = number_half_edges(rings, edges);
  const bool joined = Boolean::weld_detail::rejoin_pieces(
      rings, c.sources, numbers, static_cast<std::uint32_t>(edges.size()), kVertices, poll);
  EXPECT_EQ(joined, c.expected != c.rings);
  EXPECT_EQ(rings, c.expected);
  // The joined outlines keep the numbers of the edges they walk.
  EXPECT_EQ(numbers, number_half_edges(rings, edges));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeldRejoin,
    ::testing::Values(
        // A 2 x 1 strip of squares: the vertices of the cut stay on the outline.
        RejoinCase{"SquareInTwo", grid(3, {2, 3}), {7, 7}, {{0, 1, 2, 5, 4, 3}}},
        // Four squares: the middle vertex is left to no face.
        RejoinCase{"SquareInFour", grid(3), {7, 7, 7, 7}, {{0, 1, 2, 5, 8, 7, 6, 3}}},
        // A third face walks the cut too: the edge is not the two pieces' alone.
        RejoinCase{"CutSharedWithAThirdFace",
                   {{0, 1, 4, 3}, {1, 2, 5, 4}, {4, 1, 9}},
                   {7, 7, 8},
                   {{0, 1, 4, 3}, {1, 2, 5, 4}, {4, 1, 9}}},
        RejoinCase{"DifferentSources", grid(3, {2, 3}), {7, 8}, grid(3, {2, 3})},
        // Pieces of no source (fillers) stay as they are.
        RejoinCase{"NoSource",
                   grid(3, {2, 3}),
                   {Boolean::weld_detail::kNoSource, Boolean::weld_detail::kNoSource},
                   grid(3, {2, 3})},
        // Eight squares round a dropped middle one: no ring with a hole. Seven
        // close a C; the last would close it into an annulus and stays apart.
        RejoinCase{"AnnulusRoundADroppedPiece",
                   grid(4, {4}),
                   Sources(8, 7),
                   {{0, 1, 2, 3, 7, 11, 15, 14, 10, 6, 5, 9, 13, 12, 8, 4}, {9, 10, 14, 13}}},
        // A hook of six squares round (2, 1), from (2, 2) to (1, 0); the square
        // (1, 1) shares an edge with its end and a corner with its start, so it
        // would pinch the outline there and stays apart.
        RejoinCase{"PinchAtACorner",
                   {cell(5, 2, 2), cell(5, 3, 2), cell(5, 3, 1), cell(5, 3, 0), cell(5, 2, 0),
                    cell(5, 1, 0), cell(5, 1, 1)},
                   Sources(7, 7),
                   {{12, 13, 8, 7, 6, 1, 2, 3, 4, 9, 14, 19, 18, 17}, cell(5, 1, 1)}},
        // Two squares touching at one corner only, listed first: both join
        // through the third, and the corner is walked once.
        RejoinCase{"CornerTouchJoinedThroughAThird",
                   {{0, 1, 5, 4}, {5, 6, 10, 9}, {1, 2, 6, 5}},
                   {7, 7, 7},
                   {{0, 1, 2, 6, 10, 9, 5, 4}}}),
    [](const ::testing::TestParamInfo<RejoinCase>& param) {
      return std::string(param.param.name);
    });

// Two faces of z = 0 meeting along y = 0 from x = 0 to 2, the one above walking 0 1 2, the one
// below 2 1 0; vertex 1 is the middle of that seam. The plan is scaled by `size` and moved by
// `shift`. Vertex 8 is a second point of the seam's line, for a second seam.
std::vector<Point3> seam_plan(Point3 middle, Point3 shift, double size) {
  std::vector<Point3> plan = {{0, 0, 0},  middle,     {2, 0, 0}, {2, 1, 0},  {0, 1, 0},
                              {2, -1, 0}, {0, -1, 0}, {1, 0, 1}, {1.5, 0, 0}};
  for (Point3& p : plan) p = shift + p * size;
  return plan;
}

struct SeamCase {
  const char* name;
  Point3 middle;
  bool operand_vertex;
  Rings rings;
  Rings expected;
  Point3 shift{0, 0, 0};
  double size = 1.0;
};

class SeamVertices : public ::testing::TestWithParam<SeamCase> {};

TEST_P(SeamVertices, DropsOnlyStraightSeamVerticesOfTwoFaces) {
  const SeamCase& c = GetParam();
  const std::vector<Point3> positions = seam_plan(c.middle, c.shift, c.size);
  std::vector<std::optional<VertexHandle>> existing(positions.size());
  if (c.operand_vertex) existing[1] = VertexHandle{1, 1};
  Rings rings = c.rings;
  CancelPoll poll;
  const bool dropped = Boolean::weld_detail::drop_seam_vertices(positions, existing, rings, poll);
  EXPECT_EQ(dropped, c.expected != c.rings);
  EXPECT_EQ(rings, c.expected);
}

const Rings kSeam = {{0, 1, 2, 3, 4}, {2, 1, 0, 6, 5}};

INSTANTIATE_TEST_SUITE_P(
    Cases, SeamVertices,
    ::testing::Values(SeamCase{"Straight", {1, 0, 0}, false, kSeam, {{0, 2, 3, 4}, {2, 0, 6, 5}}},
                      // Off the chord by 5e-7 of its length: a corner, not a cut point.
                      SeamCase{"Bent", {1, 1e-6, 0}, false, kSeam, kSeam},
                      SeamCase{"OperandVertex", {1, 0, 0}, true, kSeam, kSeam},
                      // A seam 1e-4 long at coordinates near 1 (a side of a fine cylinder's
                      // cap): its middle off the chord by 1e-12, a cut point computed with a
                      // plane offset rounded over a long ring.
                      SeamCase{"ShortAndFarOffByRounding",
                               {1, 0, 2e-8},
                               false,
                               kSeam,
                               {{0, 2, 3, 4}, {2, 0, 6, 5}},
                               {1, 1, 1},
                               5e-5},
                      // Off by 1e-9 there: ten times what the rounding reaches, a corner.
                      SeamCase{
                          "ShortAndFarBent", {1, 0, 2e-5}, false, kSeam, kSeam, {1, 1, 1}, 5e-5},
                      // A third face reaches the middle: its edge to it would be left open.
                      SeamCase{"ThirdFace",
                               {1, 0, 0},
                               false,
                               {{0, 1, 2, 3, 4}, {2, 1, 0, 6, 5}, {1, 7, 0}},
                               {{0, 1, 2, 3, 4}, {2, 1, 0, 6, 5}, {1, 7, 0}}},
                      // Two rings already walk the chord (a sliver a weld step wide lying
                      // along it): dropped, the seam would leave it walked by four rings.
                      SeamCase{"ChordWalkedAlready",
                               {1, 0, 0},
                               false,
                               {{0, 1, 2, 3, 4}, {2, 1, 0, 6, 5}, {0, 2, 7}, {2, 0, 7}},
                               {{0, 1, 2, 3, 4}, {2, 1, 0, 6, 5}, {0, 2, 7}, {2, 0, 7}}},
                      // Two seams, through 1 and through 8, between the same ends: each
                      // would leave the chord 0 2.
                      SeamCase{"TwoSeamsOneChord",
                               {1, 0, 0},
                               false,
                               {{0, 1, 2, 3, 4}, {2, 1, 0, 6, 5}, {0, 8, 2, 7}, {2, 8, 0, 7}},
                               {{0, 1, 2, 3, 4}, {2, 1, 0, 6, 5}, {0, 8, 2, 7}, {2, 8, 0, 7}}},
                      // A seam of two cut points leaves a new chord: both go.
                      SeamCase{"RunOfTwo",
                               {1, 0, 0},
                               false,
                               {{0, 1, 8, 2, 3, 4}, {2, 8, 1, 0, 6, 5}},
                               {{0, 2, 3, 4}, {2, 0, 6, 5}}},
                      // The other face walks the seam from another vertex: not one seam.
                      SeamCase{"NotTheSameNeighbours",
                               {1, 0, 0},
                               false,
                               {{0, 1, 2, 3, 4}, {2, 1, 6, 5}},
                               {{0, 1, 2, 3, 4}, {2, 1, 6, 5}}}),
    [](const ::testing::TestParamInfo<SeamCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorvelid
