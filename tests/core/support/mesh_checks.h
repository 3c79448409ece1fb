// Checks of triangle meshes read as surfaces: corners welded by equal
// positions, as a reader of the OBJ or STL text would weld them.
#pragma once

#include <cstddef>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "mesh/triangle_mesh.h"

namespace quorvelid::testing {

struct Closure {
  // Directed edges not used exactly once with their reverse used exactly once
  // (none for a closed surface wound consistently).
  std::size_t unpaired = 0;
  // Directed edges not used as often as their reverse (none also where
  // closed sheets touch along an edge).
  std::size_t unbalanced = 0;
  double volume = 0.0;
};

inline Closure closure(const TriangleMesh& m) {
  std::map<std::tuple<double, double, double>, std::size_t> weld;
  std::vector<std::size_t> id;
  for (const Point3& q : m.vertices)
    id.push_back(weld.emplace(std::tuple{q.x, q.y, q.z}, weld.size()).first->second);
  std::map<std::pair<std::size_t, std::size_t>, int> uses;
  Closure out;
  for (const auto& t : m.triangles) {
    const Point3 a = m.vertices[t[0]], b = m.vertices[t[1]], c = m.vertices[t[2]];
    out.volume += dot(a, cross(b, c)) / 6.0;
    for (std::size_t k = 0; k < 3; ++k) ++uses[{id[t[k]], id[t[(k + 1) % 3]]}];
  }
  for (const auto& [e, n] : uses) {
    const auto back = uses.find({e.second, e.first});
    const int n_back = back == uses.end() ? 0 : back->second;
    if (n != 1 || n_back != 1) ++out.unpaired;
    if (n != n_back) ++out.unbalanced;
  }
  return out;
}

}  // namespace quorvelid::testing
