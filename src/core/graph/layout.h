// Layouts: a position for every graph vertex from the graph's connectivity
// alone (the vertices' own coordinates play no part), and the new graph on new
// vertices at those positions.
//
// Notation: n graph vertices (positions in graph vertex order), adjacency
// entries j of list i taken once per edge with i < j. Angles are i times the
// double nearest 2 pi, divided by n; the sphere's second angle is i / n times
// the double nearest pi.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/vec3.h"
#include "graph/graph.h"
#include "graph/view.h"

namespace quorvelid::GraphUtil {

// Force-directed layout in the plane, from the unit circle (vertex 0 at (1, 0),
// counter-clockwise). Each of `iterations` rounds sums, with kk = k * sqrt(1 /
// n) and d = max(|p_i - p_j|, 0.01) (a NaN length counting as 0.01):
// repulsion kk^2 / d along p_i - p_j for every pair i < j, then attraction
// d^2 / kk for every adjacency entry i < j (parallel edges pull once each);
// then moves each vertex by its displacement cut to length 0.1. No cooling, no
// early stop. z = 0. Cost O(iterations * (n^2 + m)).
[[nodiscard]] std::vector<Point3> spring_layout_2d(const Adjacency& adjacency,
                                                   std::uint64_t iterations, double k);
// The same in space from the unit sphere (theta_i = 2 pi i / n, phi_i = (i / n)
// pi; vertex 0 at (0, 0, 1)), with the constant k itself in place of kk.
[[nodiscard]] std::vector<Point3> spring_layout_3d(const Adjacency& adjacency,
                                                   std::uint64_t iterations, double k);
// The unit circle in the plane z = 0, vertex 0 at (1, 0, 0), counter-clockwise.
[[nodiscard]] std::vector<Point3> circle_layout(std::uint32_t n);
// Rows of c = ceil(sqrt(n)) at unit spacing: (i mod c, -(i div c), 0); the
// first row's y is -0.0.
[[nodiscard]] std::vector<Point3> grid_layout(std::uint32_t n);
// Breadth-first levels from the root (each level's vertices in discovery
// order, neighbours in adjacency order): vertex j of level d with s vertices
// at (s == 1 ? 0 : (j - (s - 1) * 0.5) * (2 / s), -d, 0), the root's y -0.0.
// Vertices the search never reaches stay at the origin. Iterative.
[[nodiscard]] std::vector<Point3> tree_layout(const Adjacency& adjacency, std::uint32_t root);

enum class LayoutShape { Spring2d, Spring3d, Circle, Grid, Tree };

// The layout a lower-cased shape text selects, exactly (no trimming): "spring3d"
// and "spring 3d", "circle" and "circular", "grid", "tree", "tree2d" and "tree
// 2d"; any other text (the 2D spring names included) selects Spring2d.
[[nodiscard]] LayoutShape layout_shape(std::string_view lowered);

struct LayoutOptions {
  LayoutShape shape = LayoutShape::Spring2d;
  double k = 0.1;
  std::uint64_t iterations = 50;
  std::optional<VertexHandle> root;  // the tree's root; vertex 0 when it matches nothing
  double tolerance = kDefaultTolerance;
};

// The positions of the graph vertices under the options' shape (the tree from
// the graph vertex root; the gateway matches options.root to it).
[[nodiscard]] std::vector<Point3> layout_positions(const Adjacency& adjacency,
                                                   const LayoutOptions& options,
                                                   std::uint32_t root);

// The new graph: one new vertex per graph vertex at its position, in graph
// vertex order, and an edge (new i, new j) for each adjacency entry i < j in
// order (parallel edges give one edge listed twice).
[[nodiscard]] NewGraph layout_graph(const Adjacency& adjacency, const LayoutOptions& options,
                                    std::uint32_t root);

}  // namespace quorvelid::GraphUtil
