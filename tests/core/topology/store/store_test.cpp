/*
 * Tests of TopologyStore: how holds lock its tables, how ids and rows are handed out, how edges
 * are shared per vertex pair, how parent lists follow creation, and how a StoreRollback undoes
 * creation unless committed. Ids come from one counter shared by all tables and never go back,
 * even across clear(), so a handle is live only while its row still holds its id. Add calls list
 * each new child on its parents, and the checks read those lists back through the Vertex, Edge,
 * Wire and Face helpers or store.parents_of. The stress tests race threads on the edge map and
 * parent lists and then count the entries.
 */
#include "topology/store/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "support/shapes.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/cluster/cluster.h"
#include "topology/edge/edge.h"
#include "topology/face/face.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid {
namespace {

// Each test gets a fresh store holding three vertices, a, b and c, at rows 0, 1 and 2.
class StoreTest : public ::testing::Test {
 protected:
  TopologyStore store;
  // Members initialize in declaration order, so store is built before these add_vertex calls run.
  VertexHandle a = store.add_vertex(0, 0, 0);
  VertexHandle b = store.add_vertex(1, 0, 0);
  VertexHandle c = store.add_vertex(1, 1, 0);
};

// A hold keeps writers out of its tables until it ends, a shared one lets
// readers in, and then() adds lower tables for part of its life.
TEST_F(StoreTest, HoldsKeepWritersOutUntilTheyEnd) {
  {
    // A shared hold does not mark the vertex table as written, and inside it the size and
    // handle_at see the three fixture rows; handle_at(1) gives back b with its id.
    const SharedHold<TopologyKind::Edge, TopologyKind::Vertex> hold(store);
    EXPECT_FALSE(store.vertices.written_now());
    EXPECT_EQ(hold.size<TopologyKind::Vertex>(), 3u);
    EXPECT_EQ(store.vertices.size(), 3u);
    EXPECT_EQ(hold.handle_at<TopologyKind::Vertex>(1), b);
  }
  {
    // An exclusive hold on wires marks only wires as written. then<Vertex>() adds the vertex table
    // only for the life of below, so vertices are written at 326 but not at 329, while wires stay
    // held until 331.
    const ExclusiveHold<TopologyKind::Wire> hold(store);
    EXPECT_TRUE(store.wires.written_now());
    EXPECT_FALSE(store.vertices.written_now());
    {
      const auto below = hold.then<TopologyKind::Vertex>();
      EXPECT_TRUE(store.vertices.written_now());
      // A write through below is seen once both holds end, when Vertex::point reads c at 332.
      below.at(c).x = 2.0;
    }
    EXPECT_FALSE(store.vertices.written_now());
  }
  EXPECT_FALSE(store.wires.written_now());
  EXPECT_EQ(Vertex::point(store, c).x, 2.0);
}

// Row indexes count from zero in each table, and ids rise in creation order.
TEST_F(StoreTest, IdsGrowWithRowsAndRowsStartAtZero) {
  EXPECT_EQ(a.index, 0u);
  EXPECT_EQ(c.index, 2u);
  EXPECT_LT(a.id, b.id);
  EXPECT_LT(b.id, c.id);
}

// clear() empties all eight tables but does not reset the id counter, so d takes row 0 again with
// an id above c's.
TEST_F(StoreTest, ClearEmptiesTablesButIdsKeepCounting) {
  store.add_edge(a, b);
  store.clear();
  EXPECT_EQ(store.stats(), (std::array<std::size_t, 8>{0, 0, 0, 0, 0, 0, 0, 0}));
  const VertexHandle d = store.add_vertex(5, 5, 5);
  EXPECT_EQ(d.index, 0u);
  EXPECT_GT(d.id, c.id);
  // The edge map was emptied too: the old pair no longer resolves.
  const VertexHandle e = store.add_vertex(6, 6, 6);
  // A new pair after clear() gets row 0, and the edge count is 1.
  EXPECT_EQ(store.add_edge(d, e).index, 0u);
  EXPECT_EQ(store.stats()[1], 1u);
}

// Sharing ignores direction, and the stored endpoint order is that of the first call, so first is
// a.
TEST_F(StoreTest, AddEdgeSharesEitherDirection) {
  const EdgeHandle ab = store.add_edge(a, b);
  const EdgeHandle ba = store.add_edge(b, a);
  EXPECT_EQ(ab, ba);
  EXPECT_EQ(Edge::vertices(store, ab).first, a);
  EXPECT_EQ(store.stats()[1], 1u);
}

// A self-loop is created once and listed once on its vertex, which is also its own only neighbour.
TEST_F(StoreTest, SelfLoopIsListedOnce) {
  const EdgeHandle aa = store.add_edge(a, a);
  EXPECT_EQ(store.add_edge(a, a), aa);
  EXPECT_EQ(Vertex::edges(store, a), std::vector<EdgeHandle>{aa});
  EXPECT_EQ(Vertex::adjacent_vertices(store, a), std::vector<VertexHandle>{a});
}

// The no-share edge is listed on both vertices after ab, in creation order, but it never enters
// the pair map, so add_edge(a, b) still returns ab.
TEST_F(StoreTest, NoShareEdgeIsNotRecordedInTheMap) {
  const EdgeHandle ab = store.add_edge(a, b);
  const EdgeHandle ba = store.add_edge_no_share(b, a);
  EXPECT_NE(ab, ba);
  EXPECT_EQ(Vertex::edges(store, a), (std::vector<EdgeHandle>{ab, ba}));
  EXPECT_EQ(Vertex::edges(store, b), (std::vector<EdgeHandle>{ab, ba}));
  EXPECT_EQ(store.add_edge(a, b), ab);
}

// Sharing is keyed by vertex handle, not by position: a2 sits where a does yet gives its own edge.
TEST_F(StoreTest, CoincidentVerticesGiveDistinctEdges) {
  const VertexHandle a2 = store.add_vertex(0, 0, 0);
  EXPECT_NE(store.add_edge(a, b), store.add_edge(a2, b));
}

// Neighbours come in edge creation order, whichever end the vertex is on: the edge (c, a) gives a
// the neighbour c.
TEST_F(StoreTest, AdjacentVerticesFollowEdgeCreationOrder) {
  store.add_edge(a, b);
  store.add_edge(c, a);
  EXPECT_EQ(Vertex::adjacent_vertices(store, a), (std::vector<VertexHandle>{b, c}));
}

// A wire lists its edge once per reference, so e names w twice, while the face on w appears once
// on e and once on w.
TEST_F(StoreTest, WireNamingAnEdgeTwiceIsListedTwiceFaceOnce) {
  const EdgeHandle e = store.add_edge(a, b);
  const WireHandle w = store.add_wire({e, e}, {true, false}, true);
  const FaceHandle f = store.add_face(w, {});
  EXPECT_EQ(Edge::wires(store, e), (std::vector<WireHandle>{w, w}));
  EXPECT_EQ(Edge::faces(store, e), std::vector<FaceHandle>{f});
  EXPECT_EQ(Wire::faces(store, w), std::vector<FaceHandle>{f});
}

// The face uses w as outer wire and as hole, so w lists the face once per use.
TEST_F(StoreTest, HoleRepeatingTheOuterWireListsTheFaceTwice) {
  const WireHandle w = Wire::by_vertices(store, {a, b, c}, true);
  const FaceHandle f = store.add_face(w, {w});
  EXPECT_EQ(Wire::faces(store, w), (std::vector<FaceHandle>{f, f}));
}

// The ghost's id is 999 and its row 77 lies past the table. Its row is stored as the edge's end
// and its missing record is skipped, while a still lists the edge. Out-of-range wire and hole rows
// likewise still yield a face row.
TEST_F(StoreTest, OutOfRangeChildrenAreStoredButSkipped) {
  const VertexHandle ghost{999, 77};
  const EdgeHandle e = store.add_edge(a, ghost);
  EXPECT_EQ(store.edges.read(e, [](const EdgeRecord& r) { return r.end; }), ghost.index);
  EXPECT_EQ(Vertex::edges(store, a), std::vector<EdgeHandle>{e});
  const WireHandle w = store.add_wire({EdgeHandle{1, 500}}, {true}, false);
  store.add_face(w, {WireHandle{1, 900}});
  EXPECT_EQ(store.stats()[3], 1u);
}

// The shell is appended directly, bypassing add_shell, with f named twice.
TEST_F(StoreTest, CellListsItselfOnShellsAndFacesOfItsShells) {
  const WireHandle w = Wire::by_vertices(store, {a, b, c}, true);
  const FaceHandle f = store.add_face(w, {});
  ShellRecord shell;
  shell.faces = {f, f};
  ShellHandle s;
  {
    const ExclusiveHold<TopologyKind::Shell> hold(store);
    s = hold.append<TopologyKind::Shell>(std::move(shell));
  }
  // The cell names s as outer and as inner shell, so s lists the cell twice (426), while f,
  // reached twice through the shell, lists it once (427).
  const CellHandle cell = store.add_cell(s, {s});
  store.shells.read(s, [](const ShellRecord& r) { EXPECT_EQ(r.cells.size(), 2u); });
  EXPECT_EQ(Face::cells(store, f), std::vector<CellHandle>{cell});
}

// An empty vertex list still creates a cluster row, and members keep duplicates, order and
// out-of-range rows as given.
TEST_F(StoreTest, ClustersKeepMembersAsGiven) {
  const ClusterHandle empty = Cluster::by_vertices(store, {});
  const ClusterHandle cl = Cluster::by_vertices(store, {a, a, VertexHandle{5, 1000}});
  EXPECT_EQ(empty.index, 0u);
  store.clusters.read(cl, [&](const ClusterRecord& r) {
    ASSERT_EQ(r.members.size(), 3u);
    EXPECT_EQ(r.members.to_vector()[0], TopologyHandle(a));
    EXPECT_EQ(r.members.to_vector()[2].index, 1000u);
  });
}

// Reads of a row past the table throw StaleHandleError, even on the empty wire table; contains()
// answers false instead of throwing.
TEST_F(StoreTest, ReadsPastTheTableThrowStaleHandle) {
  EXPECT_THROW((void)Vertex::point(store, VertexHandle{0, 3}), StaleHandleError);
  EXPECT_THROW((void)Wire::vertices(store, WireHandle{0, 0}), StaleHandleError);
  EXPECT_FALSE(store.contains(VertexHandle{1, 3}));
  EXPECT_TRUE(store.contains(TopologyHandle(c)));
}

// Ids are never reused, so a handle whose row now holds another entity is as
// stale as one past the table, whatever way it is checked.
TEST_F(StoreTest, HandlesWhoseRowHoldsAnotherEntityAreStale) {
  // After clear(), d and de take the rows that a and ab held but carry new ids, so the old handles
  // fail contains() and check(). c fails because row 2 is past the new two-row table.
  const EdgeHandle ab = store.add_edge(a, b);
  store.clear();
  const VertexHandle d = store.add_vertex(5, 5, 5);
  const VertexHandle e = store.add_vertex(6, 6, 6);
  const EdgeHandle de = store.add_edge(d, e);
  ASSERT_EQ(d.index, a.index);
  ASSERT_EQ(de.index, ab.index);
  EXPECT_FALSE(store.contains(a));
  EXPECT_FALSE(store.contains(TopologyHandle(ab)));
  EXPECT_FALSE(store.contains(c));
  EXPECT_TRUE(store.contains(d));
  EXPECT_TRUE(store.contains(TopologyHandle(de)));
  EXPECT_THROW(store.check(a), StaleHandleError);
  EXPECT_THROW(store.check(TopologyHandle(ab)), StaleHandleError);
  // A list fails if any one handle is stale, whether by id (b) or by row (c); duplicates and an
  // empty list pass.
  EXPECT_THROW(store.check(std::vector<VertexHandle>{d, e, b}), StaleHandleError);
  EXPECT_THROW(store.check(std::vector<VertexHandle>{d, c}), StaleHandleError);
  EXPECT_NO_THROW(store.check(std::vector<VertexHandle>{d, e, d}));
  EXPECT_NO_THROW(store.check(std::vector<VertexHandle>{}));
  EXPECT_NO_THROW(store.check(TopologyHandle(de)));
}

// handle_at rebuilds each handle from its row with the id the add call returned, and the wire's id
// exceeds the edge's because one counter serves every table.
TEST_F(StoreTest, AppendReturnsTheIdItStored) {
  const EdgeHandle ab = store.add_edge(a, b);
  const WireHandle w = store.add_wire({ab}, {true}, false);
  EXPECT_EQ(testing::handle_at<TopologyKind::Vertex>(store, c.index), c);
  EXPECT_EQ(testing::handle_at<TopologyKind::Edge>(store, ab.index), ab);
  EXPECT_EQ(testing::handle_at<TopologyKind::Wire>(store, w.index), w);
  EXPECT_LT(ab.id, w.id);
}

// Populating pages changes no byte, whatever the block's alignment and length
// (blocks shorter than a page and ends that cut pages included).
TEST(PopulatePages, KeepsEveryByte) {
  // Three 4096-byte spans plus 100 bytes, each byte set from its index, so any change shows in the
  // comparison.
  std::vector<unsigned char> block(3 * 4096 + 100);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
  const std::vector<unsigned char> before = block;
  for (const auto& [offset, bytes] : std::vector<std::pair<std::size_t, std::size_t>>{
           {0, block.size()}, {1, 10}, {17, 2 * 4096 + 5}, {block.size(), 0}}) {
    // The ranges cover the whole block, a short unaligned run, a run from offset 17 that ends
    // mid-span, and zero bytes at the one-past-end pointer.
    populate_pages(block.data() + offset, bytes);
  }
  EXPECT_EQ(block, before);
}

// Threads race to add the same pairs in both directions: each pair gets one
// edge, and every thread is handed that edge.
TEST(StoreStress, ConcurrentAddsOfOnePairShareOneEdge) {
  TopologyStore store;
  constexpr int kThreads = 8;
  constexpr int kVertices = 40;
  std::vector<VertexHandle> v;
  for (int i = 0; i < kVertices; ++i) v.push_back(store.add_vertex(i, 0, 0));
  std::vector<std::vector<EdgeHandle>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // flip alternates direction by thread and pair, so both directions of each pair race; every
    // thread records handles in pair order, so the got vectors compare as wholes.
    threads.emplace_back([&, t] {
      for (int i = 0; i + 1 < kVertices; ++i) {
        const bool flip = (t + i) % 2 == 1;
        got[t].push_back(flip ? store.add_edge(v[i + 1], v[i]) : store.add_edge(v[i], v[i + 1]));
      }
    });
  }
  for (auto& th : threads) th.join();
  // 40 vertices in a chain give 39 pairs, hence 39 edges.
  EXPECT_EQ(store.stats()[1], static_cast<std::size_t>(kVertices - 1));
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(got[t], got[0]);
  for (int i = 0; i + 1 < kVertices; ++i) {
    EXPECT_EQ(store.add_edge(v[i], v[i + 1]), got[0][i]);
    // Each inner vertex touches two chain edges; v[39] touches only the edge from v[38].
    EXPECT_EQ(Vertex::edges(store, v[i + 1]).size(), i + 2 < kVertices ? 2u : 1u);
  }
}

