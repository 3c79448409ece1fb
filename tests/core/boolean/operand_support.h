// Operands and clipped pieces for the Boolean kernel tests, through the
// production path: read_cells (the one store reader) then read_operand, and
// clip_pieces grouped back by polygon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "boolean/clip.h"
#include "boolean/operand.h"
#include "topology/store/store.h"

namespace quorvelid::testing {

// The cell's polygons as a Boolean operation reads them.
inline Boolean::Operand operand_of(const TopologyStore& store, CellHandle cell) {
  return Boolean::read_operand(Boolean::read_cells(store, cell, cell).first.rings);
}

// clip_pieces' rings grouped by polygon in input order, a polygon kept whole
// as its own ring.
inline std::vector<std::vector<std::vector<Point3>>> clipped_by_polygon(
    const std::vector<Boolean::Polygon>& polygons, const Boolean::BspTree& tree,
    Boolean::CoplanarRule rule, bool keep_inside, const std::optional<Boolean::Box>& region) {
  Boolean::Pieces pieces = Boolean::clip_pieces(polygons, tree, rule, keep_inside, region);
  std::vector<std::vector<std::vector<Point3>>> out(polygons.size());
  for (std::size_t k = 0; k < pieces.rings.size(); ++k) {
    std::vector<Point3>& r = pieces.rings[k];
    const std::uint32_t i = pieces.polygon[k];
    out[i].push_back(r.empty() ? polygons[i].points : std::move(r));
  }
  return out;
}

}  // namespace quorvelid::testing
