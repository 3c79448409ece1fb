// Reading a cell into polygons: the one phase of a Boolean operation that reads
// the store (on the calling thread, before anything is created).
//
// Phases: (1) per shell, per face its vertex rings (outer ring, then holes)
// with their positions; a face without a plane (fewer than 3 distinct points,
// no area) is skipped. (2) Faces of a shell that walk a shared edge (two end
// vertices, compared by row) the same way are turned to agree, component by
// component from its first face. (3) Each component is then turned outward by
// the sign of its signed volume: positive for the outer shell, negative for an
// inner shell (a void is bounded by faces facing into it). (4) Holes are
// bridged into the outer ring, so every face is one simple ring. (5) The
// operand is found convex or not by its edges (is_convex below).
#pragma once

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
  // True when the polygons bound a convex solid: one shell, no face skipped
  // and none with holes, every edge walked once each way by two faces, every
  // face convex and every edge convex (the dihedral test: the face on one side
  // of an edge turns away from the plane of the other, within
  // kConvexTolerance). A closed surface convex at every edge bounds a convex
  // solid, so each polygon has the whole operand behind its plane.
  bool convex = false;
};

// The sine of the greatest outward fold (at an edge or a face corner) still
// taken as flat by the convexity test: far below any fold a model draws, well
// above the rounding of unit normals.
inline constexpr double kConvexTolerance = 1e-10;

[[nodiscard]] Operand read_operand(const TopologyStore& store, CellHandle cell);
// The same from the cell's rings as Bulk::read_cell_rings gives them (taken
// over: its rings are turned in place). Cost: linear in the rings' total
// length, one list per polygon. on_worker: it runs on a pool thread while the
// caller waits (and polls the hook itself), so its polls read the flag the
// caller raises and never call the hook.
[[nodiscard]] Operand read_operand(Bulk::CellRings rings, bool on_worker = false);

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
