/*
 * Computes vertex positions for a graph from its adjacency alone and builds a new graph from those
 * positions. The layouts are a force-directed spring layout in the plane or in space, a circle, a
 * grid, and breadth-first tree levels. `layout_positions` picks one by the options' shape.
 * `layout_graph` pairs those positions with one edge per adjacency entry i < j. The long loops
 * tick a `CancelPoll` as they go.
 */
#include "graph/layout.h"

#include <cmath>

#include "base/cancel.h"

namespace quorvelid::GraphUtil {

namespace {

constexpr double kTwoPi = 6.283185307179586;  // the double nearest 2 pi
constexpr double kPi = 3.141592653589793;     // the double nearest pi
// Distances below this count as this (coincident vertices push apart along
// their difference, which is then zero: they stay until another force moves them).
constexpr double kMinDistance = 0.01;
// No vertex moves farther than this in one round.
constexpr double kMaxStep = 0.1;

// Callers pass n > 0; every caller loops i < n, so n = 0 never reaches the division.
double angle(std::uint32_t i, std::uint32_t n) {
  return (static_cast<double>(i) * kTwoPi) / static_cast<double>(n);
}

// max(length, floor) with a NaN length counting as the floor.
double floored(double length) { return length > kMinDistance ? length : kMinDistance; }

// In the plane z stays +0.0 throughout and the squared z term is left out, so
// the 2D rounds compute exactly the planar formulas.
template <bool Space>
double norm(Point3 d) {
  if constexpr (Space) {
    return std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z);
  } else {
    return std::sqrt(d.x * d.x + d.y * d.y);
  }
}

// Adds s * (delta / d) to a and subtracts it from b.
template <bool Space>
void push(Point3& a, Point3& b, Point3 delta, double d, double s) {
  const double ux = s * (delta.x / d);
  const double uy = s * (delta.y / d);
  a.x += ux;
  a.y += uy;
  b.x -= ux;
  b.y -= uy;
  if constexpr (Space) {
    const double uz = s * (delta.z / d);
    a.z += uz;
    b.z -= uz;
  }
}

// Each round rebuilds every displacement from the current positions before any vertex moves, so
// the outcome does not depend on vertex order. It adds repulsion over all pairs, then attraction
// over edges, then applies the capped step.
template <bool Space>
void spring_rounds(std::vector<Point3>& p, const Adjacency& adjacency, std::uint64_t iterations,
                   double c) {
  const std::size_t n = p.size();
  std::vector<Point3> disp(n);
  CancelPoll poll(1024);
  for (std::uint64_t round = 0; round < iterations; ++round) {
    disp.assign(n, Point3{0.0, 0.0, 0.0});
    for (std::size_t i = 0; i < n; ++i) {
      // Ticks by the count of remaining pairs for this i, so polling tracks the quadratic work
      // rather than the rows.
      poll.tick(n - i);
      for (std::size_t j = i + 1; j < n; ++j) {
        const Point3 delta = p[i] - p[j];
        const double d = floored(norm<Space>(delta));
        // Repulsion c^2 / d adds along p_i - p_j to i and subtracts from j, pushing them apart.
        // With c = 0.05 and d = 1 it is 0.0025.
        push<Space>(disp[i], disp[j], delta, d, c * c / d);
      }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      for (const std::uint32_t j : adjacency.neighbours(i)) {
        // Takes each edge from its lower end only and skips self-loops, so an undirected edge
        // pulls once.
        if (j <= i) continue;
        const Point3 delta = p[i] - p[j];
        const double d = floored(norm<Space>(delta));
        // The arguments are swapped relative to repulsion, so j moves toward i and i toward j by
        // d^2 / c. With c = 0.05 and d = 1 this is 20, which the 0.1 cap reduces.
        push<Space>(disp[j], disp[i], delta, d, d * d / c);
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      const double b = floored(norm<Space>(disp[i]));
      // A displacement shorter than 0.01 is applied as it stands, since b = 0.01 and step = b. A
      // zero displacement divides by 0.01 and moves nothing.
      const double step = b < kMaxStep ? b : kMaxStep;
      p[i].x += (disp[i].x / b) * step;
      p[i].y += (disp[i].y / b) * step;
      if constexpr (Space) p[i].z += (disp[i].z / b) * step;
    }
  }
}

}  // namespace

std::vector<Point3> spring_layout_2d(const Adjacency& adjacency, std::uint64_t iterations,
                                     double k) {
  std::vector<Point3> p = circle_layout(adjacency.vertex_count());
  // Returning early for n = 0 keeps 1 / n out of kk.
  if (iterations == 0 || p.empty()) return p;
  // For n = 4 and k = 0.1, kk = 0.05.
  const double kk = k * std::sqrt(1.0 / static_cast<double>(p.size()));
  spring_rounds<false>(p, adjacency, iterations, kk);
  return p;
}

std::vector<Point3> spring_layout_3d(const Adjacency& adjacency, std::uint64_t iterations,
                                     double k) {
  const std::uint32_t n = adjacency.vertex_count();
  std::vector<Point3> p(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double theta = angle(i, n);
    // phi runs over [0, pi) and never reaches the south pole. For n = 4, vertex 2 has phi = pi / 2
    // and theta = pi, which lands near (-1, 0, 0).
    const double phi = (static_cast<double>(i) / static_cast<double>(n)) * kPi;
    p[i] = {std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)};
  }
  // Unlike the planar case, n = 0 needs no guard here, because no kk is derived from n.
  if (iterations == 0) return p;
  spring_rounds<true>(p, adjacency, iterations, k);
  return p;
}

