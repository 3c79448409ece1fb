// Polygon coordinate lists shared by the triangulation tests: random star
// polygons and the large rings on which ear clipping builds long fans, and
// the labels of a ring whose entries are all distinct vertices.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "base/vec3.h"

namespace quorvelid::testing {

// Distinct labels 0..n-1: every entry its own vertex.
inline std::vector<std::uint32_t> distinct_labels(std::size_t n) {
  std::vector<std::uint32_t> l(n);
  std::iota(l.begin(), l.end(), 0u);
  return l;
}

// Random star-shaped polygon about the origin (simple by construction).
inline std::vector<Point3> star_polygon(std::mt19937_64& rng, std::size_t n, double jitter) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> angles(n);
  for (double& a : angles) a = unit(rng) * 6.283185307179586;
  std::sort(angles.begin(), angles.end());
  std::vector<Point3> out;
  for (double a : angles) {
    const double r = 1.0 - jitter + jitter * unit(rng);
    out.push_back({r * std::cos(a), r * std::sin(a), 0.0});
  }
  return out;
}

// Rings on which the restart rule builds long fans from one apex: around a
// circle, along straight rows (a subdivided rectangle, one so flat that its
// fan slivers have denominators made of rounding noise, a comb's base row),
// the same on a tilted plane, a random star and a star of evenly spaced rays. Sizes keep the plain
// loop quick.
struct LargeRing {
  const char* name;
  std::size_t n;
};

inline std::vector<Point3> large_ring(const std::string& name, std::size_t n) {
  std::vector<Point3> p;
  if (name == "circle" || name == "tilted circle") {
    for (std::size_t i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
      p.push_back({std::cos(a), std::sin(a), 0.0});
    }
    if (name == "tilted circle") {
      for (Point3& q : p) q = {q.x, q.y * 0.6, q.y * 0.8 + 3.0};
    }
  } else if (name == "strip" || name == "flat strip") {
    const double height = name == "strip" ? 1.0 : 1e-6;
    const std::size_t half = n / 2;
    for (std::size_t i = 0; i < half; ++i) p.push_back({static_cast<double>(i), 0.0, 0.0});
    for (std::size_t i = half; i-- > 0;) p.push_back({static_cast<double>(i), height, 0.0});
  } else if (name == "star") {
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> angles(n);
    for (double& a : angles) a = unit(rng) * 6.283185307179586;
    std::sort(angles.begin(), angles.end());
    for (double a : angles) {
      const double r = 0.2 + 0.8 * unit(rng);
      p.push_back({r * std::cos(a), r * std::sin(a), 0.0});
    }
  } else if (name == "even star") {
    // Evenly spaced angles, radii in [1, 1.5]: the ears are radial slivers
    // across the grid's cells, at every angle.
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> radius(1.0, 1.5);
    for (std::size_t i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
      const double r = radius(rng);
      p.push_back({r * std::cos(a), r * std::sin(a), 0.0});
    }
  } else if (name == "rayed star") {
    // Entries alternate between radius 1 and 0.05: runs in ring order span
    // whole rays, so the run tree follows the Z order.
    for (std::size_t i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
      const double r = i % 2 == 0 ? 1.0 : 0.05;
      p.push_back({r * std::cos(a), r * std::sin(a), 0.0});
    }
  } else if (name == "comb") {
    const std::size_t teeth = n / 6;
    for (std::size_t i = 0; i <= 2 * teeth; ++i) p.push_back({static_cast<double>(i), 0.0, 0.0});
    for (std::size_t j = teeth; j-- > 0;) {
      const double x = 2.0 * static_cast<double>(j);
      p.insert(p.end(), {{x + 2, 10, 0}, {x + 1, 10, 0}, {x + 1, 1, 0}, {x, 1, 0}});
    }
  }
  return p;
}

