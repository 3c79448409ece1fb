// Mesh vertices numbered by exact position: the corners a cell's faces list
// apart (one mesh vertex per face) are one surface corner where their
// positions are equal bit for bit, as the faces sharing a store vertex carry
// them. No tolerance.
#pragma once

#include <cstdint>
#include <vector>

#include "base/cancel.h"
#include "base/vec3.h"

namespace quorvelid::MeshWeld {

struct Welded {
  std::vector<std::uint32_t> id;  // the position number of each mesh vertex
  std::uint32_t positions = 0;
};

// Each vertex gets the number of its position, first come first numbered
// (-0.0 is 0.0). Fewer than 4294967295 vertices.
[[nodiscard]] Welded weld(const std::vector<Point3>& vertices, CancelPoll& poll);

}  // namespace quorvelid::MeshWeld
