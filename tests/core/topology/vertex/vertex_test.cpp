#include "topology/vertex/vertex.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace quorvelid {
namespace {

// The vector runs from the first vertex to the second, each component the
// plain difference (not rounded through a length and a unit direction).
TEST(VertexVectorBetween, RunsFromFirstToSecond) {
  TopologyStore store;
  const VertexHandle a = store.add_vertex(0.1, 0.2, -3.0);
  const VertexHandle b = store.add_vertex(0.3, -0.7, 5.5);
  const Point3 v = Vertex::vector_between(store, a, b);
  EXPECT_EQ(v.x, 0.3 - 0.1);
  EXPECT_EQ(v.y, -0.7 - 0.2);
  EXPECT_EQ(v.z, 5.5 - -3.0);
  const Point3 back = Vertex::vector_between(store, b, a);
  EXPECT_EQ(back.x, 0.1 - 0.3);
  const Point3 zero = Vertex::vector_between(store, a, a);
  EXPECT_EQ(zero.x, 0.0);
  EXPECT_EQ(zero.y, 0.0);
  EXPECT_EQ(zero.z, 0.0);
}

// A vertex past its table is refused, whichever end it is.
TEST(VertexVectorBetween, VertexPastTheTableThrows) {
  TopologyStore store;
  const VertexHandle a = store.add_vertex(0, 0, 0);
  EXPECT_THROW((void)Vertex::vector_between(store, a, VertexHandle{0, 3}), StaleHandleError);
  EXPECT_THROW((void)Vertex::vector_between(store, VertexHandle{0, 3}, a), StaleHandleError);
}

}  // namespace
}  // namespace quorvelid
