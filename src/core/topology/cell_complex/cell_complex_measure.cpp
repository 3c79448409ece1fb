/*
 * Sums cell volumes over the complex and measures its boundary area. Area counts, for each face of
 * faces(), how many of its parent cells belong to the complex, and adds only faces with a count of
 * exactly one.
 */
#include "topology/cell_complex/cell_complex_measure.h"

#include <vector>

#include "base/cancel.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
#include "topology/store/handle_set.h"

namespace quorvelid::CellComplex {

double volume(const TopologyStore& store, CellComplexHandle complex) {
  // -0.0 is the additive identity: x + -0.0 is x for every x, including -0.0, whereas starting
  // from +0.0 would turn an all -0.0 sum into +0.0.
  double total = -0.0;
  CancelPoll poll(16);
  for (const CellHandle& c : cells(store, complex)) {
    total += Cell::volume(store, c);
    poll.tick();
  }
  return total;
}

double area(const TopologyStore& store, CellComplexHandle complex) {
  const std::vector<CellHandle> members = cells(store, complex);
  HandleSet<TopologyKind::Cell> in_complex(members.begin(), members.end());
  double total = -0.0;
  CancelPoll poll(256);
  for (const FaceHandle& f : faces(store, complex)) {
    std::size_t listed = 0;
    // Each Face::cells entry counts separately, so a face listing the same member twice gives
    // listed = 2 and is left out.
    for (const CellHandle& c : Face::cells(store, f)) listed += in_complex.count(c);
    if (listed == 1) total += Face::area(store, f);
    poll.tick();
  }
  return total;
}

}  // namespace quorvelid::CellComplex
