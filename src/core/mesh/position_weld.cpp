#include "mesh/position_weld.h"

#include <array>
#include <bit>

#include "base/hash.h"

namespace quorvelid::MeshWeld {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

using PositionKey = std::array<std::uint64_t, 3>;

// Adding +0.0 makes -0.0 into +0.0 and keeps every other value, so equal
// coordinates have equal bits.
std::uint64_t coordinate_key(double v) noexcept { return std::bit_cast<std::uint64_t>(v + 0.0); }

PositionKey position_key(Point3 p) noexcept {
  return {coordinate_key(p.x), coordinate_key(p.y), coordinate_key(p.z)};
}

}  // namespace

// The table holds, per position met, the first vertex at it: 4 bytes a slot
// and at most half full, so that it stays small enough for the caches where
// a map of keys would not (the lookups are the cost of this phase).
Welded weld(const std::vector<Point3>& vertices, CancelPoll& poll) {
  std::size_t size = 16;
  while (size < 2 * vertices.size()) size *= 2;
  const std::size_t mask = size - 1;
  std::vector<std::uint32_t> first(size, kNone);
  Welded out;
  out.id.resize(vertices.size());
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    poll.tick();
    const PositionKey key = position_key(vertices[v]);
    std::size_t slot = mix64(mix64(mix64(key[0]) ^ key[1]) ^ key[2]) & mask;
    while (first[slot] != kNone && position_key(vertices[first[slot]]) != key) {
      slot = (slot + 1) & mask;
    }
    if (first[slot] == kNone) {
      first[slot] = static_cast<std::uint32_t>(v);
      out.id[v] = out.positions++;
    } else {
      out.id[v] = out.id[first[slot]];
    }
  }
  return out;
}

}  // namespace quorvelid::MeshWeld
