/*
 * Checks how Wire builds, reads, reverses and closes walks over edges held in the store each test
 * gets from WireFixture. by_vertices reuses an edge already joining two consecutive vertices in
 * either direction, and records false where the walk runs against that edge's stored direction.
 * by_edges takes the edges in the order given and derives the flags itself. vertices,
 * orientations, start_vertex and end_vertex read the walk back from those flags, so reverse and
 * close are checked through them. Store stats taken before and after a call show whether anything
 * was created.
 */
#include "topology/wire/wire.h"

#include "base/errors.h"
#include "support/shapes.h"

namespace quorvelid::testing {
namespace {

using WireBuild = WireFixture;

TEST_F(WireBuild, ByVerticesClosedSquareHasOneEdgePerVertex) {
  const auto p = vs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  // Four vertices closed give four edges, the last running from p[3] back to p[0]; none existed
  // before, so every flag is true.
  const WireHandle w = Wire::by_vertices(store, p, true);
  EXPECT_EQ(Wire::edges(store, w).size(), 4u);
  EXPECT_EQ(Wire::orientations(store, w), std::vector<bool>(4, true));
  EXPECT_TRUE(Wire::is_closed(store, w));
  EXPECT_EQ(Wire::vertices(store, w), p);
}

TEST_F(WireBuild, TwoVerticesMakeOneEdgeEitherWay) {
  const auto p = vs({{0, 0, 0}, {1, 0, 0}});
  const WireHandle closed = Wire::by_vertices(store, p, true);
  // The closed call made p[0] -> p[1]; the open call finds it, and closing adds nothing because
  // p[1] -> p[0] is that same edge.
  const WireHandle open = Wire::by_vertices(store, p, false);
  EXPECT_EQ(Wire::edges(store, closed), Wire::edges(store, open));
  // A closed wire lists one start per edge without repeating its end, so one edge yields only
  // p[0]; the open wire adds its end too.
  EXPECT_EQ(Wire::vertices(store, closed), std::vector<VertexHandle>{p[0]});
  EXPECT_EQ(Wire::vertices(store, open), p);
}

TEST_F(WireBuild, ByVerticesFlagsFollowEdgesSharedInEitherDirection) {
  // b -> a and c -> b already exist (a row above and a row below the walk
  // start); a -> b -> c -> a walks them backwards, then makes c -> a forward.
  const auto p = vs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  const EdgeHandle ba = store.add_edge(p[1], p[0]);
  const EdgeHandle cb = store.add_edge(p[2], p[1]);
  const WireHandle w = Wire::by_vertices(store, p, true);
  EXPECT_EQ(Wire::orientations(store, w), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Wire::edges(store, w)[0], ba);
  EXPECT_EQ(Wire::edges(store, w)[1], cb);
  EXPECT_EQ(Wire::vertices(store, w), p);
  // The closed wire above created c -> a forward, so walking from a to c finds it reversed.
  const WireHandle back = Wire::by_vertices(store, {p[0], p[2]}, false);
  EXPECT_EQ(Wire::orientations(store, back), std::vector<bool>{false});
}

TEST_F(WireBuild, FewerThanTwoVerticesThrowsBeforeCreatingAnything) {
  const VertexHandle a = v(0, 0);
  // Stats are compared after both failures to show the size check runs before anything is added.
  const auto before = store.stats();
  for (const std::vector<VertexHandle>& list : {std::vector<VertexHandle>{}, {a}}) {
    try {
      (void)Wire::by_vertices(store, list, true);
      FAIL() << "no exception";
    } catch (const DomainError& e) {
      EXPECT_STREQ(e.what(), "Wire requires at least 2 vertices");
    }
  }
  EXPECT_EQ(store.stats(), before);
}

TEST_F(WireBuild, ByEdgesDerivesFlagsFromSharedVertices) {
  const auto p = vs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  const EdgeHandle ab = store.add_edge(p[0], p[1]);
  const EdgeHandle bc = store.add_edge(p[1], p[2]);
  const EdgeHandle cd = store.add_edge(p[2], p[3]);
  const EdgeHandle da = store.add_edge(p[3], p[0]);
  // Each listed vertex is its edge's start under its flag: da walked backwards starts at p[0], bc
  // at p[2], cd at p[3], ab at p[1]. The last edge then ends at p[0], the first start, so the wire
  // counts as closed.
  const WireHandle swapped = Wire::by_edges(store, {da, bc, cd, ab});
  EXPECT_EQ(Wire::orientations(store, swapped), std::vector<bool>(4, false));
  EXPECT_TRUE(Wire::is_closed(store, swapped));
  EXPECT_EQ(Wire::vertices(store, swapped), (std::vector<VertexHandle>{p[0], p[2], p[3], p[1]}));
  // ab backwards ends at p[0] while cd backwards starts at p[3], so this wire stays open.
  const WireHandle apart = Wire::by_edges(store, {ab, cd});
  EXPECT_EQ(Wire::orientations(store, apart), (std::vector<bool>{false, false}));
  EXPECT_FALSE(Wire::is_closed(store, apart));
  // The same edge walked out and back, a to b then b to a, returns to its start and is closed.
  const WireHandle twice = Wire::by_edges(store, {ab, ab});
  EXPECT_EQ(Wire::orientations(store, twice), (std::vector<bool>{true, false}));
  EXPECT_TRUE(Wire::is_closed(store, twice));
}

TEST_F(WireBuild, ReverseWalksBackwards) {
  const auto p = vs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  const WireHandle open = Wire::by_vertices(store, p, false);
  // Reversing takes the edges in the opposite order against their stored direction, so every flag
  // turns false.
  const WireHandle back = Wire::reverse(store, open);
  EXPECT_EQ(Wire::vertices(store, back), (std::vector<VertexHandle>{p[2], p[1], p[0]}));
  EXPECT_EQ(Wire::orientations(store, back), (std::vector<bool>{false, false}));
  const WireHandle loop = Wire::by_vertices(store, p, true);
  // A reversed loop keeps its first vertex and lists the rest backwards.
  EXPECT_EQ(Wire::vertices(store, Wire::reverse(store, loop)),
            (std::vector<VertexHandle>{p[0], p[2], p[1]}));
}

// A wire that walks a shared edge against its stored direction: its ends and its
// closing edge come from the walk.
TEST_F(WireBuild, EndsAndCloseFollowTheWalk) {
  const auto p = vs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}});
  const VertexHandle a = p[0], b = p[1], c = p[2], x = p[3];
  (void)Wire::by_vertices(store, {a, b, c}, true);
  const WireHandle w = Wire::by_vertices(store, {c, b, x}, false);
  ASSERT_EQ(Wire::orientations(store, w), (std::vector<bool>{false, true}));
  EXPECT_EQ(Wire::start_vertex(store, w), c);
  EXPECT_EQ(Wire::end_vertex(store, w), x);

  // Closing adds an edge from x back to c and keeps the vertex list.
  const WireHandle closed = Wire::close(store, w);
  EXPECT_TRUE(Wire::is_closed(store, closed));
  EXPECT_EQ(Wire::vertices(store, closed), (std::vector<VertexHandle>{c, b, x}));
  EXPECT_EQ(Wire::close(store, closed), closed);

  // The ends come from the reversal, not from how the edges were stored.
  const WireHandle back = Wire::reverse(store, Wire::by_vertices(store, {a, b, c}, false));
  EXPECT_EQ(Wire::start_vertex(store, back), c);
  EXPECT_EQ(Wire::end_vertex(store, back), a);
  const WireHandle back_closed = Wire::close(store, back);
  EXPECT_EQ(Wire::vertices(store, back_closed), (std::vector<VertexHandle>{c, b, a}));
}

