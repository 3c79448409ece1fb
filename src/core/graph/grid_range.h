// The range of the point grid that VertexMatcher (graph.h) and EdgeMatcher
// (edge_matcher.h) index by: the tolerances they index and the cell
// coordinates they trust (tol::kMinIndexedTolerance, tol::kMaxIndexedTolerance
// and tol::kMaxCellCoordinate). Outside it they fall back to a linear scan.
#pragma once

#include <cmath>

#include "base/tolerances.h"
#include "base/vec3.h"

namespace quorvelid::GraphUtil {

// Every coordinate finite: a point with a NaN or an infinity is at a NaN or
// infinite distance from every other and coincides with nothing.
[[nodiscard]] inline bool finite(Point3 p) noexcept {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace quorvelid::GraphUtil
