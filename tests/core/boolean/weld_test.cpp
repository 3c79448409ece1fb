#include "boolean/weld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "boolean/weld_detail.h"
#include "boolean/weld_junctions.h"

namespace quorvelid {
namespace {

// A double cone of `segments` sides about `centre`: two apexes each shared by
// `segments` triangles (a hub), the rim vertices by four. Walked outward, or
// inward for a void.
std::vector<std::vector<Point3>> double_cone(Point3 centre, double radius, int segments,
                                             bool inward) {
  std::vector<std::vector<Point3>> rings;
  const Point3 top = centre + Point3{0, 0, radius};
  const Point3 bottom = centre + Point3{0, 0, -radius};
  auto rim = [&](int j) {
    const double a = 2.0 * M_PI * j / segments;
    return centre + Point3{radius * std::cos(a), radius * std::sin(a), 0};
  };
  for (int j = 0; j < segments; ++j) {
    rings.push_back({rim(j), rim(j + 1), top});
    rings.push_back({rim(j + 1), rim(j), bottom});
    if (inward) {
      std::swap(rings[rings.size() - 2][0], rings[rings.size() - 2][1]);
      std::swap(rings.back()[0], rings.back()[1]);
    }
  }
  return rings;
}

// Every directed edge of the welded rings is walked once, and so is its
// reverse.
void expect_each_edge_once_each_way(const Boolean::WeldedBoundary& w) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> walks;
  for (const auto& face : w.faces) {
    for (std::size_t i = 0; i < face.size(); ++i) ++walks[{face[i], face[(i + 1) % face.size()]}];
  }
  for (const auto& [edge, count] : walks) {
    EXPECT_EQ(count, 1);
    EXPECT_EQ(walks.count({edge.second, edge.first}), 1u);
  }
}

struct HubCase {
  int segments;
  bool with_void;
};

class WeldHubs : public ::testing::TestWithParam<HubCase> {};

TEST_P(WeldHubs, EveryEdgeWalkedOnceEachWayAndVoidsApart) {
  // Hubs of few and of many edges, alone and around a void: every ring is kept
  // as given, each edge walked once each way, and the void is its own shell.
  const HubCase c = GetParam();
  std::vector<std::vector<Point3>> rings = double_cone({0, 0, 0}, 1.0, c.segments, false);
  if (c.with_void) {
    for (auto& ring : double_cone({0.1, 0, 0}, 0.25, c.segments, true)) rings.push_back(ring);
  }
  const Boolean::WeldedBoundary w = Boolean::weld(rings, {});
  const std::size_t solids = c.with_void ? 2 : 1;
  EXPECT_EQ(w.positions.size(), solids * static_cast<std::size_t>(c.segments + 2));
  ASSERT_EQ(w.faces.size(), rings.size());
  for (const auto& face : w.faces) ASSERT_EQ(face.size(), 3u);
  expect_each_edge_once_each_way(w);
  ASSERT_EQ(w.shells.size(), solids);
  const auto half = static_cast<std::size_t>(2 * c.segments);
  EXPECT_EQ(w.shells[0].size(), half);
  EXPECT_EQ(w.shells[0].front(), 0u);
  if (c.with_void) {
    EXPECT_EQ(w.shells[1].size(), half);
    EXPECT_EQ(w.shells[1].front(), half);
  }
}

INSTANTIATE_TEST_SUITE_P(Fans, WeldHubs,
                         ::testing::Values(HubCase{3, false}, HubCase{48, false}, HubCase{48, true},
                                           HubCase{200, true}));

class WeldTJunctions : public ::testing::TestWithParam<int> {};

TEST_P(WeldTJunctions, SplitTopThreadsItsCutsIntoTheSides) {
  // A unit cube walked outward whose top is cut into `strips` strips across x:
  // the front and back faces do not carry the cuts' ends, so the weld must put
  // them into their top edges (one pass inserts them, the next finds every
  // edge matched), and the whole is one shell.
  const int strips = GetParam();
  std::vector<std::vector<Point3>> rings = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},  // bottom
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},  // front
      {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},  // back
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},  // left
      {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},  // right
  };
  for (int j = 0; j < strips; ++j) {
    const double x0 = static_cast<double>(j) / strips;
    const double x1 = static_cast<double>(j + 1) / strips;
    rings.push_back({{x0, 0, 1}, {x1, 0, 1}, {x1, 1, 1}, {x0, 1, 1}});
  }
  const Boolean::WeldedBoundary w = Boolean::weld(rings, {});
  const auto cuts = static_cast<std::size_t>(strips - 1);
  EXPECT_EQ(w.positions.size(), 8 + 2 * cuts);
  ASSERT_EQ(w.faces.size(), rings.size());
  EXPECT_EQ(w.faces[0].size(), 4u);
  EXPECT_EQ(w.faces[1].size(), 4 + cuts);
  EXPECT_EQ(w.faces[2].size(), 4 + cuts);
  EXPECT_EQ(w.faces[3].size(), 4u);
  expect_each_edge_once_each_way(w);
  ASSERT_EQ(w.shells.size(), 1u);
  EXPECT_EQ(w.shells[0].size(), rings.size());
}

