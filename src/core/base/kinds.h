// Entity kinds, their type codes, names and dimensions.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvelid {

// Tag order is the order of the store's tables.
enum class TopologyKind : std::uint8_t {
  Vertex = 0,
  Edge = 1,
  Wire = 2,
  Face = 3,
  Shell = 4,
  Cell = 5,
  CellComplex = 6,
  Cluster = 7,
};

inline constexpr int kKindCount = 8;

// 1 shifted left by the kind: Vertex 1, Edge 2, ... Cluster 128.
[[nodiscard]] constexpr std::uint32_t type_code(TopologyKind k) noexcept {
  return 1u << static_cast<unsigned>(k);
}

[[nodiscard]] constexpr std::string_view type_name(TopologyKind k) noexcept {
  constexpr std::string_view names[kKindCount] = {"Vertex", "Edge", "Wire",        "Face",
                                                  "Shell",  "Cell", "CellComplex", "Cluster"};
  return names[static_cast<unsigned>(k) & 7u];
}

[[nodiscard]] constexpr int dimension(TopologyKind k) noexcept {
  constexpr int dims[kKindCount] = {0, 1, 1, 2, 2, 3, 3, 3};
  return dims[static_cast<unsigned>(k) & 7u];
}

}  // namespace quorvelid