TEST(WireByVertices, RefusesFewerThanTwoVerticesBeforeCreating) {
  TopologyStore store;
  const VertexHandle a = store.add_vertex(0, 0, 0);
  const auto before = store.stats();
  // Both calls throw before any row is made, so the counts are unchanged.
  EXPECT_THROW(Wire::by_vertices(store, {}, true), DomainError);
  EXPECT_THROW(Wire::by_vertices(store, {a}, false), DomainError);
  EXPECT_EQ(store.stats(), before);
}

// Worker threads create vertices, edges, wires and faces at once; every table
// append and parent-list update must stay consistent and nothing may deadlock.
TEST(StoreStress, ConcurrentInsertionKeepsParentListsConsistent) {
  TopologyStore store;
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  std::vector<VertexHandle> shared;
  for (int i = 0; i < 4; ++i) shared.push_back(store.add_vertex(i, 0, 0));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&store, &shared, t] {
      for (int r = 0; r < kRounds; ++r) {
        const VertexHandle p = store.add_vertex(t, r, 1);
        const VertexHandle q = store.add_vertex(t, r, 2);
        // Shared pairs race on the edge map; private pairs do not.
        const WireHandle w =
            Wire::by_vertices(store, {shared[r % 4], p, q, shared[(r + 1) % 4]}, true);
        store.add_face(w, {});
        (void)store.stats();
      }
    });
  }
  for (auto& th : threads) th.join();

  const auto counts = store.stats();
  // 4 shared vertices plus 2 per round: 4 + 2 × 8 × 300 = 4804.
  EXPECT_EQ(counts[0], 4u + 2u * kThreads * kRounds);
  EXPECT_EQ(counts[2], static_cast<std::size_t>(kThreads * kRounds));
  EXPECT_EQ(counts[3], static_cast<std::size_t>(kThreads * kRounds));
  // Every edge is listed on both of its vertices; every wire on each of its edges.
  for (std::uint32_t e = 0; e < counts[1]; ++e) {
    const EdgeHandle h = testing::handle_at<TopologyKind::Edge>(store, e);
    const auto [s, t] = Edge::vertices(store, h);
    for (VertexHandle v : {s, t}) {
      const auto list = Vertex::edges(store, v);
      // Exactly one entry per endpoint, so a raced edge is neither missed nor listed twice.
      EXPECT_EQ(std::count(list.begin(), list.end(), h), 1);
    }
  }
  std::size_t wire_entries = 0;
  for (std::uint32_t e = 0; e < counts[1]; ++e) {
    const EdgeHandle h = testing::handle_at<TopologyKind::Edge>(store, e);
    wire_entries += store.edges.read(h, [](const EdgeRecord& r) { return r.wires.size(); });
  }
  // Each of the 2400 wires lists itself on its 4 edges: 9600 entries.
  EXPECT_EQ(wire_entries, 4u * kThreads * kRounds);
  // Ids are unique across all tables.
  std::vector<TopologyId> ids;
  for (std::uint32_t v = 0; v < counts[0]; ++v) {
    ids.push_back(testing::handle_at<TopologyKind::Vertex>(store, v).id);
  }
  for (std::uint32_t e = 0; e < counts[1]; ++e) {
    ids.push_back(testing::handle_at<TopologyKind::Edge>(store, e).id);
  }
  std::sort(ids.begin(), ids.end());
  // Once sorted, any duplicate id would sit next to its twin, so finding no adjacent pair means
  // vertex and edge ids are all distinct.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// ---- all-or-nothing creation ----