// Shapes on which ear tips are blocked by entries far along the ring, so the
// clipping has to look again at a blocked tip once its blocker is cut: a comb
// of random teeth (widths, gaps and heights), and a thick spiral whose arms
// lie a little apart, with random steps along it. Both counter-clockwise and
// simple by construction.
inline std::vector<Point3> random_comb(std::mt19937_64& rng, std::size_t teeth) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Tooth j spans part of [j, j + 1]: at least 0.2 wide, 0.1 apart.
  std::vector<double> xs(2 * teeth);
  for (std::size_t j = 0; j < teeth; ++j) {
    xs[2 * j] = static_cast<double>(j) + 0.05 + 0.35 * unit(rng);
    xs[2 * j + 1] = static_cast<double>(j) + 0.6 + 0.35 * unit(rng);
  }
  const double right = static_cast<double>(teeth) + 1.0;
  std::vector<Point3> p = {{-1.0, 0.0, 0.0}, {right, 0.0, 0.0}};
  const double base = 0.1 + 0.5 * unit(rng);
  for (std::size_t j = teeth; j-- > 0;) {
    const double height = base + 0.2 + 10.0 * unit(rng);
    p.insert(p.end(), {{xs[2 * j + 1], base, 0.0},
                       {xs[2 * j + 1], height, 0.0},
                       {xs[2 * j], height, 0.0},
                       {xs[2 * j], base, 0.0}});
  }
  p.insert(p.begin() + 2, Point3{right, base, 0.0});
  p.push_back({-1.0, base, 0.0});
  return p;
}

// A comb of teeth 1 wide with gaps of 1 (tooth j spans [2j, 2j + 1]) on a
// base `depth` deep, tooth j `height(j)` tall, counter-clockwise from the
// base's left end; with `below`, as many teeth hang from the base as stand on
// it. Its ear loop cuts the teeth, then fans from the base's right end across
// the row of tooth feet: long thin triangles beside the teeth still standing.
template <class Height>
std::vector<Point3> tooth_comb(std::size_t teeth, double depth, Height&& height,
                               bool below = false) {
  const double right = 2.0 * static_cast<double>(teeth) - 1.0;
  std::vector<Point3> p;
  if (below) {
    for (std::size_t j = 0; j < teeth; ++j) {
      const double x = 2.0 * static_cast<double>(j);
      const double y = -depth - height(j);
      p.insert(p.end(), {{x, -depth, 0.0}, {x, y, 0.0}, {x + 1, y, 0.0}, {x + 1, -depth, 0.0}});
    }
  } else {
    p.insert(p.end(), {{0.0, -depth, 0.0}, {right, -depth, 0.0}});
  }
  for (std::size_t j = teeth; j-- > 0;) {
    const double x = 2.0 * static_cast<double>(j);
    const double y = height(j);
    p.insert(p.end(), {{x + 1, 0.0, 0.0}, {x + 1, y, 0.0}, {x, y, 0.0}, {x, 0.0, 0.0}});
  }
  return p;
}

inline std::vector<Point3> random_spiral(std::mt19937_64& rng, double turns) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Steps of about 0.1 radian, moved at random by up to 40% of a step: a chord
  // of the inner arm then dips less than the gap between the arms.
  const auto steps = static_cast<std::size_t>(turns * 64.0);
  const double step = turns * 6.283185307179586 / static_cast<double>(steps);
  std::vector<double> angles(steps);
  for (std::size_t i = 0; i < steps; ++i) {
    angles[i] = (static_cast<double>(i) + 0.4 * unit(rng)) * step;
  }
  // Radius 1 + a / 2pi on the inner arm: the arms of the next turn lie 1 out,
  // the thickness 0.9 leaves a gap of 0.1 between them.
  auto at = [](double a, double r) { return Point3{r * std::cos(a), r * std::sin(a), 0.0}; };
  std::vector<Point3> p;
  for (double a : angles) p.push_back(at(a, 1.9 + a / 6.283185307179586));
  for (std::size_t i = steps; i-- > 0;) {
    p.push_back(at(angles[i], 1.0 + angles[i] / 6.283185307179586));
  }
  return p;
}

}  // namespace quorvelid::testing
