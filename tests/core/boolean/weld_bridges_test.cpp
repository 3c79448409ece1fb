#include "boolean/weld_bridges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/hash.h"

namespace quorvelid {
namespace {

using Rings = std::vector<std::vector<std::uint32_t>>;

// Unit squares side by side at x = 0, 2, 4 in z = 0, corners numbered 4k..4k+3
// counter-clockwise from (2k, 0); a 4 x 4 square with a 2 x 2 hole at 12..19.
std::vector<Point3> plan() {
  std::vector<Point3> p;
  for (int k = 0; k < 3; ++k) {
    const double x = 2.0 * k;
    p.insert(p.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
  }
  p.insert(p.end(), {{10, 0, 0}, {14, 0, 0}, {14, 4, 0}, {10, 4, 0}});
  p.insert(p.end(), {{11, 1, 0}, {13, 1, 0}, {13, 3, 0}, {11, 3, 0}});
  return p;
}

struct BridgeCase {
  const char* name;
  Rings rings;
  Rings expected;
};

// Per half-edge the number of its undirected edge, as the weld numbers them.
std::vector<std::uint32_t> numbers(const Rings& rings, std::uint32_t& count) {
  std::map<std::uint64_t, std::uint32_t> number;
  std::vector<std::uint32_t> out;
  for (const auto& r : rings) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const std::uint64_t key = pair_key(r[i], r[(i + 1) % r.size()]);
      out.push_back(number.emplace(key, static_cast<std::uint32_t>(number.size())).first->second);
    }
  }
  count = static_cast<std::uint32_t>(number.size());
  return out;
}

class WeldBridges : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(WeldBridges, SplitsPiecesJoinedAlongACutAndKeepsHoles) {
  Rings rings = GetParam().rings;
  std::uint32_t count = 0;
  const std::vector<std::uint32_t> n = numbers(rings, count);
  CancelPoll poll;
  Boolean::weld_detail::Sources sources(rings.size(), 0);
  const bool split = Boolean::weld_detail::split_bridges(plan(), rings, sources, n, count, poll);
  EXPECT_EQ(split, GetParam().expected != GetParam().rings);
  EXPECT_EQ(rings, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rings, WeldBridges,
    ::testing::Values(
        // Two squares joined along y = 0 by the bridge 1 - 4.
        BridgeCase{"two_squares", {{0, 1, 4, 5, 6, 7, 4, 1, 2, 3}}, {{1, 2, 3, 0}, {4, 5, 6, 7}}},
        // Three squares, two bridges: the first split leaves the second in a piece.
        BridgeCase{"three_squares",
                   {{0, 1, 4, 5, 8, 9, 10, 11, 8, 5, 6, 7, 4, 1, 2, 3}},
                   {{1, 2, 3, 0}, {5, 6, 7, 4}, {8, 9, 10, 11}}},
        // A hole joined to its outer boundary (by 12 - 16) winds the other way: kept.
        BridgeCase{"keyhole",
                   {{12, 13, 14, 15, 12, 16, 19, 18, 17, 16}},
                   {{12, 13, 14, 15, 12, 16, 19, 18, 17, 16}}},
        // Another ring walks the edge 1 - 4 too: not a bridge of one ring.
        BridgeCase{"edge_shared",
                   {{0, 1, 4, 5, 6, 7, 4, 1, 2, 3}, {1, 4, 13}},
                   {{0, 1, 4, 5, 6, 7, 4, 1, 2, 3}, {1, 4, 13}}},
        // A bridge to a run back and forth along the cut has no area beyond it: kept.
        BridgeCase{"run_along_the_cut", {{0, 1, 4, 5, 4, 1, 2, 3}}, {{0, 1, 4, 5, 4, 1, 2, 3}}}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace quorvelid
