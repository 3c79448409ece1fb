// Creating a Boolean's result: the one step of an operation that writes the
// store, after every route has decided its result without it (operand.h is
// the one step that reads it). Each function appends on the calling thread in
// a fixed order, so ids never depend on the worker pool's scheduling. Callers
// hold no table lock.
#pragma once

#include <vector>

#include "base/vec3.h"
#include "boolean/weld.h"
#include "topology/store/store.h"

namespace quorvelid::Boolean {

// The general route's cell: new vertices in welded order, then per face its
// edges, wire and face, then the shells and the cell, each table written under
// one hold (Bulk::add_cell_by_rings).
[[nodiscard]] CellHandle insert_welded(TopologyStore& store, const WeldedBoundary& welded);

// A new box [lo, hi]: Cell::box_cell(lo, hi - lo).
[[nodiscard]] CellHandle insert_box(TopologyStore& store, Point3 lo, Point3 hi);

// One new shell over existing faces (Shell::by_faces) and a new cell with it
// as outer shell: the union of two cells whose boxes do not meet.
[[nodiscard]] CellHandle insert_joined(TopologyStore& store, std::vector<FaceHandle> faces);

}  // namespace quorvelid::Boolean
