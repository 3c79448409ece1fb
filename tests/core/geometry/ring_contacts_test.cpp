// Rings that touch by position made to meet at shared labels, and the spikes
// of shared sides dropped from a bridged ring.
#include "geometry/ring_contacts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace quorvelid::testing {
namespace {

const Polygon::Plane kPlane{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};

std::vector<Point3> flat(const std::vector<std::pair<double, double>>& xy) {
  std::vector<Point3> out;
  for (const auto& [x, y] : xy) out.push_back({x, y, 0.0});
  return out;
}

// Spikes (a, b, a) and repeats, inside the ring and across its seam.
TEST(DropSpikes, StepsOutAndBackLeaveTheRing) {
  const std::vector<std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>> table = {
      {{0, 1, 2, 1, 3}, {0, 1, 3}},        // a spike inside
      {{0, 1, 2, 3, 2, 1, 4}, {0, 1, 4}},  // a chain of two
      {{1, 0, 1, 2, 3}, {1, 2, 3}},        // at the first entry
      {{0, 5, 1, 2, 5}, {5, 1, 2}},        // across the seam
      {{0, 1, 1, 2, 0}, {0, 1, 2}},        // repeats, one across the seam
      {{0, 1, 2, 3}, {0, 1, 2, 3}},        // none
  };
  for (const auto& [ring, expected] : table) {
    std::vector<std::uint32_t> labels = ring;
    std::vector<Point3> points;
    for (const std::uint32_t h : ring) points.push_back({static_cast<double>(h), 0.0, 0.0});
    Polygon::drop_spikes(labels, points);
    EXPECT_EQ(labels, expected);
    ASSERT_EQ(points.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(points[i].x, static_cast<double>(labels[i]));
    }
  }
}

// A triangular hole with its own vertices, one corner at the square's corner
// (exactly, or a rounding away) and one on its bottom side: the hole joins the
// outline, which runs round it.
TEST(JoinContacts, HoleAgainstTheOutlineBecomesPartOfIt) {
  for (const double off : {0.0, 1e-12}) {
    std::vector<std::vector<std::uint32_t>> rings = {{0, 1, 2, 3}, {4, 5, 6}};
    std::vector<std::vector<Point3>> positions = {flat({{0, 0}, {4, 0}, {4, 4}, {0, 4}}),
                                                  flat({{off, 0}, {1, 1}, {2, 0}})};
    Polygon::join_contacts(rings, positions, kPlane);
    EXPECT_EQ(rings, (std::vector<std::vector<std::uint32_t>>{{0, 5, 6, 1, 2, 3}})) << off;
    // Each entry at the position of its label: the corner welded takes the
    // outline's.
    const std::vector<Point3> at = flat({{0, 0}, {1, 1}, {2, 0}, {4, 0}, {4, 4}, {0, 4}});
    ASSERT_EQ(positions.size(), 1u);
    ASSERT_EQ(positions[0].size(), at.size());
    for (std::size_t i = 0; i < at.size(); ++i) {
      EXPECT_EQ(positions[0][i].x, at[i].x);
      EXPECT_EQ(positions[0][i].y, at[i].y);
    }
    EXPECT_DOUBLE_EQ(Polygon::material_area(positions, kPlane.n), 15.0);
  }
}

// Two holes touching at a corner stay two rings, the corner one label; a hole
// apart keeps its ring as it was.
TEST(JoinContacts, HolesTouchingAtACornerShareItsLabel) {
  std::vector<std::vector<std::uint32_t>> rings = {
      {0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  std::vector<std::vector<Point3>> positions = {
      flat({{0, 0}, {9, 0}, {9, 9}, {0, 9}}), flat({{1, 1}, {2, 3}, {3, 1}}),
      flat({{3, 1}, {4, 3}, {5, 1}}), flat({{6, 6}, {7, 8}, {8, 6}})};
  Polygon::join_contacts(rings, positions, kPlane);
  EXPECT_EQ(rings, (std::vector<std::vector<std::uint32_t>>{
                       {0, 1, 2, 3}, {4, 5, 6}, {6, 8, 9}, {10, 11, 12}}));
}

}  // namespace
}  // namespace quorvelid::testing
