#include "boolean/weld_bridges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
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

// The plain splitting the kernel's must agree with: a ring is split at the first
// step, from its first entry, whose bridge parts it into two pieces winding its
// way with area of their own (each piece measured whole), and the piece round
// from the bridge back to it is split further before the one inside.
Point3 reference_area(const std::vector<Point3>& p, const std::vector<std::uint32_t>& ring) {
  Point3 s{0.0, 0.0, 0.0};
  for (std::size_t k = 0; k < ring.size(); ++k) {
    s = s + cross(p[ring[k]] - p[ring[0]], p[ring[(k + 1) % ring.size()]] - p[ring[0]]);
  }
  return s;
}

bool reference_split_once(const std::vector<Point3>& p, const std::vector<std::uint32_t>& ring,
                          const std::map<std::uint64_t, std::uint32_t>& bridges,
                          std::vector<std::uint32_t>& a, std::vector<std::uint32_t>& b) {
  const std::size_t m = ring.size();
  std::map<std::uint64_t, std::size_t> step_at;
  const auto step = [](std::uint32_t u, std::uint32_t v) { return (std::uint64_t{u} << 32) | v; };
  for (std::size_t i = 0; i < m; ++i) {
    if (bridges.count(pair_key(ring[i], ring[(i + 1) % m])) != 0) {
      step_at.emplace(step(ring[i], ring[(i + 1) % m]), i);
    }
  }
  const Point3 whole = reference_area(p, ring);
  const double floor = 1e-9 * dot(whole, whole);
  for (std::size_t i = 0; i < m; ++i) {
    const auto back = step_at.find(step(ring[(i + 1) % m], ring[i]));
    if (back == step_at.end() || step_at.count(step(ring[i], ring[(i + 1) % m])) == 0) continue;
    const std::size_t j = back->second;
    a.clear();
    b.clear();
    for (std::size_t k = (i + 1) % m; k != j; k = (k + 1) % m) a.push_back(ring[k]);
    for (std::size_t k = (j + 1) % m; k != i; k = (k + 1) % m) b.push_back(ring[k]);
    if (a.size() < 3 || b.size() < 3) continue;
    if (dot(reference_area(p, a), whole) > floor && dot(reference_area(p, b), whole) > floor) {
      return true;
    }
  }
  return false;
}

bool reference_split(const std::vector<Point3>& p, Rings& rings,
                     Boolean::weld_detail::Sources& sources) {
  std::map<std::uint64_t, std::pair<int, std::uint32_t>> walks;  // walks, ring (or -1)
  for (std::uint32_t f = 0; f < rings.size(); ++f) {
    for (std::size_t i = 0; i < rings[f].size(); ++i) {
      auto& w = walks[pair_key(rings[f][i], rings[f][(i + 1) % rings[f].size()])];
      w.second = w.first++ == 0 || w.second == f ? f : UINT32_MAX;
    }
  }
  std::map<std::uint64_t, std::uint32_t> bridges;
  for (const auto& [key, w] : walks) {
    if (w.first == 2 && w.second != UINT32_MAX) bridges.emplace(key, w.second);
  }
  Rings out;
  Boolean::weld_detail::Sources out_sources;
  bool any = false;
  for (std::uint32_t f = 0; f < rings.size(); ++f) {
    bool bridged = false;
    for (const auto& [key, g] : bridges) bridged = bridged || g == f;
    if (!bridged) {
      out.push_back(rings[f]);
      out_sources.push_back(sources[f]);
      continue;
    }
    Rings work{rings[f]};
    std::vector<std::uint32_t> a;
    std::vector<std::uint32_t> b;
    while (!work.empty()) {
      std::vector<std::uint32_t> ring = std::move(work.back());
      work.pop_back();
      if (!reference_split_once(p, ring, bridges, a, b)) {
        out.push_back(std::move(ring));
        out_sources.push_back(Boolean::weld_detail::kNoSource);
        continue;
      }
      any = true;
      work.push_back(a);
      work.push_back(b);
    }
  }
  rings = std::move(out);
  sources = std::move(out_sources);
  return any;
}

