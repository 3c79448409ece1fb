// The edge counterpart test of the graph set operations, through an index of
// edge end pairs: some edge of a list coincides with a query edge (coincide()
// in view.h: both ends strictly within tolerance, either direction).
//
// Notation: h = 2 * tolerance is the cell size and a point's cell is
// floor(p / h) per axis, as in VertexMatcher (graph.h), whose argument carries
// over: along each axis only the cells floor(u - 0.5 - 2^-10) to
// floor(u + 0.5 + 2^-10), u = q / h, can hold a point within tolerance of q.
// Each edge is filed under the pair (cell of its start, cell of its end), so a
// query reads the pairs of the few cells around its two ends: edges that share
// their start (a hub) are spread over the cells of their other ends, and the
// test costs about the same whatever the shape. Where the argument does not
// hold (the tolerance outside 1e-150..1e150 or not a number, an end or a query
// beyond 2^40 cells) the test scans the list.
#pragma once

#include <tsl/robin_map.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geometry/point_grid.h"
#include "graph/view.h"

namespace quorvelid::GraphUtil {

// Whether some edge of the list coincides with e: the plain scan in list
// order, the reference the matcher agrees with.
[[nodiscard]] bool any_coincides_linear(std::span<const EdgeEnds> ends, const EdgeEnds& e,
                                        double tolerance);

class EdgeMatcher {
 public:
  // Build cost O(m); the ends are borrowed.
  EdgeMatcher(std::span<const EdgeEnds> ends, double tolerance);

  // Whether some edge of the list coincides with e (the same answer as
  // any_coincides_linear). Reads at most 2 * (8 + 8 * 8) cells, usually far fewer.
  [[nodiscard]] bool any_like(const EdgeEnds& e) const;
  // Whether queries go through the index (false: linear scans).
  [[nodiscard]] bool indexed() const noexcept { return indexed_; }

 private:
  using CellBox = PointGrid::CellBox;
  struct PairKey {
    std::uint32_t start_cell;  // number of the start's cell in start_cells_
    PointGrid::CellKey end;
    friend bool operator==(const PairKey&, const PairKey&) = default;
  };
  struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const noexcept;
  };

  [[nodiscard]] std::optional<PointGrid::CellKey> cell_of(Point3 p) const noexcept;
  [[nodiscard]] std::optional<CellBox> cells_around(Point3 q) const noexcept;
  // Some edge filed under a start cell of `from` and an end cell of `to` runs
  // from near s to near t.
  [[nodiscard]] bool any_between(const CellBox& from, const CellBox& to, Point3 s, Point3 t) const;

  std::span<const EdgeEnds> ends_;
  double tolerance_;
  double cell_ = 0.0;
  bool indexed_ = false;
  tsl::robin_map<PointGrid::CellKey, std::uint32_t, PointGrid::CellKeyHash> start_cells_;
  // Edge positions of pair p at members_[pair_start_[p], pair_start_[p + 1]).
  tsl::robin_map<PairKey, std::uint32_t, PairKeyHash> pairs_;
  std::vector<std::uint32_t> pair_start_;
  std::vector<std::uint32_t> members_;
};

}  // namespace quorvelid::GraphUtil
