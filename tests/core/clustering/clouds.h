// Point clouds shared by the clustering tests: seeded random clouds on an
// integer lattice (so that equal distances, ties and coincident points are
// common) and small named rows of points.
#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "base/vec3.h"

namespace quorvelid::testing {

// n points with coordinates drawn from 0..side-1 (z = 0 when flat); every
// duplicates-th point repeats an earlier one exactly.
inline std::vector<Point3> lattice_cloud(std::size_t n, int side, std::uint32_t seed,
                                         bool flat = false, std::size_t duplicates = 7) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> coord(0, side - 1);
  std::vector<Point3> points;
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && i % duplicates == 0) {
      points.push_back(points[rng() % i]);
      continue;
    }
    points.push_back({static_cast<double>(coord(rng)), static_cast<double>(coord(rng)),
                      flat ? 0.0 : static_cast<double>(coord(rng))});
  }
  return points;
}

// Points on the x axis.
inline std::vector<Point3> on_x(std::initializer_list<double> xs) {
  std::vector<Point3> points;
  for (const double x : xs) points.push_back({x, 0.0, 0.0});
  return points;
}

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace quorvelid::testing
