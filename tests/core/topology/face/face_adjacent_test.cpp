// Face adjacency on a ring of many edges, where the result list outgrows the
// linear de-duplication: the same faces, in the same order, as a plain scan of
// the results built so far.
#include <algorithm>
#include <cmath>
#include <random>

#include "support/shapes.h"
#include "topology/edge/edge.h"
#include "topology/face/face.h"

namespace quorvelid::testing {
namespace {

using FaceAdjacency = FaceFixture;

// The plain version: each face of each edge, once, this face excluded, found
// by scanning the output.
std::vector<FaceHandle> plain_adjacent_faces(const TopologyStore& store, FaceHandle face) {
  std::vector<FaceHandle> out;
  for (const EdgeHandle& e : Face::edges(store, face)) {
    for (const FaceHandle& f : Edge::faces(store, e)) {
      if (f != face && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
  }
  return out;
}

TEST_F(FaceAdjacency, ManyNeighboursKeepTheOrderOfFirstMeeting) {
  // A cap of n edges; around it triangles on single edges, quads over runs of
  // edges (met again after first listed), the flipped cap (every edge), and a
  // holed face whose hole is the cap's ring, all made in a shuffled order.
  constexpr std::size_t n = 150;
  std::vector<VertexHandle> v;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 2.0 * 3.141592653589793 * static_cast<double>(i) / n;
    v.push_back(store.add_vertex(std::cos(t), std::sin(t), 0.0));
  }
  const FaceHandle cap = face(Wire::by_vertices(store, v, true));
  std::mt19937 rng(5);
  std::vector<std::size_t> starts(n);
  for (std::size_t i = 0; i < n; ++i) starts[i] = i;
  std::shuffle(starts.begin(), starts.end(), rng);
  for (const std::size_t i : starts) {
    const VertexHandle apex = store.add_vertex(0.0, 0.0, 1.0 + static_cast<double>(i));
    const std::size_t run = 1 + rng() % 4;
    std::vector<VertexHandle> corners;
    for (std::size_t k = 0; k <= run; ++k) corners.push_back(v[(i + k) % n]);
    corners.push_back(apex);
    (void)face(Wire::by_vertices(store, corners, true));
    if (i % 37 == 0) (void)Face::flip(store, cap);
  }
  const FaceHandle outer = unit_square_face();
  (void)face(Face::external_boundary(store, outer), {Wire::by_vertices(store, v, true)});
  const std::vector<FaceHandle> got = Face::adjacent_faces(store, cap);
  EXPECT_GT(got.size(), n);
  EXPECT_EQ(got, plain_adjacent_faces(store, cap));
  // Below the switch to the hash set as well.
  const std::vector<FaceHandle> few = Face::adjacent_faces(store, outer);
  EXPECT_EQ(few, plain_adjacent_faces(store, outer));
}

}  // namespace
}  // namespace quorvelid::testing
