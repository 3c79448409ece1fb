// Boolean operations on two cells: union, intersection and difference.
//
// Both operands are read once (operand.h), then routes are tried in order:
// bounding boxes that do not overlap: a shortcut per operation; two
// axis-aligned boxes whose exact result is one box or nothing: box arithmetic
// (box_arithmetic.h); the general route: each operand's rings turned into
// outward-facing polygons (operand.h), a partition tree of
// each (bsp_tree.h), each operand's polygons clipped by the other's tree
// (clip.h), the kept pieces welded into a closed boundary (weld.h), and one
// new cell whose outer shell is the outer boundary and whose inner shells are
// the voids.
//
// Nothing is created before the result is known: every route decides its
// result first, and insert.h creates it in one step on the calling thread in a
// fixed order, so ids never depend on the worker pool's scheduling. Callers
// hold no table lock.
#pragma once

#include <optional>
#include <string>

#include "boolean/operation.h"
#include "topology/store/store.h"

namespace quorvelid::Boolean {

inline constexpr const char* kEmptyGeometry = "Boolean operation resulted in empty geometry";
inline constexpr const char* kNoOverlap = "No intersection - cells do not overlap";
inline constexpr const char* kNoIntersection = "No intersection";

struct BooleanResult {
  std::optional<TopologyHandle> topology;
  std::string message;
  bool success = false;

  // The failure "Boolean operation resulted in empty geometry".
  [[nodiscard]] static BooleanResult err() { return failure(kEmptyGeometry); }
  [[nodiscard]] static BooleanResult failure(std::string text) {
    return BooleanResult{std::nullopt, std::move(text), false};
  }
  [[nodiscard]] static BooleanResult of(CellHandle cell) {
    return BooleanResult{TopologyHandle(cell), std::string(), true};
  }
};

// a op b. The difference of cells whose bounding boxes do not overlap answers
// a itself; every other success is a new cell. An operand with a non-finite
// coordinate, or whose outer shell is open, is refused before any route runs,
// a's faults before b's: "Topology.{op} - Error: cell1 has a non-finite
// coordinate." or "... cell1 is not a closed solid." (cell2 for b). Before the
// general route, an operand past its sizes (tolerances.h) is refused alike:
// "... has a non-finite measure.", "... is too small for its distance from the
// origin." or "... reaches too far from the origin."; an operand other than
// an axis-aligned box past 2^24 from the origin is refused with the last text
// where the cuts would cut a polygon (kMaxTurnedCoordinate); and an operand thinner
// on average than the merge step is the empty solid (the union is a new cell
// on the other's faces, a minus it is a itself, the rest "empty geometry").
// Polls the cancellation hook.
[[nodiscard]] BooleanResult perform_operation(TopologyStore& store, CellHandle a, CellHandle b,
                                              BooleanOperation op);

}  // namespace quorvelid::Boolean
