// The ear loop written out as plainly as it is described, for checking the
// fast loop of clip_ears against it: restart the scan at the first entry after
// every clip, test every other entry of the ring, finish a stalled ring as
// clip_ears does. It asks the rules of geometry/ring_rules.h as clip_ears
// does: what it checks is the fast loop's search, not a second copy of them.
#pragma once

#include <cstdint>
#include <vector>

#include "base/vec3.h"
#include "geometry/polygon_triangulate.h"

namespace quorvelid::Polygon::detail {

// The answer clip_ears must give, at O(m^3).
[[nodiscard]] std::vector<Triangle> plain_clip_ears(std::vector<std::uint32_t> labels,
                                                    std::vector<Point3> points, Point3 n,
                                                    bool cut_from_bridged = false);

}  // namespace quorvelid::Polygon::detail
