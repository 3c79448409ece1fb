/*
 * Tests the edge queries and constructors on a store from the wire fixture. Each test makes
 * vertices and edges, through the store or the fixture's edge helper, and then checks points,
 * handle ids and rows, and the counts in store.stats(). The first entry of stats() counts vertices
 * and the second counts edges, as the zero-length test's 6 and 3 show. The cases cover one shared
 * edge per vertex pair, stale handles, neighbour order on the short and the hash-set paths,
 * segment geometry at several tolerances, and edges derived from several threads at once.
 */
#include "topology/edge/edge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "support/shapes.h"
#include "topology/vertex/vertex.h"

namespace quorvelid {
namespace {

// Compares each coordinate with exact equality, so callers must pass the very doubles the code
// computes, such as the reciprocal product in the origin-direction test.
void expect_point(Point3 p, Point3 q) {
  EXPECT_EQ(p.x, q.x);
  EXPECT_EQ(p.y, q.y);
  EXPECT_EQ(p.z, q.z);
}

using EdgeKernel = testing::WireFixture;

TEST_F(EdgeKernel, PointReadersFollowTheStoredDirection) {
  const EdgeHandle e = edge({1, 2, 3}, {4, 5, 6});
  expect_point(Edge::start_point(store, e), {1, 2, 3});
  expect_point(Edge::end_point(store, e), {4, 5, 6});
  // The pair is recorded once: the reverse request returns the same edge.
  const auto [s, t] = Edge::vertices(store, e);
  // Swapping the vertices finds the recorded pair and returns e, not a new edge; the start point
  // checked after it shows the stored direction is still s to t.
  EXPECT_EQ(store.add_edge(t, s), e);
  expect_point(Edge::start_point(store, e), {1, 2, 3});
}

// A vertex made after many neighbours is the higher row of every pair key it is
// in; the edge map must still spread those keys (clustered keys make its probe
// runs, and the time of each insert, grow with the number of spokes).
TEST_F(EdgeKernel, HubVertexMadeLastSharesEachOfItsEdges) {
  constexpr std::uint32_t kSpokes = 10000;
  std::vector<VertexHandle> rim;
  for (std::uint32_t i = 0; i < kSpokes; ++i) rim.push_back(store.add_vertex(i, 0, 0));
  const VertexHandle hub = store.add_vertex(0, 1, 0);
  std::vector<EdgeHandle> spokes;
  for (const VertexHandle& v : rim) spokes.push_back(store.add_edge(v, hub));
  // Asking again with the hub first must find each stored spoke, and stats()[1] must still count
  // only the kSpokes edges from the first loop.
  for (std::uint32_t i = 0; i < kSpokes; ++i) EXPECT_EQ(store.add_edge(hub, rim[i]), spokes[i]);
  EXPECT_EQ(store.stats()[1], kSpokes);
}

TEST_F(EdgeKernel, ReadersOfAMissingRowThrow) {
  // A fresh store has no edge rows, so both row 0 and row 3 are missing and each reader throws
  // StaleHandleError instead of reading.
  EXPECT_THROW((void)Edge::start_point(store, EdgeHandle{0, 0}), StaleHandleError);
  EXPECT_THROW((void)Edge::adjacent_edges(store, EdgeHandle{7, 3}), StaleHandleError);
}

TEST_F(EdgeKernel, ByOriginDirectionLengthCreatesStartThenEnd) {
  // Direction (0,3,4) has length 5, so the unit direction is about (0,0.6,0.8); scaled by 10 and
  // added to (1,1,1), the end lands near (1,7,9).
  const EdgeHandle e = Edge::by_origin_direction_length(store, {1, 1, 1}, {0, 3, 4}, 10);
  const auto [s, t] = Edge::vertices(store, e);
  // Rows 0 and 1 and the rising ids show the start vertex is made first, then the end vertex, then
  // the edge.
  EXPECT_EQ(s.index, 0u);
  EXPECT_EQ(t.index, 1u);
  EXPECT_LT(s.id, t.id);
  EXPECT_LT(t.id, e.id);
  // The unit direction is the direction times the reciprocal of its length.
  const double inv = 1.0 / 5.0;
  expect_point(Vertex::point(store, t), {1, (3 * inv) * 10 + 1, (4 * inv) * 10 + 1});
}

TEST_F(EdgeKernel, ByOriginDirectionLengthWithoutDirectionIsZeroLength) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Zero, NaN and infinite directions give no usable unit direction, so each call makes an edge
  // whose end sits on the origin.
  for (const Point3 d : {Point3{0, 0, 0}, Point3{nan, 0, 0}, Point3{INFINITY, 0, 0}}) {
    const EdgeHandle e = Edge::by_origin_direction_length(store, {2, 3, 4}, d, 5);
    expect_point(Edge::end_point(store, e), {2, 3, 4});
  }
  // Each of the three calls still makes two vertices and one edge, giving 6 and 3: the end vertex
  // is a separate vertex even at the same point.
  EXPECT_EQ(store.stats()[0], 6u);
  EXPECT_EQ(store.stats()[1], 3u);
}

TEST_F(EdgeKernel, WiresListEveryOccurrenceAndFacesEachFaceOnce) {
  const EdgeHandle e = edge({0, 0, 0}, {1, 0, 0});
  // w1 uses e twice, once in each orientation, and w2 uses it once; wires() lists every use, so w1
  // appears twice.
  const WireHandle w1 = store.add_wire({e, e}, {true, false}, false);
  const WireHandle w2 = store.add_wire({e}, {true}, false);
  EXPECT_EQ(Edge::wires(store, e), (std::vector<WireHandle>{w1, w1, w2}));
  // The checks show: no face gives false; f1 alone gives false, and faces() lists f1 only once
  // although it holds both wires; two distinct faces give true.
  EXPECT_FALSE(Edge::is_manifold(store, e));
  const FaceHandle f1 = store.add_face(w1, {w2});
  EXPECT_EQ(Edge::faces(store, e), (std::vector<FaceHandle>{f1}));
  EXPECT_FALSE(Edge::is_manifold(store, e));
  const FaceHandle f2 = store.add_face(w2, {});
  EXPECT_EQ(Edge::faces(store, e), (std::vector<FaceHandle>{f1, f2}));
  EXPECT_TRUE(Edge::is_manifold(store, e));
}

TEST_F(EdgeKernel, AdjacentEdgesStartVertexFirstWithoutRepeats) {
  const VertexHandle a = store.add_vertex(0, 0, 0);
  const VertexHandle b = store.add_vertex(1, 0, 0);
  const VertexHandle c = store.add_vertex(0, 1, 0);
  const EdgeHandle ab = store.add_edge(a, b);
  const EdgeHandle bc = store.add_edge(b, c);
  const EdgeHandle ca = store.add_edge(c, a);
  // For ab the start vertex a contributes ca first, then the end vertex b contributes bc; for bc,
  // vertex b gives ab and then c gives ca.
  EXPECT_EQ(Edge::adjacent_edges(store, ab), (std::vector<EdgeHandle>{ca, bc}));
  EXPECT_EQ(Edge::adjacent_edges(store, bc), (std::vector<EdgeHandle>{ab, ca}));
  // reverse gives a handle distinct from ab on the same two vertices; it is listed once, at vertex
  // a, and skipped when met again at b.
  const EdgeHandle ba = Edge::reverse(store, ab);
  EXPECT_EQ(Edge::adjacent_edges(store, ab), (std::vector<EdgeHandle>{ca, ba, bc}));
  // The edge itself is skipped by id and row: a handle with another id is a stranger.
  EXPECT_EQ(Edge::adjacent_edges(store, EdgeHandle{ab.id + 100, ab.index}).front(), ab);
}

// Past the short scan the duplicate check goes through a hash set: a hub whose
// edges also meet at the far vertex (parallel edges, a self-loop) must give the
// order of the plain scan over both vertex lists.
TEST_F(EdgeKernel, AdjacentEdgesOfAHubMatchThePlainScan) {
  const VertexHandle hub = store.add_vertex(0, 0, 0);
  const VertexHandle far = store.add_vertex(1, 0, 0);
  const EdgeHandle e = store.add_edge(hub, far);
  // Every third step adds an unshared far-to-hub edge (34 for i = 0..99) and every seventh adds a
  // far spoke (15); with the self-loop this gives 100 + 34 + 15 + 1 neighbours.
  for (int i = 0; i < 100; ++i) {
    store.add_edge(hub, store.add_vertex(i, 1, 0));
    if (i % 3 == 0) store.add_edge_no_share(far, hub);
    if (i % 7 == 0) store.add_edge(far, store.add_vertex(i, 2, 0));
  }
  store.add_edge_no_share(far, far);
  // The reference walks the hub list and then the far list, skips e and keeps only first
  // occurrences, so each parallel edge sits at its hub position.
  std::vector<EdgeHandle> plain;
  for (const VertexHandle v : {hub, far}) {
    for (const EdgeHandle& h : Vertex::edges(store, v)) {
      if (h != e && std::find(plain.begin(), plain.end(), h) == plain.end()) plain.push_back(h);
    }
  }
  EXPECT_EQ(plain.size(), 100u + 34u + 15u + 1u);
  EXPECT_EQ(Edge::adjacent_edges(store, e), plain);
}

TEST_F(EdgeKernel, SharedVerticesInFirstEdgeOrder) {
  const VertexHandle a = store.add_vertex(0, 0, 0);
  const VertexHandle b = store.add_vertex(1, 0, 0);
  const EdgeHandle ab = store.add_edge(a, b);
  const EdgeHandle ba = Edge::reverse(store, ab);
  const EdgeHandle loop = store.add_edge(a, a);
  EXPECT_EQ(Edge::shared_vertices(store, ab, ba), (std::vector<VertexHandle>{a, b}));
  EXPECT_EQ(Edge::shared_vertices(store, loop, ab), (std::vector<VertexHandle>{a}));
  EXPECT_EQ(Edge::shared_vertices(store, ab, edge({0, 0, 0}, {1, 0, 0})),
            (std::vector<VertexHandle>{}));
}

TEST_F(EdgeKernel, ClosestPointClampsToTheSegment) {
  const EdgeHandle e = edge({0, 0, 0}, {2, 0, 0});
  // (1,5,5) projects to parameter 0.5, inside the segment; (-3,1,0) and (9,1,0) fall before and
  // after it and clamp to the end points.
  expect_point(Edge::closest_point(store, e, {1, 5, 5}), {1, 0, 0});
  expect_point(Edge::closest_point(store, e, {-3, 1, 0}), {0, 0, 0});
  expect_point(Edge::closest_point(store, e, {9, 1, 0}), {2, 0, 0});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN query gives a NaN parameter rather than a clamped one.
  EXPECT_TRUE(std::isnan(Edge::projection_parameter(store, e, {nan, 0, 0})));
  // A zero-length edge returns its single point for any query.
  const EdgeHandle z = edge({3, 3, 3}, {3, 3, 3});
  expect_point(Edge::closest_point(store, z, {9, 9, 9}), {3, 3, 3});
}

// One row of the parameter table: two segments, a tolerance, and the expected is_parallel and
// is_collinear answers.
struct LineCase {
  Point3 a0, a1, b0, b1;
  double tolerance;
  bool parallel;
  bool collinear;
};

class EdgeCollinear : public EdgeKernel, public ::testing::WithParamInterface<LineCase> {};

TEST_P(EdgeCollinear, ParallelDirectionsOnOneLine) {
  const LineCase c = GetParam();
  const EdgeHandle a = edge(c.a0, c.a1);
  const EdgeHandle b = edge(c.b0, c.b1);
  EXPECT_EQ(Edge::is_parallel(store, a, b, c.tolerance), c.parallel);
  EXPECT_EQ(Edge::is_collinear(store, a, b, c.tolerance), c.collinear);
}

// In order: opposite directions on one line; parallel but 1 apart in y; 5e-5 apart in z, inside
// 1e-4; a slight bend in z, neither; a zero-length edge on b's line, both; a zero-length edge off
// the line, parallel only; two zero-length edges at one point, both; identical edges at tolerance
// 0, neither.
INSTANTIATE_TEST_SUITE_P(
    EdgeLines, EdgeCollinear,
    ::testing::Values(LineCase{{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {2, 0, 0}, 1e-4, true, true},
                      LineCase{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1e-4, true, false},
                      LineCase{{0, 0, 0}, {1, 0, 0}, {0, 0, 5e-5}, {1, 0, 5e-5}, 1e-4, true, true},
                      LineCase{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3.1}, 1e-4, false, false},
                      LineCase{{5, 0, 0}, {5, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1e-4, true, true},
                      LineCase{{5, 1, 0}, {5, 1, 0}, {0, 0, 0}, {1, 0, 0}, 1e-4, true, false},
                      LineCase{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 1e-4, true, true},
                      LineCase{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0.0, false, false}));

TEST_F(EdgeKernel, Intersect2DMarginsAndInterpolatedZ) {
  // In plan a crosses b at x = 1, its parameter 0.5, where a's z has risen from 0 to 1; the result
  // takes that interpolated z from a.
  const EdgeHandle a = edge({0, 0, 0}, {2, 0, 2});
  const EdgeHandle b = edge({1, -1, 0}, {1, 1, 0});
  const auto p = Edge::intersect_2d(store, a, b, 1e-4);
  ASSERT_TRUE(p.has_value());
  expect_point(*p, {1, 0, 1});
  const EdgeHandle c = edge({0, 0, 0}, {1, 0, 0});
  const EdgeHandle d = edge({1.05, -1, 0}, {1.05, 1, 0});
  // d stands 0.05 past the end of c: a margin of 0.1 accepts it and 1e-4 refuses it.
  EXPECT_TRUE(Edge::intersect_2d(store, c, d, 0.1).has_value());
  EXPECT_FALSE(Edge::intersect_2d(store, c, d, 1e-4).has_value());
  // Parallel at tolerance 0: the division gives infinities, refused by the ranges.
  const EdgeHandle e = edge({0, 1, 0}, {1, 1, 0});
  EXPECT_FALSE(Edge::intersect_2d(store, c, e, 0.0).has_value());
}

TEST_F(EdgeKernel, DerivedEdgesOnWorkerThreads) {
  const EdgeHandle e = edge({0, 0, 0}, {4, 0, 0});
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        (void)Edge::split_at(store, e, 0.5);
        (void)Edge::adjacent_edges(store, e);
        (void)Edge::reverse(store, e);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const auto stats = store.stats();
  // Each iteration makes one midpoint vertex and two half edges in split_at and one edge in
  // reverse, so vertices rise from 2 by 800 and edges from 1 by 3 × 800.
  EXPECT_EQ(stats[0], 2u + kThreads * kEach);
  EXPECT_EQ(stats[1], 1u + 3u * kThreads * kEach);
  // Every derived edge touches an end of e (each half one end, each reversed copy both) and none
  // repeats, so the count is all 2400 derived edges.
  EXPECT_EQ(Edge::adjacent_edges(store, e).size(), 3u * kThreads * kEach);
}

}  // namespace
}  // namespace quorvelid
