// The plain DBSCAN the kernel's labels are checked against.
#pragma once

#include <cstdint>
#include <vector>

#include "base/vec3.h"

namespace quorvelid::testing {

// Textbook DBSCAN on a scan of all points, with a seed list that may hold
// repeats: the reference the kernel's queue and grid must reproduce.
inline std::vector<std::int32_t> reference(const std::vector<Point3>& points, double eps,
                                           std::uint64_t min_samples) {
  const std::size_t n = points.size();
  const double eps2 = eps * eps;
  const auto neighbours = [&](std::size_t i) {
    std::vector<std::size_t> out;
    for (std::size_t j = 0; j < n; ++j) {
      const Point3 v = points[i] - points[j];
      if (j != i && (v.x * v.x + v.y * v.y) + v.z * v.z <= eps2) out.push_back(j);
    }
    return out;
  };
  std::vector<std::int32_t> label(n, -2);
  std::int32_t cluster = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (label[i] != -2) continue;
    std::vector<std::size_t> seeds = neighbours(i);
    if (seeds.size() < min_samples) {
      label[i] = -1;
      continue;
    }
    label[i] = cluster;
    for (std::size_t h = 0; h < seeds.size(); ++h) {
      const std::size_t q = seeds[h];
      if (label[q] == -1) label[q] = cluster;
      if (label[q] != -2) continue;
      label[q] = cluster;
      const std::vector<std::size_t> more = neighbours(q);
      if (more.size() >= min_samples) seeds.insert(seeds.end(), more.begin(), more.end());
    }
    ++cluster;
  }
  return label;
}

}  // namespace quorvelid::testing