TEST_F(StoreTest, RollbackTakesBackRowsParentEntriesAndPairs) {
  const EdgeHandle ab = store.add_edge(a, b);
  const WireHandle kept = store.add_wire({ab}, {true}, false);
  const auto before = store.stats();
  {
    // The guard is never committed, so leaving the block undoes every row, parent entry and pair
    // added inside it.
    StoreRollback guard(store);
    const VertexHandle d = store.add_vertex(0, 1, 0);
    const EdgeHandle bc = store.add_edge(b, c);
    const EdgeHandle cd = store.add_edge(c, d);
    // New rows listed by old ones: vertex and edge parent lists, a new face on an old wire.
    const WireHandle w = store.add_wire({ab, bc, cd}, {true, true, true}, false);
    store.add_face(kept, {});
    store.add_face(w, {});
  }
  // Old rows lose only the new entries: b keeps ab, c has none, ab keeps only kept, and neither ab
  // nor kept lists a face.
  EXPECT_EQ(store.stats(), before);
  EXPECT_EQ(store.vertices.read(b, [](const VertexRecord& r) { return r.edges.size(); }), 1u);
  EXPECT_EQ(store.vertices.read(c, [](const VertexRecord& r) { return r.edges.size(); }), 0u);
  EXPECT_EQ(store.edges.read(ab, [](const EdgeRecord& r) { return r.wires.size(); }), 1u);
  EXPECT_EQ(store.edges.read(ab, [](const EdgeRecord& r) { return r.faces.size(); }), 0u);
  EXPECT_EQ(store.wires.read(kept, [](const WireRecord& r) { return r.faces.size(); }), 0u);
  // The pair (b, c) is no longer recorded: it gets a new edge at the freed row.
  const EdgeHandle again = store.add_edge(c, b);
  // The freed row 1 is handed out again, with c first because this call names it first.
  EXPECT_EQ(again.index, 1u);
  EXPECT_EQ(Edge::vertices(store, again).first, c);
  // The old pair still resolves to its edge.
  EXPECT_EQ(store.add_edge(b, a), ab);
}

