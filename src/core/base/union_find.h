// Union-find over rows 0..n-1 kept as a parent array: a row is a root when it
// is its own parent. find_root halves the path as it walks, so a long chain
// flattens over repeated finds. Which root a group ends with is the caller's
// rule (unite_by_rank below, or its own linking of two roots).
#pragma once

#include <cstdint>
#include <numeric>
#include <vector>

namespace quorvelid::union_find {

// Every row its own group.
inline void reset(std::vector<std::uint32_t>& parent, std::size_t n) {
  parent.resize(n);
  std::iota(parent.begin(), parent.end(), std::uint32_t{0});
}

[[nodiscard]] inline std::uint32_t find_root(std::vector<std::uint32_t>& parent,
                                             std::uint32_t x) noexcept {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

// Joins the groups of a and b: the root of smaller rank(root) becomes the
// other's parent, so whatever the order of the joins each root is the row of
// smallest rank in its group. Returns false when they were one group.
template <class Rank>
bool unite_by_rank(std::vector<std::uint32_t>& parent, std::uint32_t a, std::uint32_t b,
                   Rank&& rank) {
  const std::uint32_t ra = find_root(parent, a);
  const std::uint32_t rb = find_root(parent, b);
  if (ra == rb) return false;
  if (rank(ra) < rank(rb)) {
    parent[rb] = ra;
  } else {
    parent[ra] = rb;
  }
  return true;
}

}  // namespace quorvelid::union_find
