/*
 * Tests how faces record and read their wires, edges and vertices. Constructors keep the wires in
 * the order given, the queries drop repeats and keep first-seen order, flip builds reversed wires
 * over the same edges, and adjacency follows edge handles. Stale rows throw rather than read.
 */
#include "topology/face/face.h"

#include "base/errors.h"
#include "support/shapes.h"
#include "topology/edge/edge.h"

namespace quorvelid::testing {
namespace {

using FaceStructure = FaceFixture;

TEST_F(FaceStructure, WiresEdgesAndVerticesOfAHoledFace) {
  const auto o = vs({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  const auto h = vs({{1, 1, 0}, {3, 1, 0}, {3, 3, 0}});
  const WireHandle outer = Wire::by_vertices(store, o, true);
  const WireHandle hole = Wire::by_vertices(store, h, true);
  const FaceHandle f = face(outer, {hole});
  EXPECT_EQ(Face::wires(store, f), (std::vector<WireHandle>{outer, hole}));
  EXPECT_EQ(Face::internal_boundaries(store, f), std::vector<WireHandle>{hole});
  // Four outer edges plus three hole edges give 7.
  EXPECT_EQ(Face::edges(store, f).size(), 7u);
  std::vector<VertexHandle> all = o;
  all.insert(all.end(), h.begin(), h.end());
  EXPECT_EQ(Face::vertices(store, f), all);
  EXPECT_EQ(Face::vertex_rings(store, f), (std::vector<std::vector<VertexHandle>>{o, h}));
  // The face belongs to no shell or cell yet.
  EXPECT_TRUE(Face::shells(store, f).empty());
  EXPECT_TRUE(Face::cells(store, f).empty());
}

TEST_F(FaceStructure, ConstructorsRecordTheWiresAsGiven) {
  const WireHandle outer = wire({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  const WireHandle h1 = wire({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}});
  const WireHandle h2 = wire({{3, 3, 0}, {3.5, 3, 0}, {3.5, 3.5, 0}});
  const FaceHandle by_wire = Face::by_wire(store, outer);
  const FaceHandle by_wires = Face::by_wires(store, {outer, h1, h2});
  EXPECT_EQ(Face::wires(store, by_wire), std::vector<WireHandle>{outer});
  EXPECT_EQ(Face::wires(store, by_wires), (std::vector<WireHandle>{outer, h1, h2}));
  // The holes keep the order given, h2 before h1.
  EXPECT_EQ(Face::wires(store, Face::by_external_internal_boundaries(store, outer, {h2, h1})),
            (std::vector<WireHandle>{outer, h2, h1}));
  // A new face comes back with h1 appended even though it is already a hole, and by_wires keeps
  // its own wires.
  const FaceHandle more = Face::add_internal_boundaries(store, by_wires, {h1});
  EXPECT_EQ(Face::wires(store, more), (std::vector<WireHandle>{outer, h1, h2, h1}));
  EXPECT_EQ(Face::wires(store, by_wires), (std::vector<WireHandle>{outer, h1, h2}));

  const auto before = store.stats();
  // An empty wire list and a single vertex both throw; the one vertex made by v(0,0) for the call
  // remains, and stats()[3] does not move.
  EXPECT_THROW((void)Face::by_wires(store, {}), DomainError);
  EXPECT_THROW((void)Face::by_vertices(store, {v(0, 0)}), DomainError);
  EXPECT_EQ(store.stats()[0], before[0] + 1);
  EXPECT_EQ(store.stats()[3], before[3]);
}

TEST_F(FaceStructure, ByVerticesSharesEdgesLikeTheWireItMakes) {
  const auto p = vs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  const WireHandle w = Wire::by_vertices(store, p, true);
  const FaceHandle f = Face::by_vertices(store, p);
  const WireHandle outer = Face::external_boundary(store, f);
  // The face's outer wire is the next wire row after w and uses the same edges, since by_vertices
  // reuses the edge already made for each vertex pair.
  EXPECT_EQ(outer.index, w.index + 1);
  EXPECT_EQ(Wire::edges(store, outer), Wire::edges(store, w));
  EXPECT_EQ(Face::vertices(store, f), p);
}

TEST_F(FaceStructure, VerticesDropRepeatsAcrossAndWithinWires) {
  // An open wire that comes back to its first vertex, and a hole sharing a
  // vertex with it: each vertex once, first occurrence kept.
  const auto p = vs({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
  const WireHandle outer = Wire::by_vertices(store, {p[0], p[1], p[2], p[0]}, false);
  const VertexHandle q = v(1, 1);
  const WireHandle hole = Wire::by_vertices(store, {p[1], q, p[2]}, true);
  const FaceHandle f = face(outer, {hole});
  EXPECT_EQ(Face::vertices(store, f), (std::vector<VertexHandle>{p[0], p[1], p[2], q}));
  // Each ring keeps its own loop.
  EXPECT_EQ(Face::vertex_rings(store, f)[1], (std::vector<VertexHandle>{p[1], q, p[2]}));
  // Large rings go through the hash set: same rule.
  std::vector<VertexHandle> many;
  // The hole walks the forty vertices twice, yet vertices() returns them once each, in first
  // order.
  for (int i = 0; i < 40; ++i) many.push_back(v(i, i * i));
  std::vector<VertexHandle> twice = many;
  twice.insert(twice.end(), many.begin(), many.end());
  const FaceHandle g =
      face(Wire::by_vertices(store, many, true), {Wire::by_vertices(store, twice, true)});
  EXPECT_EQ(Face::vertices(store, g), many);
}

TEST_F(FaceStructure, FlipSharesEdgesAndReversesEveryWire) {
  const FaceHandle f = holed_square();
  const std::vector<WireHandle> before = Face::wires(store, f);
  const FaceHandle g = Face::flip(store, f);
  const std::vector<WireHandle> after = Face::wires(store, g);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_LT(after[0].id, after[1].id);  // the outer wire is reversed first
  for (std::size_t w = 0; w < 2; ++w) {
    std::vector<EdgeHandle> e = Wire::edges(store, before[w]);
    std::reverse(e.begin(), e.end());
    EXPECT_EQ(Wire::edges(store, after[w]), e);
  }
  // f keeps its wires, and each of its edges now lists f and then g.
  EXPECT_EQ(Face::wires(store, f), before);
  for (const EdgeHandle& e : Face::edges(store, f)) {
    EXPECT_EQ(Edge::faces(store, e), (std::vector<FaceHandle>{f, g}));
  }
  EXPECT_TRUE(Face::is_manifold(store, f));
  // g is the only neighbour of f, met through every shared edge.
  EXPECT_EQ(Face::adjacent_faces(store, f), std::vector<FaceHandle>{g});
}

TEST_F(FaceStructure, AdjacencyAndSharedEdgesFollowEdgeHandles) {
  const auto p = vs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}});
  const FaceHandle a = face(Wire::by_vertices(store, {p[0], p[1], p[2], p[3]}, true));
  const FaceHandle b = face(Wire::by_vertices(store, {p[1], p[4], p[5], p[2]}, true));
  const FaceHandle c = face(Wire::by_vertices(store, {p[0], p[1], p[5]}, true));
  // add_edge returns the edges the wires already made, so bc and ab are the handles that lie in a,
  // b and c.
  const EdgeHandle bc = store.add_edge(p[1], p[2]);
  const EdgeHandle ab = store.add_edge(p[0], p[1]);
  EXPECT_EQ(Face::shared_edges(store, a, b), std::vector<EdgeHandle>{bc});
  EXPECT_EQ(Face::shared_edges(store, a, c), std::vector<EdgeHandle>{ab});
  // c comes before b because a's first edge, ab, is met before bc.
  EXPECT_EQ(Face::adjacent_faces(store, a), (std::vector<FaceHandle>{c, b}));
  EXPECT_FALSE(Face::is_manifold(store, a));
  // The same history gives the same order.
  const std::vector<EdgeHandle> self = Face::shared_edges(store, a, a);
  EXPECT_EQ(self.size(), 4u);
  EXPECT_EQ(Face::shared_edges(store, a, a), self);
  // A face with no edges counts as manifold.
  EXPECT_TRUE(Face::is_manifold(store, face(store.add_wire({}, {}, false))));
}

TEST_F(FaceStructure, StaleRowsThrowInsteadOfReading) {
  // A fresh store has no face row 5.
  EXPECT_THROW((void)Face::wires(store, FaceHandle{0, 5}), StaleHandleError);
  EXPECT_THROW((void)Face::flip(store, FaceHandle{0, 5}), StaleHandleError);
}

}  // namespace
}  // namespace quorvelid::testing