std::vector<Point3> circle_layout(std::uint32_t n) {
  std::vector<Point3> p(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double theta = angle(i, n);
    p[i] = {std::cos(theta), std::sin(theta), 0.0};
  }
  return p;
}

std::vector<Point3> grid_layout(std::uint32_t n) {
  std::vector<Point3> p(n);
  // For n = 0, c is 0 and the loop never runs, so no modulo by zero occurs. For n = 5, c = 3 and
  // vertex 4 sits at (1, -1).
  const auto c = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  for (std::uint32_t i = 0; i < n; ++i) {
    p[i] = {static_cast<double>(i % c), -static_cast<double>(i / c), 0.0};
  }
  return p;
}

std::vector<Point3> tree_layout(const Adjacency& adjacency, std::uint32_t root) {
  const std::uint32_t n = adjacency.vertex_count();
  std::vector<Point3> p(n, Point3{0.0, 0.0, 0.0});
  // An out-of-range root, including any root when n = 0, leaves every vertex at the origin.
  if (root >= n) return p;
  std::vector<bool> reached(n, false);
  std::vector<std::uint32_t> level{root};
  std::vector<std::uint32_t> next;
  reached[root] = true;
  CancelPoll poll(1024);
  for (std::uint64_t depth = 0; !level.empty(); ++depth) {
    const std::size_t s = level.size();
    for (std::size_t j = 0; j < s; ++j) {
      // Spreads a level symmetrically about x = 0. For s = 3 the positions are -2/3, 0 and 2/3.
      const double x = s == 1 ? 0.0
                              : (static_cast<double>(j) - static_cast<double>(s - 1) * 0.5) *
                                    (2.0 / static_cast<double>(s));
      p[level[j]] = {x, -static_cast<double>(depth), 0.0};
    }
    next.clear();
    for (const std::uint32_t v : level) {
      poll.tick(adjacency.degree(v) + 1);
      for (const std::uint32_t w : adjacency.neighbours(v)) {
        if (!reached[w]) {
          // Marking a vertex when it is queued rather than when it is placed keeps it out of every
          // later level.
          reached[w] = true;
          next.push_back(w);
        }
      }
    }
    level.swap(next);
  }
  return p;
}

LayoutShape layout_shape(std::string_view lowered) {
  if (lowered == "spring3d" || lowered == "spring 3d") return LayoutShape::Spring3d;
  if (lowered == "circle" || lowered == "circular") return LayoutShape::Circle;
  if (lowered == "grid") return LayoutShape::Grid;
  if (lowered == "tree" || lowered == "tree2d" || lowered == "tree 2d") return LayoutShape::Tree;
  return LayoutShape::Spring2d;
}

std::vector<Point3> layout_positions(const Adjacency& adjacency, const LayoutOptions& options,
                                     std::uint32_t root) {
  switch (options.shape) {
    case LayoutShape::Spring2d:
      return spring_layout_2d(adjacency, options.iterations, options.k);
    case LayoutShape::Spring3d:
      return spring_layout_3d(adjacency, options.iterations, options.k);
    case LayoutShape::Circle:
      return circle_layout(adjacency.vertex_count());
    case LayoutShape::Grid:
      return grid_layout(adjacency.vertex_count());
    case LayoutShape::Tree:
      // Tree and any value outside the enumerators both reach the tree layout below. Tolerance and
      // options.root are not read here.
      break;
  }
  return tree_layout(adjacency, root);
}

NewGraph layout_graph(const Adjacency& adjacency, const LayoutOptions& options,
                      std::uint32_t root) {
  NewGraph g;
  g.points = layout_positions(adjacency, options, root);
  // Each edge appears in both adjacency lists, so half the entries is the edge count.
  g.pairs.reserve(adjacency.entry_count() / 2);
  CancelPoll poll;
  for (std::uint32_t i = 0; i < adjacency.vertex_count(); ++i) {
    for (const std::uint32_t j : adjacency.neighbours(i)) {
      poll.tick();
      // Self-loops have i == j and give no edge. Parallel entries each give one.
      if (i < j) g.pairs.emplace_back(i, j);
    }
  }
  return g;
}

}  // namespace quorvelid::GraphUtil
