// Boolean operations on two cells: union, intersection and difference.
//
// Routes, tried in order: (1) bounding boxes that do not overlap: a shortcut
// per operation; (2) two axis-aligned boxes whose exact result is one box or
// nothing: box arithmetic (box_arithmetic.h); (3) the general route: each
// operand read into outward-facing polygons (operand.h), a partition tree of
// each (bsp_tree.h), each operand's polygons clipped by the other's tree
// (clip.h), the kept pieces welded into a closed boundary (weld.h), and one
// new cell whose outer shell is the outer boundary and whose inner shells are
// the voids.
//
// Nothing is created before the result is known: the general route computes
// every position and face first, reserves the table rows, and then appends on
// the calling thread in a fixed order (new vertices in welded order, per face
// its edges, wire and face, then the shells and the cell), so ids never depend
// on the worker pool's scheduling. Callers hold no table lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "topology/store/store.h"

namespace quorvelid::Boolean {

enum class BooleanOperation : std::uint8_t { Union = 0, Intersection = 1, Difference = 2 };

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
// a itself; every other success is a new cell. Polls the cancellation hook.
[[nodiscard]] BooleanResult perform_operation(TopologyStore& store, CellHandle a, CellHandle b,
                                              BooleanOperation op);

}  // namespace quorvelid::Boolean
