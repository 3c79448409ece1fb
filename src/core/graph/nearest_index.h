// The nearest of a list of points to a query, and whether any lies within a
// bound, by the graph distance (graph.h) and its tie rule, through a k-d tree:
// the answers of the plain walk in list order, bit for bit.
//
// Notation: n points, numbered by their position in the list given; d(p) the
// distance of point p to the query q as graph.h computes it (p the candidate).
//
// The tree splits a node's points at the median of the widest axis of its
// bounding box, every leaf at the one depth where at most kLeaf (32) points
// are left in each; it keeps each node's box. A query reads nodes
// nearest first and skips a node when no point in it can beat the best found
// so far. A node's bound is d(c), c the query clamped to the node's box, by
// the same formula: each step of it (difference, square, sum, square root,
// each correctly rounded, overflow to infinity included) is monotone in its
// operands, and along every axis a point of the box is at least as far from
// q as c is, on the same side; so every point of the box has d(p) >= d(c) as
// computed, with no rounding margin and no range limit on the coordinates.
// Among points at the least distance the lowest position wins, so a node whose
// bound equals the best distance is still read unless every position in it is
// above the best's. Points with a non-finite coordinate are at a NaN or
// infinite distance from every query, never win and are left out.
//
// Build O(n log n) on the worker pool, polling the cancellation hook; about 35
// bytes a point (35 for 80,000 points, 32 for a million). A
// query reads O(log n) nodes on points spread out around it; many points at
// the same computed distance from it (a sphere of points around the query) are
// all read, as the walk reads them. Duplicates cost nothing extra: ties split
// by position, so the lowest position of a pile is found first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/vec3.h"

namespace quorvelid::GraphUtil {

class NearestIndex {
 public:
  explicit NearestIndex(std::span<const Point3> points);

  // The position of the point of least distance among those with
  // d(p) < bound, the lowest position among equals; nullopt when none is
  // (no points, a query with a NaN or infinite coordinate, a bound that is not
  // above 0). With bound = the largest finite double: nearest_point.
  [[nodiscard]] std::optional<std::uint32_t> nearest_below(Point3 query, double bound) const;
  // Whether some point has d(p) < bound: with bound = a tolerance, whether
  // some point is within that tolerance of the query.
  [[nodiscard]] bool any_below(Point3 query, double bound) const;

  // The memory held, in bytes; bytes_for(n) bounds it for n points.
  [[nodiscard]] std::size_t bytes() const noexcept;
  [[nodiscard]] static std::size_t bytes_for(std::size_t n) noexcept;

 private:
  // The points at positions [begin, end) of the tree order with their
  // bounding box and lowest list position; children at left and left + 1
  // (left 0: a leaf). A line of its own, so a pair of children is two lines.
  struct alignas(64) Node {
    Point3 lo;
    Point3 hi;
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t min_index;
    std::uint32_t left;
  };

  struct Entry;
  void build_node(std::vector<Entry>& entries, std::size_t i, std::size_t internal);

  // The best position (-1: none); with kAny, the first point found below the bound.
  template <bool kAny>
  [[nodiscard]] std::int64_t search(Point3 query, double bound) const;

  // The finite points in tree order (a leaf's points together) and their
  // positions in the list given, apart: a leaf is read whole, a position only
  // for a point that improves on the best.
  std::vector<Point3> points_;
  std::vector<std::uint32_t> indices_;
  std::vector<Node> nodes_;  // nodes_[0] the root; children follow their parents
};

}  // namespace quorvelid::GraphUtil