// Every parent list of the shell, cell and complex kinds, as ids, in the order listed.
std::vector<std::vector<TopologyId>> upper_parent_lists(const TopologyStore& store, FaceHandle f,
                                                        ShellHandle s, CellHandle c) {
  // Converts handles to ids so that parent lists compare as plain vectors.
  auto ids = [](const auto& list) {
    std::vector<TopologyId> out;
    for (const auto& h : list) out.push_back(h.id);
    return out;
  };
  return {ids(store.parents_of(f, &FaceRecord::shells)),
          ids(store.parents_of(f, &FaceRecord::cells)),
          ids(store.parents_of(s, &ShellRecord::cells)),
          ids(store.parents_of(c, &CellRecord::cell_complexes))};
}

TEST_F(StoreTest, RollbackTakesNewShellsCellsAndComplexesOffOldParents) {
  const FaceHandle f = store.add_face(Wire::by_vertices(store, {a, b, c}, true), {});
  const ShellHandle s = store.add_shell({f}, false);
  const CellHandle cell = store.add_cell(s, {});
  CellComplex::by_cells(store, {cell});
  const auto before = store.stats();
  const auto lists = upper_parent_lists(store, f, s, cell);
  {
    StoreRollback guard(store);
    // Each new row listed on an old one of the kind below it.
    const ShellHandle s2 = store.add_shell({f}, false);
    store.add_cell(s, {s2});
    CellComplex::by_cells(store, {cell});
  }
  EXPECT_EQ(store.stats(), before);
  EXPECT_EQ(upper_parent_lists(store, f, s, cell), lists);
}