// Loops joined into one ring by bridges walked out and back: each loop after the
// first hangs from a vertex of one before it, and the ring runs round it (and
// what hangs from it) between the two walks of its bridge. A loop of two
// vertices is a run out and back along a line.
struct Loops {
  std::vector<Point3> positions;
  std::vector<std::vector<std::uint32_t>> loops;
  std::vector<std::vector<std::vector<std::uint32_t>>> hanging;  // per loop, per vertex

  std::uint32_t add(const std::vector<Point3>& corners, std::uint32_t parent, std::size_t at) {
    std::vector<std::uint32_t> loop;
    for (const Point3& c : corners) {
      loop.push_back(static_cast<std::uint32_t>(positions.size()));
      positions.push_back(c);
    }
    loops.push_back(loop);
    hanging.emplace_back(loop.size());
    const auto id = static_cast<std::uint32_t>(loops.size() - 1);
    if (id != 0) hanging[parent][at].push_back(id);
    return id;
  }

  std::vector<std::uint32_t> ring(std::size_t rotation) const {
    std::vector<std::uint32_t> out;
    // (loop, vertex, next hanging loop) frames, an explicit stack.
    std::vector<std::array<std::size_t, 3>> stack{{0, 0, 0}};
    out.push_back(loops[0][0]);
    while (!stack.empty()) {
      auto& [l, k, h] = stack.back();
      if (h < hanging[l][k].size()) {
        const std::uint32_t child = hanging[l][k][h++];
        out.push_back(loops[child][0]);
        stack.push_back({child, 0, 0});
        continue;
      }
      if (k + 1 < loops[l].size()) {
        out.push_back(loops[l][++k]);
        h = 0;
        continue;
      }
      const std::size_t done = l;
      stack.pop_back();
      if (stack.empty()) break;
      const auto& [pl, pk, ph] = stack.back();
      out.push_back(loops[done][0]);
      out.push_back(loops[pl][pk]);
    }
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(rotation % out.size()),
                out.end());
    return out;
  }
};

std::vector<Point3> square(double x, double y, double side, bool clockwise) {
  std::vector<Point3> c{{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
  if (clockwise) std::reverse(c.begin() + 1, c.end());
  return c;
}

// The teeth of a comb cut across: unit squares at x = 0, 2, 4, ..., the one
// after each hanging from its second corner.
Loops comb(std::uint32_t teeth) {
  Loops l;
  for (std::uint32_t k = 0; k < teeth; ++k) {
    l.add(square(2.0 * k, 0.0, 1.0 + 0.125 * (k % 5), false), k == 0 ? 0 : k - 1, 1);
  }
  return l;
}

// Squares winding either way (pieces and holes) and runs, each hanging from a
// random vertex of one before it, with random sides.
Loops random_loops(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> side(0.5, 2.0);
  std::uniform_real_distribution<double> at(-50.0, 50.0);
  Loops l;
  l.add(square(-60.0, -60.0, 120.0 + side(random), false), 0, 0);
  const auto count = static_cast<std::uint32_t>(1 + random() % 40);
  for (std::uint32_t n = 0; n < count; ++n) {
    const auto parent = static_cast<std::uint32_t>(random() % l.loops.size());
    const std::size_t vertex = random() % l.loops[parent].size();
    const auto kind = static_cast<std::uint32_t>(random() % 5);
    if (kind == 4) {
      // A run out from the vertex and back.
      const Point3 p = l.positions[l.loops[parent][vertex]];
      l.add({p + Point3{side(random), 0.0, 0.0}, p + Point3{2.5, 0.0, 0.0}}, parent, vertex);
      continue;
    }
    l.add(square(at(random), at(random), side(random), kind == 3), parent, vertex);
  }
  return l;
}

struct Compared {
  bool split;
  Rings rings;
  Boolean::weld_detail::Sources sources;
};

// Both splittings of the rings (each ring's source is 10 + its index).
std::pair<Compared, Compared> both(const std::vector<Point3>& p, const Rings& rings) {
  Compared kernel{false, rings, {}};
  Compared plain{false, rings, {}};
  for (std::uint32_t f = 0; f < rings.size(); ++f) kernel.sources.push_back(10 + f);
  plain.sources = kernel.sources;
  std::uint32_t count = 0;
  const std::vector<std::uint32_t> n = numbers(rings, count);
  CancelPoll poll;
  kernel.split =
      Boolean::weld_detail::split_bridges(p, kernel.rings, kernel.sources, n, count, poll);
  plain.split = reference_split(p, plain.rings, plain.sources);
  return {kernel, plain};
}

void expect_same(const std::pair<Compared, Compared>& c) {
  EXPECT_EQ(c.first.split, c.second.split);
  EXPECT_EQ(c.first.rings, c.second.rings);
  EXPECT_EQ(c.first.sources, c.second.sources);
}

TEST(WeldBridgesPlain, CombsCutAcrossSplitAsThePlainSplittingDoes) {
  for (std::uint32_t teeth = 3; teeth <= 200; teeth += teeth < 20 ? 1 : 17) {
    const Loops l = comb(teeth);
    for (const std::size_t rotation : {0U, 1U, 5U, 3U * teeth + 1}) {
      SCOPED_TRACE(std::to_string(teeth) + " teeth, from entry " + std::to_string(rotation));
      const auto c = both(l.positions, {l.ring(rotation)});
      ASSERT_EQ(c.first.rings.size(), teeth);
      expect_same(c);
    }
  }
}

TEST(WeldBridgesPlain, HolesPiecesAndRunsHangingAtRandomSplitAsThePlainSplittingDoes) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Loops l = random_loops(seed);
    const std::vector<std::uint32_t> ring = l.ring(seed * 7);
    // A second ring beside, with no bridge, keeps its place and source.
    expect_same(both(l.positions, {{0, 1, 2}, ring}));
  }
}

