// Rings on which a blocked tip becomes an ear when the entry that blocked it
// is cut, with neither of its neighbours cut: the fast loop must look at that
// tip again then, or its triangles part from the plain loop's.
//
// On a simple ring this never happens, however the ring is blocked (combs,
// spirals, bridged holes, even holes touching the outline): a convex entry
// inside a tip's triangle is fenced off from the tip by more of the ring, and
// that stays in the triangle after the entry is cut, until a neighbour of the
// tip goes. It happens where the ring runs back along itself, so that an entry
// lies on the tip's own edge (the slits below), and where rounding scatters
// entries about a line (split sides, flat strips: polygon_triangulate_test).
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "geometry/plain_ear_loop.h"
#include "geometry/polygon_triangulate.h"

namespace quorvelid::testing {
namespace {

using Triangles = std::vector<Polygon::Triangle>;
using Polygon::EmptinessTest;

struct Ring {
  std::vector<std::uint32_t> labels;
  std::vector<Point3> points;
};

Ring distinct(std::vector<Point3> points) {
  std::vector<std::uint32_t> labels(points.size());
  std::iota(labels.begin(), labels.end(), 0u);
  return {std::move(labels), std::move(points)};
}

// A comb whose teeth touch: tooth j spans [j, j + 1] up to a random height,
// and the gaps between teeth are slits of no width down to a random depth, so
// the ring runs down one side of each slit and back up the other. The entry
// where a slit's far side turns into the next tooth's top lies on the near
// side, an edge of the tip above it: the closed triangle holds it. It is an
// ear of its own tooth, and once it is cut the tip's triangle is empty while
// both neighbours of the tip remain.
Ring slit_comb(std::uint64_t seed, int teeth) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> height(1.5, 4.0);
  std::uniform_real_distribution<double> depth(0.2, 1.3);
  std::vector<double> h(static_cast<std::size_t>(teeth));
  for (double& x : h) x = height(rng);
  std::vector<Point3> p{{0, 0, 0}, {static_cast<double>(teeth), 0, 0}};
  for (std::size_t j = h.size(); j-- > 0;) {
    const double x = static_cast<double>(j);
    p.push_back({x + 1, h[j], 0});
    p.push_back({x, h[j], 0});
    if (j > 0) p.push_back({x, depth(rng), 0});
  }
  return distinct(std::move(p));
}

struct CombCase {
  const char* name;
  int teeth;
  std::uint64_t seed;
};

void PrintTo(const CombCase& c, std::ostream* os) { *os << c.name; }

const Polygon::Plane kXY{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};

// Three teeth of heights 2, 3 and 2 with slits down to y = 1, by hand. After
// five clips the ring is 0 4 6 7 8 9; tips 0 and 4 hold entry 7, tip 6 holds
// entry 8 = (1, 2), which lies on its edge (1, 3)-(1, 1). Entry 8 is the first
// ear; once it is cut, tip 6 is the first ear though its neighbours 4 and 7
// remain.
TEST(BlockedEarByHand, TheTipIsTakenOnceTheEntryOnItsEdgeIsCut) {
  const Ring ring = distinct({{0, 0, 0},
                              {3, 0, 0},
                              {3, 2, 0},
                              {2, 2, 0},
                              {2, 1, 0},
                              {2, 3, 0},
                              {1, 3, 0},
                              {1, 1, 0},
                              {1, 2, 0},
                              {0, 2, 0}});
  const Triangles expected{{1, 2, 3}, {1, 3, 4}, {0, 1, 4}, {4, 5, 6},
                           {7, 8, 9}, {4, 6, 7}, {0, 4, 7}, {0, 7, 9}};
  EXPECT_EQ(Polygon::detail::plain_clip_ears(ring.labels, ring.points, kXY.n), expected);
  EXPECT_EQ(Polygon::clip_ears(ring.labels, ring.points, kXY), expected);
}

class BlockedEar : public ::testing::TestWithParam<CombCase> {};

// Every emptiness route gives the plain loop's triangles, all m - 2 of them.
// Past 48 entries the grid and the run tree answer, below it the scan.
TEST_P(BlockedEar, SlitCombGivesThePlainTriangles) {
  const Ring ring = slit_comb(GetParam().seed, GetParam().teeth);
  const Triangles plain = Polygon::detail::plain_clip_ears(ring.labels, ring.points, kXY.n);
  ASSERT_EQ(plain.size(), ring.points.size() - 2);
  for (const EmptinessTest test :
       {EmptinessTest::Scan, EmptinessTest::Indexed, EmptinessTest::GridFirst}) {
    EXPECT_EQ(Polygon::clip_ears(ring.labels, ring.points, kXY, test), plain)
        << static_cast<int>(test);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Combs, BlockedEar,
    ::testing::Values(CombCase{"three_teeth", 3, 1}, CombCase{"five_teeth", 5, 2},
                      CombCase{"twelve_teeth", 12, 3}, CombCase{"forty_teeth", 40, 4},
                      CombCase{"four_hundred_teeth", 400, 5}),
    [](const ::testing::TestParamInfo<CombCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace quorvelid::testing
