// The nearest of a list of points to a query, and whether any lies within a
// bound, by the graph distance (graph.h) and its tie rule, through a k-d tree:
// the answers of the plain walk in list order, bit for bit.
//
// Notation: n points, numbered by their position in the list given; d(p) the
// distance of point p to the query q as graph.h computes it (p the candidate).
//
// Layout. The tree is implicit: node 1 the root, the children of node i are 2i
// and 2i + 1, every leaf at the one depth where at most kLeaf points are left
// in each (a node's points split at its middle position, so its range follows
// from its number). A node holds its split (axis and coordinate) and its
// lowest list position, 16 bytes: the four grandchildren of a node fill one
// cache line, so a query asks for the lines a few levels below a node before
// it knows which of them it reads. The points are kept in tree order, each
// with its list position and its vertex beside it, a leaf's points in a few
// contiguous lines: the answer is read where it is found, not from a list as
// long as the graph. Together about 43 bytes a point.
//
// Query. A node's cell is the root's bounding box cut by the splits above it;
// its bound is d(c), c the query clamped to the cell, by the same formula: each
// step of it (difference, square, sum, square root, each correctly rounded,
// overflow to infinity included) is monotone in its operands, and along every
// axis a point of the cell is at least as far from q as c is, on the same side;
// so every point of the cell has d(p) >= d(c) as computed, with no rounding
// margin and no range limit on the coordinates. The query first descends on
// q's side of each split to a leaf (that child has the bound of its parent, so
// the descent computes only the other child's, and keeps it pending), reads
// it, then takes the pending nodes, the deepest first, skipping a node when no
// point in it can beat the best found so far. Among points at the least
// distance the lowest position wins, so a node whose bound equals the best
// distance is still read unless every position in it is above the best's.
// Points with a non-finite coordinate are at a NaN or infinite distance from
// every query, never win and are left out.
//
// Build O(n log n) on the worker pool, polling the cancellation hook. A query
// reads O(log n) nodes on points spread out around it; many points at the same
// computed distance from it (a sphere of points around the query) are all
// read, as the walk reads them. Duplicates cost nothing extra: ties split by
// position, so the lowest position of a pile is found first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/vec3.h"
#include "topology/store/handles.h"

namespace quorvelid::GraphUtil {

class NearestIndex {
 public:
  // vertices[k]: the vertex of points[k] (as many of each; std::invalid_argument otherwise).
  NearestIndex(std::span<const Point3> points, std::span<const VertexHandle> vertices);

  // The position of the point of least distance among those with
  // d(p) < bound, the lowest position among equals; nullopt when none is
  // (no points, a query with a NaN or infinite coordinate, a bound that is not
  // above 0). With bound = the largest finite double: nearest_point.
  [[nodiscard]] std::optional<std::uint32_t> nearest_below(Point3 query, double bound) const;
  // The vertex of that point.
  [[nodiscard]] std::optional<VertexHandle> nearest_vertex_below(Point3 query, double bound) const;
  // Whether some point has d(p) < bound: with bound = a tolerance, whether
  // some point is within that tolerance of the query.
  [[nodiscard]] bool any_below(Point3 query, double bound) const;

  // The memory held, in bytes; bytes_for(n) bounds it for n points.
  [[nodiscard]] std::size_t bytes() const noexcept;
  [[nodiscard]] static std::size_t bytes_for(std::size_t n) noexcept;

 private:
  // A node above the leaves: its points with coordinate axis below split (or
  // equal at a lower position) are its first child's, the rest the second's.
  // A leaf uses min_index alone. min_index: the lowest list position below
  // the node, read only on a tie with the best.
  struct Node {
    double split;
    std::uint32_t min_index;
    std::uint32_t axis;
  };
  // Nodes 4k to 4k + 3: the grandchildren of node k.
  struct alignas(64) NodeLine {
    Node node[4];
  };
  // A point in tree order with its list position and its vertex (the
  // handle's parts, packed: 40 bytes).
  struct Slot {
    Point3 p;
    std::uint32_t index;
    std::uint32_t row;
    TopologyId id;
  };

  // Three coordinates by axis, left unset when declared: the stack of
  // pending cells a query keeps costs nothing to set up.
  using Coords = std::array<double, 3>;
  struct Entry;
  struct Pending;
  using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  void build_node(std::vector<Entry>& entries, std::size_t i, Ranges& ranges);

  [[nodiscard]] const Node& node(std::size_t i) const noexcept { return lines_[i / 4].node[i % 4]; }
  // Asks for the lines of the nodes `levels` below node i.
  void prefetch_below(std::size_t i, std::size_t levels) const noexcept;

  // The best point (nullptr: none); with kAny, the first point found below the bound.
  template <bool kAny>
  [[nodiscard]] const Slot* search(Point3 query, double bound) const;

  std::vector<Slot> slots_;  // the finite points in tree order
  std::vector<NodeLine> lines_;
  std::size_t first_leaf_ = 0;  // the number of the first leaf (2^depth); 0: no points
  Coords lo_{};                 // the root's cell: the box of the finite points
  Coords hi_{};
};

}  // namespace quorvelid::GraphUtil
