// Bounds and means of point lists, shared by every kind that reports them
// (clusters, entity centres, the view): one fold order, one NaN rule.
#pragma once

#include <array>
#include <vector>

#include "base/vec3.h"

namespace quorvelid::PointBounds {

// Per-axis sums from +0.0 in list order, each divided by the count; the origin
// for no points.
[[nodiscard]] Point3 mean_of(const std::vector<Point3>& points);

// {min x, min y, min z, max x, max y, max z} from the first point on, folded
// with fmin/fmax so a NaN coordinate never replaces a number (an axis with
// only NaN stays NaN); all zeros for no points.
[[nodiscard]] std::array<double, 6> bounds_of(const std::vector<Point3>& points);

}  // namespace quorvelid::PointBounds
