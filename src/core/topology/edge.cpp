/*
 * Edge readers over an index-addressed store. Each reads the edge record in store.edges.read and
 * copies the needed values out of the lambda. start_point and end_point finish that read before
 * calling Vertex::point, so the edge and vertex reads never nest.
 */
#include "topology/edge.h"

#include "topology/vertex.h"

namespace quorvelid::Edge {

std::pair<VertexHandle, VertexHandle> vertices(const TopologyStore& store, std::uint32_t index) {
  return store.edges.read(index, [](const EdgeRecord& r) { return std::pair{r.start, r.end}; });
}

Point3 start_point(const TopologyStore& store, std::uint32_t index) {
  const VertexHandle v = store.edges.read(index, [](const EdgeRecord& r) { return r.start; });
  return Vertex::point(store, v.index);
}

Point3 end_point(const TopologyStore& store, std::uint32_t index) {
  const VertexHandle v = store.edges.read(index, [](const EdgeRecord& r) { return r.end; });
  return Vertex::point(store, v.index);
}

std::vector<WireHandle> wires(const TopologyStore& store, std::uint32_t index) {
  return store.edges.read(index, [](const EdgeRecord& r) {
    // The parent list is copied inside the read, so the result does not refer to the record after
    // the read ends.
    return std::vector<WireHandle>(r.wires.begin(), r.wires.end());
  });
}

std::vector<FaceHandle> faces(const TopologyStore& store, std::uint32_t index) {
  return store.edges.read(index, [](const EdgeRecord& r) {
    return std::vector<FaceHandle>(r.faces.begin(), r.faces.end());
  });
}

}  // namespace quorvelid::Edge
