// DBSCAN on plain points.
//
// A point is core when at least min_samples other points lie within eps of it
// (squared distance (dx*dx + dy*dy) + dz*dz <= eps*eps; a NaN distance never
// counts). Points are walked in index order; an unvisited core point starts
// the next cluster, which grows breadth-first through the neighbours of its
// core points. A non-core point reached from a core point is a border point
// of the first cluster that reaches it, also when it was visited (and called
// noise) before; the points no core point reaches are noise. Clusters are
// numbered 0, 1, 2, ... in the order of the point that started them.
//
// Two ways give those labels. Where eps is a normal number and the points
// span at most 2^40 eps, cells a little under eps / sqrt(3) wide settle them
// without listing neighbours (see CellLabels in the source): a cell of more
// than min_samples points is all core, other points count neighbours only up
// to min_samples, core cells join at the first close pair, and a border point
// takes the lowest cluster among its core neighbours (the first to reach it).
// On clustered data that costs about the number of points, not the sum of
// their neighbour counts.
//
// Elsewhere the walk itself runs: each point is queued at most once and its
// neighbours are asked for at most once. Neighbours come from a uniform grid
// of cell size eps (a little more, see Neighbours) and are exactly those of a
// scan of all points; an eps too small for that grid (eps = 0 among them:
// exactly equal points) gets a grid keyed by scaled and exact coordinates
// instead, with the same answers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/vec3.h"
#include "geometry/point_grid.h"

namespace quorvelid::Cluster::dbscan {

// How neighbours are found: cells or a grid where they are proven to give the
// scan's answer, or always the walk over a scan of all points (the reference).
enum class Search { Grid, Scan };

// Neighbour queries over a fixed point list (kept by reference) of fewer than
// 2^32 points.
class Neighbours {
 public:
  Neighbours(const std::vector<Point3>& points, double eps, Search search = Search::Grid);

  // Every j != i whose squared distance to point i is <= eps*eps, ascending,
  // replacing the content of out. Cost: the points of 27 cells with a grid,
  // all n points without.
  void find(std::uint32_t i, std::vector<std::uint32_t>& out) const;

  // Whether a grid serves the queries (false: eps is NaN or infinite, eps*eps
  // overflows, or the scan is needed or asked for).
  [[nodiscard]] bool uses_grid() const noexcept { return grid_; }

 private:
  bool build_grid(double eps);
  // The grid for |eps| below the plain grid's range: see tiny_key in the source.
  void build_tiny_grid(int exponent);
  [[nodiscard]] PointGrid::CellKey tiny_cell(Point3 p) const;

  const std::vector<Point3>& points_;
  double eps2_;
  bool none_ = false;  // eps*eps is NaN: no point has a neighbour
  bool grid_ = false;
  // The grid: cells of side cell_size_ from origin_, over the points whose
  // coordinates are all finite (the others have no neighbour for a finite
  // eps*eps); each cell lists its points ascending.
  double cell_size_ = 0.0;
  Point3 origin_;
  std::vector<char> on_grid_;
  PointGrid::Grid cells_;
  // Set when the tiny grid serves: cells of side 2^exponent near zero.
  std::optional<int> tiny_exponent_;
};

// One label per point: -1 for noise, else the cluster number. Empty for no
// points. Throws OverflowError beyond 2147483647 points.
[[nodiscard]] std::vector<std::int32_t> labels(const std::vector<Point3>& points, double eps,
                                               std::uint64_t min_samples,
                                               Search search = Search::Grid);

}  // namespace quorvelid::Cluster::dbscan
