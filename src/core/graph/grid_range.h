// The range of the point grid that VertexMatcher (graph.h) and EdgeMatcher
// (edge_matcher.h) index by: the tolerances they index and the cell
// coordinates they trust. Outside it they fall back to a linear scan.
#pragma once

#include <cmath>

#include "base/vec3.h"

namespace quorvelid::GraphUtil {

// The grid argument needs squares of differences near the tolerance to stay
// normal (no underflow) and twice the tolerance to stay finite.
inline constexpr double kMinIndexedTolerance = 1e-150;
inline constexpr double kMaxIndexedTolerance = 1e150;
// |x / cell| below this keeps floor(x / cell) exact to 2^-13 of a cell.
inline constexpr double kMaxCellCoordinate = 1099511627776.0;  // 2^40

// Every coordinate finite: a point with a NaN or an infinity is at a NaN or
// infinite distance from every other and coincides with nothing.
[[nodiscard]] inline bool finite(Point3 p) noexcept {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace quorvelid::GraphUtil
