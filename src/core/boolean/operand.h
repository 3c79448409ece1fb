// Reading a cell into polygons: the one phase of a Boolean operation that reads
// the store (before anything is created). read_cells reads both operands once:
// their faces, their rings and what the routes decide by (bounding boxes, the
// axis-aligned-box test); read_operand then turns the rings into polygons
// without the store. The result is created by insert.h, the one step that
// writes it.
//
// read_operand's steps, each a function of operand.cpp: find_planes (per
// face its plane from its outer ring; a face without one, fewer than 3
// distinct points or no area, is skipped), then per shell orient_shell:
// link_faces (faces that walk a shared edge, two end vertices compared by row)
// and turn_components (faces walked the same way are turned to agree,
// component by component from its first face, and each component turned
// outward by the sign of its signed volume: positive for the outer shell,
// negative for an inner shell, whose void is bounded by faces facing into it);
// then is_convex (Operand::convex, by its edges) and bridge_holes (every face
// one simple ring).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "boolean/polygon.h"
#include "topology/store/bulk.h"
#include "topology/store/store.h"

namespace quorvelid::Boolean {

struct Operand {
  std::vector<Polygon> polygons;
  // Cell::vertices with their positions: results reuse them where they weld.
  std::vector<std::pair<VertexHandle, Point3>> vertices;
  // True when the polygons bound a convex solid: one shell whose faces are
  // one component linked across shared edges, no face skipped and none with
  // holes, every edge walked once each way by two faces, every face convex
  // and every edge convex (the dihedral test: the face on one side of an edge
  // turns away from the plane of the other, within tol::kFlatSine). A
  // connected closed surface convex at every edge bounds a convex solid, so
  // each polygon has the whole operand behind its plane; two convex solids in
  // one shell (a union of solids apart) pass every edge test but not this.
  bool convex = false;
};

// One operand as read from the store.
struct CellRead {
  // Cell::faces: the union of two cells whose boxes do not meet reuses them.
  std::vector<FaceHandle> faces;
  // The number of faces of the outer shell (the first of `faces`).
  std::size_t outer_faces = 0;
  // Bulk::read_cell_rings: the general route's polygons come from them.
  Bulk::CellRings rings;
  // Cell::bounding_box: the box of Cell::vertices' positions.
  Box box{};
  // Exactly 6 faces, each with an outer-ring normal (Face::normal: the unit
  // Newell normal of its outer ring) equal within 1e-10 per component to one of
  // +X, -X, +Y, -Y, +Z, -Z, all six present.
  bool axis_aligned_box = false;
  // Shell::is_closed of the outer shell: an operand with an open outer shell
  // bounds no solid and is refused.
  bool closed = false;
  // Every vertex position finite: a NaN or infinite coordinate is refused.
  bool finite = false;
  // Cell::volume (cached in the cell) and the area of its rings (per face the
  // outer ring's less its holes'): an operand thinner on average (twice the
  // volume over the area) than the weld's merge step has no volume the
  // Boolean can keep, and is refused.
  double volume = 0.0;
  double area = 0.0;
};

// Reads cell a, then cell b: each one's faces first, then its rings (large
// operands side by side on the pool; A's error comes out first, as when read
// in turn). Throws StaleHandleError for a cell row past its table. Cost: linear
// in the rings' total length.
[[nodiscard]] std::pair<CellRead, CellRead> read_cells(const TopologyStore& store, CellHandle a,
                                                       CellHandle b);

// A cell's polygons from its rings as read_cells gives them (taken over: its
// rings are turned in place). Cost: linear in the rings' total
// length, one list per polygon.
[[nodiscard]] Operand read_operand(Bulk::CellRings rings);

// The most polygons, and the most ring points, a Boolean takes at once: it
// numbers both in 32 bits (the clip's polygon numbers, B's polygons numbered
// after A's as the pieces' sources, the weld's points, vertices and edges),
// with UINT32_MAX standing for none.
inline constexpr std::uint64_t kMaxBooleanCount = std::uint64_t{UINT32_MAX} - 1;

// Refuses a Boolean of more than `limit` polygons (faces) or ring points, with
// the store's MemoryError for a creation no table can take: "cannot allocate
// {faces} faces", else "cannot allocate {points} vertices". The general route
// calls it as it starts, on both operands together, and on the pieces the cuts
// keep (cutting adds points) before they are welded: the steps after it number
// without checking.
void check_counts(std::uint64_t faces, std::uint64_t points,
                  std::uint64_t limit = kMaxBooleanCount);

// One ring made of the outer ring and its holes: each hole is joined by a
// bridge walked both ways to an entry of the ring built so far that it sees
// without crossing the outline (the face triangulation's bridging, holes in
// order of decreasing greatest u). Holes wind against the outer ring (about
// its normal) in the result whatever their stored winding. Holes with fewer
// than 3 points or no area are left out, as is a hole with no outline towards
// +u of its top point; an outer ring with no plane comes back alone.
[[nodiscard]] std::vector<Point3> bridge_holes(std::vector<Point3> outer,
                                               const std::vector<std::vector<Point3>>& holes);

}  // namespace quorvelid::Boolean
