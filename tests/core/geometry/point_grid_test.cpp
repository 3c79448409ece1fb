/*
 * Checks the point grid. cell_index floors a coordinate into a signed cell index, clamped to plus
 * or minus 2^62, with NaN giving 0. cell_of subtracts an origin and divides by the cell size on
 * each axis. Grid buckets labelled keys into cells, and its neighbour walk is compared with a
 * brute-force count over the surrounding 3x3x3 block. A callback returning true ends a walk early.
 */
#include "geometry/point_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace quorvelid {
namespace {

using PointGrid::CellKey;
constexpr double kInf = std::numeric_limits<double>::infinity();
// Saturation bound for cell indices; infinities and values past 2^62 land here.
constexpr std::int64_t kTop = std::int64_t{1} << 62;

TEST(PointGrid, CellIndexIsTheFloorSaturatedAtTwoToThe62) {
  const std::vector<std::pair<double, std::int64_t>> cases = {
      {0.5, 0},       {-0.5, -1},     {-0.0, 0},
      {3.0, 3},       {-3.0, -3},     {0x1p62 - 512, kTop - 512},
      {0x1p62, kTop}, {0x1p70, kTop}, {-0x1p70, -kTop},
      {kInf, kTop},   {-kInf, -kTop}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  // For example, -0.5 floors to -1 while -0.0 gives 0, and 0x1p70 clamps to kTop.
  for (const auto& [v, expected] : cases) EXPECT_EQ(PointGrid::cell_index(v), expected) << v;
}

TEST(PointGrid, CellOfSubtractsTheOriginThenDivides) {
  // Second case: (1-1)/2 = 0, (-1+2)/2 = 0.5 floors to 0, and 2.5/2 = 1.25 floors to 1.
  EXPECT_EQ(PointGrid::cell_of({1.0, -1.0, 2.5}, {0, 0, 0}, 0.5), (CellKey{2, -2, 5}));
  EXPECT_EQ(PointGrid::cell_of({1.0, -1.0, 2.5}, {1, -2, 0}, 2.0), (CellKey{0, 0, 1}));
}

// Random points on a small lattice of cells, many sharing a cell.
std::vector<std::pair<CellKey, std::uint32_t>> lattice_keys(std::uint32_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  // 600 points over 729 cells of [-4, 4] on each axis, so many cells are shared and some are
  // empty.
  std::uniform_int_distribution<std::int64_t> c(-4, 4);
  std::vector<std::pair<CellKey, std::uint32_t>> keyed;
  for (std::uint32_t i = 0; i < n; ++i) keyed.push_back({CellKey{c(rng), c(rng), c(rng)}, i});
  return keyed;
}

TEST(PointGrid, NeighbourCellsHoldExactlyThePointsOfTheSurroundingBlock) {
  const auto keyed = lattice_keys(600, 3);
  const PointGrid::Grid grid(keyed);
  // Home cells at x = ±6 or y = ±5 have blocks partly or wholly outside the lattice, testing empty
  // and partial neighbourhoods.
  for (std::int64_t x = -6; x <= 6; x += 3) {
    for (std::int64_t y = -5; y <= 5; y += 5) {
      const CellKey home{x, y, 1};
      std::vector<std::uint32_t> seen;
      grid.for_each_neighbour_cell(home, [&](std::span<const std::uint32_t> cell) {
        EXPECT_FALSE(cell.empty());
        // Each cell lists its points in the order given.
        for (std::size_t k = 1; k < cell.size(); ++k) EXPECT_LT(cell[k - 1], cell[k]);
        seen.insert(seen.end(), cell.begin(), cell.end());
      });
      // Brute-force answer as a multiset, so a point seen twice or missed shows up.
      std::multiset<std::uint32_t> expected;
      for (const auto& [key, i] : keyed) {
        if (std::llabs(key.x - x) <= 1 && std::llabs(key.y - y) <= 1 &&
            std::llabs(key.z - 1) <= 1) {
          expected.insert(i);
        }
      }
      EXPECT_EQ(std::multiset<std::uint32_t>(seen.begin(), seen.end()), expected);
    }
  }
}

TEST(PointGrid, AVisitStopsWhenTheCallbackSaysSo) {
  const PointGrid::Grid grid({{CellKey{0, 0, 0}, 0}, {CellKey{1, 1, 1}, 1}, {CellKey{0, 0, 0}, 2}});
  EXPECT_EQ(grid.cell_count(), 2U);
  int calls = 0;
  EXPECT_TRUE(grid.for_each_neighbour_cell(CellKey{0, 0, 0}, [&](std::span<const std::uint32_t>) {
    ++calls;
    return true;
  }));
  // Both stored cells neighbour (0,0,0), so one call proves the walk stopped after the first true.
  EXPECT_EQ(calls, 1);
  // No point lies in the box from (5,5,5) to (6,6,6), so the callback never runs and the visit
  // reports false.
  EXPECT_FALSE(grid.for_each_cell(CellKey{5, 5, 5}, CellKey{6, 6, 6},
                                  [](std::span<const std::uint32_t>) { return true; }));
  EXPECT_TRUE(grid.cell(CellKey{2, 2, 2}).empty());
  EXPECT_EQ(std::vector<std::uint32_t>(grid.cell(CellKey{0, 0, 0}).begin(),
                                       grid.cell(CellKey{0, 0, 0}).end()),
            (std::vector<std::uint32_t>{0, 2}));
}

TEST(PointGrid, SaturatedCellsStillHaveNeighbours) {
  // Far points saturate into the outermost cells; their neighbour indices
  // (+-1) stay in range.
  const CellKey far = PointGrid::cell_of({1e300, -1e300, 0}, {0, 0, 0}, 1e-9);
  // 1e300 / 1e-9 overflows the index range and clamps; z stays 0.
  EXPECT_EQ(far, (CellKey{kTop, -kTop, 0}));
  const PointGrid::Grid grid({{far, 7}});
  std::vector<std::uint32_t> seen;
  grid.for_each_neighbour_cell(far, [&](std::span<const std::uint32_t> cell) {
    seen.insert(seen.end(), cell.begin(), cell.end());
  });
  // Neighbour indices at kTop ± 1 still fit in int64, so the point is found once.
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{7}));
}

}  // namespace
}  // namespace quorvelid
