/*
 * Reads vertex positions and neighbours from the store's vertex and edge tables. points takes many
 * positions under one shared hold instead of one read per vertex, while distance and
 * vector_between each make two separate point reads.
 */
#include "topology/vertex/vertex.h"

#include <cmath>

namespace quorvelid::Vertex {

Point3 point(const TopologyStore& store, VertexHandle vertex) {
  return store.vertices.read(vertex, [](const VertexRecord& r) { return Point3{r.x, r.y, r.z}; });
}

std::vector<Point3> points(const TopologyStore& store, const std::vector<VertexHandle>& vertices) {
  std::vector<Point3> out;
  out.reserve(vertices.size());
  const SharedHold<TopologyKind::Vertex> hold(store);
  for (const VertexHandle& v : vertices) {
    const VertexRecord& r = hold.at<TopologyKind::Vertex>(v);
    out.push_back({r.x, r.y, r.z});
  }
  return out;
}

std::vector<EdgeHandle> edges(const TopologyStore& store, VertexHandle vertex) {
  return store.parents_of(vertex, &VertexRecord::edges);
}

std::vector<VertexHandle> adjacent_vertices(const TopologyStore& store, VertexHandle vertex) {
  const std::vector<EdgeHandle> list = edges(store, vertex);
  std::vector<VertexHandle> result;
  result.reserve(list.size());
  const SharedHold<TopologyKind::Edge, TopologyKind::Vertex> hold(store);
  for (const EdgeHandle& e : list) {
    const EdgeRecord& r = hold.at<TopologyKind::Edge>(e);
    // The edge's stored ends are compared with the vertex's row index. A self-loop matches start
    // first and so adds the vertex once, and an edge matching neither end is skipped.
    if (r.start == vertex.index) {
      result.push_back(hold.handle_at<TopologyKind::Vertex>(r.end));
    } else if (r.end == vertex.index) {
      result.push_back(hold.handle_at<TopologyKind::Vertex>(r.start));
    }
  }
  return result;
}

Point3 vector_between(const TopologyStore& store, VertexHandle from, VertexHandle to) {
  const Point3 p = point(store, from);
  const Point3 q = point(store, to);
  return q - p;
}

double distance(const TopologyStore& store, VertexHandle a, VertexHandle b) {
  const Point3 p = point(store, a);
  const Point3 q = point(store, b);
  const double dx = q.x - p.x;
  const double dy = q.y - p.y;
  const double dz = q.z - p.z;
  // Example: points (0, 0, 0) and (3, 4, 0) give sqrt((9 + 16) + 0) = 5.
  return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

}  // namespace quorvelid::Vertex
