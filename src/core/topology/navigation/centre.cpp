/*
 * Computes centres of an entity of any kind, both as points and as new vertices. centroid_point
 * averages whatever Navigate::vertices lists. center_of_mass_point dispatches on the handle's kind
 * to that kind's own centre, and the cell complex case is weighted by cell volumes here. centroid
 * and center_of_mass only add a vertex at the computed point, so each call writes exactly one
 * vertex to the store.
 */
#include "topology/navigation/centre.h"

#include <optional>
#include <vector>

#include "base/cancel.h"
#include "base/tolerances.h"
#include "geometry/point_bounds.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/cluster/cluster.h"
#include "topology/edge/edge.h"
#include "topology/face/face_measure.h"
#include "topology/navigation/navigate.h"
#include "topology/shell/shell_measure.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::Centre {

Point3 centroid_point(const TopologyStore& store, TopologyHandle h) {
  return PointBounds::mean_of(Vertex::points(store, Navigate::vertices(store, h)));
}

Point3 complex_center_of_mass(const TopologyStore& store, CellComplexHandle complex) {
  // Worked case: cells of volume 1 at (0,0,0) and 3 at (4,0,0). The origin is (0,0,0), so w = 4
  // and sx = 3 * 4 = 12, and the result is (12/4, 0, 0) + origin = (3,0,0).
  double w = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
  // The centres are summed as offsets from the first cell's centre, so the
  // sums stay as small as the complex wherever it lies.
  std::optional<Point3> origin;
  // Ticked once per cell, so a complex with many cells can be cancelled partway through the walk.
  CancelPoll poll(16);
  for (const CellHandle& c : CellComplex::cells(store, complex)) {
    const double v = Cell::volume(store, c);
    const Point3 centre = Cell::center_of_mass(store, c);
    if (!origin) origin = centre;
    const Point3 m = centre - *origin;
    w += v;
    sx += v * m.x;
    sy += v * m.y;
    sz += v * m.z;
    poll.tick();
  }
  // The negated test also sends a NaN total to the origin. It returns before *origin is read when
  // the complex has no cells, since w then stays 0 and origin stays empty.
  if (!(w > tol::kDegenerate)) return {0.0, 0.0, 0.0};
  return Point3{sx / w, sy / w, sz / w} + *origin;
}

Point3 center_of_mass_point(const TopologyStore& store, TopologyHandle h) {
  switch (h.kind) {
    case TopologyKind::Vertex:
      return Vertex::point(store, h.as<TopologyKind::Vertex>());
    case TopologyKind::Edge: {
      const Point3 s = Edge::start_point(store, h.as<TopologyKind::Edge>());
      const Point3 e = Edge::end_point(store, h.as<TopologyKind::Edge>());
      // An edge's centre is the plain midpoint of its two end positions, whatever lies between
      // them.
      return {(s.x + e.x) * 0.5, (s.y + e.y) * 0.5, (s.z + e.z) * 0.5};
    }
    case TopologyKind::Wire:
      return Wire::center_of_mass(store, h.as<TopologyKind::Wire>());
    case TopologyKind::Face:
      return Face::center_of_mass(store, h.as<TopologyKind::Face>());
    case TopologyKind::Shell:
      return Shell::center_of_mass(store, h.as<TopologyKind::Shell>());
    case TopologyKind::Cell:
      return Cell::center_of_mass(store, h.as<TopologyKind::Cell>());
    case TopologyKind::CellComplex:
      return complex_center_of_mass(store, h.as<TopologyKind::CellComplex>());
    case TopologyKind::Cluster:
      return Cluster::center_of_mass(store, h.as<TopologyKind::Cluster>());
  }
  // Reached only for a kind value outside the enumerators, because every listed case returns.
  return {0.0, 0.0, 0.0};
}

VertexHandle centroid(TopologyStore& store, TopologyHandle h) {
  const Point3 p = centroid_point(store, h);
  // A new vertex is added even when one already sits at this position or the point is the origin
  // fallback.
  return store.add_vertex(p.x, p.y, p.z);
}

VertexHandle center_of_mass(TopologyStore& store, TopologyHandle h) {
  const Point3 p = center_of_mass_point(store, h);
  return store.add_vertex(p.x, p.y, p.z);
}

}  // namespace quorvelid::Centre
