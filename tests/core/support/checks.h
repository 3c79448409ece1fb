// Checks shared by the kernel tests: exact and near comparisons of numbers and
// points, and the key order of a dictionary.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "base/vec3.h"
#include "dictionary/dictionary.h"

namespace quorvelid::testing {

inline bool same_bits(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

inline bool near(Point3 a, Point3 b, double tol = 1e-12) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

// Every coordinate equal (== on each, so -0.0 matches 0.0).
inline bool same(Point3 a, Point3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The keys of a dictionary in iteration order.
inline std::vector<std::string> keys_of(const Dictionary& d) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : d) keys.push_back(key);
  return keys;
}

}  // namespace quorvelid::testing
