/*
 * Writes a Boolean's result into the store in one of three forms: a welded boundary added ring by
 * ring, a box from two corners, or one new shell over existing faces wrapped in a new cell.
 */
#include "boolean/insert.h"

#include <utility>

#include "topology/cell/cell_shapes.h"
#include "topology/shell/shell.h"
#include "topology/store/bulk.h"

namespace quorvelid::Boolean {

CellHandle insert_welded(TopologyStore& store, const WeldedBoundary& welded) {
  return Bulk::add_cell_by_rings(store, welded.positions, welded.existing, welded.faces,
                                 welded.shells);
}

CellHandle insert_box(TopologyStore& store, Point3 lo, Point3 hi) {
  // Side lengths are hi - lo per axis: lo (1, 2, 3) and hi (4, 6, 8) give a 3 by 4 by 5 box.
  return Cell::box_cell(store, lo, hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
}

CellHandle insert_joined(TopologyStore& store, std::vector<FaceHandle> faces) {
  const ShellHandle shell = Shell::by_faces(store, std::move(faces));
  return store.add_cell(shell, {});
}

}  // namespace quorvelid::Boolean
