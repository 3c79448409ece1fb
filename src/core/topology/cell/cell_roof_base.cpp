/*
 * Reads a roof or pyramid base into its outer vertex ring and positions, and builds the faces the
 * roof builders close with. roof_base takes the first ring of Face::vertex_rings as the outer one
 * and records whether more rings exist. flip_outer uses that flag to choose between a plain flip
 * and a bottom without holes.
 */
#include "topology/cell/cell_roof_base.h"

#include "topology/face/face.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::Cell {

Point3 RoofBase::mean() const {
  // Without positions the origin is returned, which avoids a division by zero.
  if (points.empty()) return {0.0, 0.0, 0.0};
  Point3 sum{0.0, 0.0, 0.0};
  for (const Point3& p : points) sum = sum + p;
  const double n = static_cast<double>(points.size());
  return {sum.x / n, sum.y / n, sum.z / n};
}

RoofBase roof_base(const TopologyStore& store, FaceHandle base) {
  RoofBase b;
  std::vector<std::vector<VertexHandle>> rings = Face::vertex_rings(store, base);
  b.has_holes = rings.size() > 1;
  // A face that yields no rings leaves both vertices and points empty.
  if (!rings.empty()) b.vertices = std::move(rings.front());
  b.points = Vertex::points(store, b.vertices);
  return b;
}

FaceHandle flip_outer(TopologyStore& store, FaceHandle base, const RoofBase& b) {
  if (!b.has_holes) return Face::flip(store, base);
  // Reversing only the outer wire drops the holes, so the bottom covers the same whole outline the
  // roof closes over.
  const WireHandle reversed = Wire::reverse(store, Face::external_boundary(store, base));
  return store.add_face(reversed, {});
}

FaceHandle closed_face(TopologyStore& store, std::vector<VertexHandle> ring) {
  return store.add_face(Wire::by_vertices(store, std::move(ring), true), {});
}

}  // namespace quorvelid::Cell