// Past 65,536 edges the walk is read in parts: the parts end where the next
// begins, and only the last part of an open wire adds its end.
TEST_F(WireBuild, WalkOfAWireLongerThanOneReadingPart) {
  std::vector<VertexHandle> p;
  // y alternates between 0 and 1, so no two consecutive points coincide; 70001 vertices give 70000
  // edges.
  for (int i = 0; i < 70001; ++i) p.push_back(store.add_vertex(i, i % 2, 0));
  EXPECT_EQ(Wire::vertices(store, Wire::by_vertices(store, p, false)), p);
  // Dropping the last vertex leaves 70000 vertices, and closing brings the count back to 70000
  // edges.
  p.pop_back();
  EXPECT_EQ(Wire::vertices(store, Wire::by_vertices(store, p, true)), p);
}

TEST_F(WireBuild, EmptyWireHasNoEndsAndClosesToItself) {
  // Unlike by_vertices, by_edges accepts an empty list and gives a wire with no edges.
  const WireHandle w = Wire::by_edges(store, {});
  EXPECT_FALSE(Wire::start_vertex(store, w));
  EXPECT_FALSE(Wire::end_vertex(store, w));
  EXPECT_EQ(Wire::close(store, w), w);
  EXPECT_TRUE(Wire::split(store, w).empty());
  EXPECT_TRUE(Wire::walk(store, w).empty());
}

TEST_F(WireBuild, StaleIndexThrows) {
  // A handle that matches no wire in the store makes both reading and walking throw.
  EXPECT_THROW((void)Wire::vertices(store, WireHandle{0, 99}), StaleHandleError);
  EXPECT_THROW((void)Wire::walk(store, WireHandle{0, 99}), StaleHandleError);
}

}  // namespace
}  // namespace quorvelid::testing
