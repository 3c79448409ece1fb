#include "boolean/weld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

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
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> walks;
  for (const auto& face : w.faces) {
    ASSERT_EQ(face.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) ++walks[{face[i], face[(i + 1) % 3]}];
  }
  for (const auto& [edge, count] : walks) {
    EXPECT_EQ(count, 1);
    EXPECT_EQ(walks.count({edge.second, edge.first}), 1u);
  }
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

}  // namespace
}  // namespace quorvelid