INSTANTIATE_TEST_SUITE_P(Strips, WeldTJunctions, ::testing::Values(1, 2, 3, 7));

TEST(WeldTJunctionSearch, FindsVerticesOffTheEdgeWithinTheTolerance) {
  // The edge (0,0,0)-(10,0,0) of a quad, and a ring whose lower side runs half
  // the tolerance above it through 41 vertices: enough candidates that the
  // search tree puts the middle ones in boxes lying wholly above the edge's
  // line, which only the tolerance's padding lets the edge reach. Every one of
  // them is threaded into the edge, in order along it, in one pass.
  const double h = 0.5 * Boolean::weld_detail::kOnEdge;
  std::vector<Point3> positions = {{0, 0, 0}, {10, 0, 0}, {10, -1, 0}, {0, -1, 0}};
  std::vector<std::uint32_t> above;
  for (int i = 0; i <= 40; ++i) {
    above.push_back(static_cast<std::uint32_t>(positions.size()));
    positions.push_back({1.0 + 0.2 * i, h, 0});
  }
  std::vector<std::uint32_t> upper(above.rbegin(), above.rend());
  upper.push_back(static_cast<std::uint32_t>(positions.size()));
  positions.push_back({1, 1, 0});
  upper.push_back(static_cast<std::uint32_t>(positions.size()));
  positions.push_back({9, 1, 0});
  std::rotate(upper.begin(), upper.end() - 1, upper.end());
  std::vector<std::vector<std::uint32_t>> faces = {{1, 0, 3, 2}, upper};
  Boolean::weld_detail::WalkTracker walks;
  std::vector<std::uint32_t> grown;
  std::size_t open_count = 0;
  CancelPoll poll;
  ASSERT_TRUE(
      Boolean::weld_detail::split_at_t_junctions(positions, faces, walks, grown, open_count, poll));
  EXPECT_EQ(grown, std::vector<std::uint32_t>{0});
  std::vector<std::uint32_t> expected = {1};
  expected.insert(expected.end(), upper.begin() + 1, upper.begin() + 42);
  expected.insert(expected.end(), {0, 3, 2});
  EXPECT_EQ(faces[0], expected);
}

// The six outward rings of the box [o, o + 1].
std::vector<std::vector<Point3>> unit_box_rings(Point3 o) {
  const auto p = [&](double x, double y, double z) { return o + Point3{x, y, z}; };
  return {{p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0)},
          {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)},
          {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)},
          {p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), p(1, 1, 0)},
          {p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0)},
          {p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)}};
}

class WeldTouchingSheets : public ::testing::TestWithParam<Point3> {};

TEST_P(WeldTouchingSheets, EachSheetGetsItsOwnVerticesWhereTheyTouch) {
  // Two boxes touching along an edge (walked by four rings) or at a vertex:
  // each box keeps 8 vertices of its own, every edge is walked once each way,
  // and the two sheets are two components of the outer shell.
  std::vector<std::vector<Point3>> rings = unit_box_rings({0, 0, 0});
  for (auto& ring : unit_box_rings(GetParam())) rings.push_back(ring);
  const Boolean::WeldedBoundary w = Boolean::weld(rings, {});
  EXPECT_EQ(w.positions.size(), 16u);
  ASSERT_EQ(w.faces.size(), 12u);
  expect_each_edge_once_each_way(w);
  ASSERT_EQ(w.shells.size(), 1u);
  EXPECT_EQ(w.shells[0].size(), 12u);
}

INSTANTIATE_TEST_SUITE_P(EdgeOrVertex, WeldTouchingSheets,
                         ::testing::Values(Point3{1, 1, 0}, Point3{0, -1, 1}, Point3{1, 1, 1},
                                           Point3{-1, 1, -1}));

}  // namespace
}  // namespace quorvelid