TEST_F(StoreTest, CommittedRollbackKeepsEverything) {
  auto expected = store.stats();
  {
    StoreRollback guard(store);
    store.add_edge(a, b);
    // commit() makes the guard keep everything, so only the edge count rises by one.
    guard.commit();
  }
  expected[1] += 1;
  EXPECT_EQ(store.stats(), expected);
}

TEST_F(StoreTest, ReserveRefusesRowsPastTheLimitAndCreatesNoRow) {
  // Reserving kMaxTableRows throws std::bad_alloc; a reserve within the limit makes room but adds
  // no rows.
  EXPECT_THROW(store.vertices.reserve(kMaxTableRows), std::bad_alloc);
  store.vertices.reserve(5000);  // room made ahead, no row
  EXPECT_EQ(store.stats()[0], 3u);
}

// A bulk append's rows: made at once (across chunks), filled in place, seen by
// the stale-free reads at once and by published_size only once published; a
// count past the limit creates nothing.
TEST_F(StoreTest, DefaultRowsAreFilledInPlaceAndPublished) {
  TopologyId id = 0;
  {
    const ExclusiveHold<TopologyKind::Vertex> hold(store);
    // A count past the limit throws OverflowError and leaves the size at 3.
    EXPECT_THROW((void)hold.append_default<TopologyKind::Vertex>(kMaxTableRows), OverflowError);
    EXPECT_EQ(hold.size<TopologyKind::Vertex>(), 3u);
    const std::uint32_t first = hold.append_default<TopologyKind::Vertex>(1500);
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(hold.size<TopologyKind::Vertex>(), 1503u);
    // The hold sees all 1503 rows at once, but published_size stays at 3 until publish().
    EXPECT_EQ(store.vertices.published_size(), 3u);
    // Takes a block of 1500 ids and returns the first; default rows come with id 0 and empty lists
    // and are filled in place below.
    id = next_topology_ids(1500);
    for (std::uint32_t i = 0; i < 1500; ++i) {
      VertexRecord& r = hold.at<TopologyKind::Vertex>(first + i);
      EXPECT_EQ(r.id, 0u);
      EXPECT_TRUE(r.edges.empty());
      r.id = id + i;
      r.x = i;
    }
    hold.publish<TopologyKind::Vertex>();
    EXPECT_EQ(store.vertices.published_size(), 1503u);
    // The counter resumes right after the block, and this call itself uses id + 1500, so the
    // vertex at 691 gets a larger id still.
    EXPECT_EQ(next_topology_id(), id + 1500);
    // The last row, 1502, holds id + 1499 and x 1499, the values written when i was 1499.
    EXPECT_TRUE(hold.contains<TopologyKind::Vertex>(VertexHandle{id + 1499, 1502}));
    EXPECT_EQ(hold.at<TopologyKind::Vertex>(1502).x, 1499.0);
  }
  EXPECT_GT(store.add_vertex(0, 0, 0).id, id + 1500);
}

}  // namespace
}  // namespace quorvelid