// A ring walked at random over a 4 x 4 grid: bridges that cross (one's pieces
// part the other's two steps), edges walked twice one way, runs, pieces of no
// area, and rings that wind both ways.
TEST(WeldBridgesPlain, RandomWalksSplitAsThePlainSplittingDoes) {
  std::vector<Point3> grid;
  for (int k = 0; k < 16; ++k) grid.push_back({k % 4 * 1.0, k / 4 * 1.0, 0.0});
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<std::uint32_t> ring{0};
    const auto steps = static_cast<std::uint32_t>(8 + random() % 40);
    for (std::uint32_t s = 0; s < steps || ring.back() != 0; ++s) {
      const std::uint32_t at = ring.back();
      std::vector<std::uint32_t> next;
      if (at % 4 != 0) next.push_back(at - 1);
      if (at % 4 != 3) next.push_back(at + 1);
      if (at >= 4) next.push_back(at - 4);
      if (at < 12) next.push_back(at + 4);
      // Home once the walk is long enough.
      const std::uint32_t to =
          s >= steps ? (at % 4 != 0 ? at - 1 : at - 4) : next[random() % next.size()];
      ring.push_back(to);
    }
    ring.pop_back();
    expect_same(both(grid, {ring}));
  }
}

// Keyholes inside keyholes: in each hole hangs an island with a hole of its own,
// 40 squares deep. Each island comes out as its own ring, its hole still joined.
TEST(WeldBridgesPlain, NestedKeyholesComeOutAsOneRingPerIsland) {
  Loops l;
  l.add(square(0.0, 0.0, 100.0, false), 0, 0);
  for (std::uint32_t k = 1; k < 40; ++k) {
    const double at = 1.0 + k;
    l.add(square(at, at, 100.0 - 2.0 * at, k % 2 == 1), k - 1, 2);
  }
  const std::vector<std::uint32_t> ring = l.ring(0);
  const auto c = both(l.positions, {ring});
  expect_same(c);
  ASSERT_EQ(c.first.rings.size(), 20U);
  for (const auto& r : c.first.rings) EXPECT_EQ(r.size(), 10U);
}

}  // namespace
}  // namespace quorvelid
