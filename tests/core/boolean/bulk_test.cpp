// Whole-cell reads and appends against the per-record functions: the same
// rings and vertices read, and the same records, ids, parent lists and edge
// map written.
#include "topology/store/bulk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "boolean/polygon.h"
#include "support/solids.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_measure.h"
#include "topology/edge/edge.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::testing {
namespace {

using Rings = std::vector<std::vector<std::uint32_t>>;

// What the bulk append is asked for: vertex i is existing vertex `reuse[i]`
// of the fixture's list when that is set, else a new one at positions[i].
struct AppendCase {
  const char* name;
  std::vector<Point3> positions;
  std::vector<int> reuse;  // -1: a new vertex
  Rings rings;
  Rings shells;
};

// An id as an offset past `base` when the run drew it, so two runs compare.
std::string id_text(TopologyId id, TopologyId base) {
  return id > base ? "n" + std::to_string(id - base) : std::to_string(id);
}

template <class List>
std::string handles_text(const List& list, TopologyId base) {
  std::string out = "[";
  for (const auto& h : list) out += std::to_string(h.index) + ":" + id_text(h.id, base) + " ";
  return out + "]";
}

// A parent list as handles_text gives its handles, each id read from its row.
template <class Hold, class H, std::uint32_t N>
std::string parents_text(const Hold& hold, const ParentList<H, N>& list, TopologyId base) {
  std::vector<H> handles;
  for (const std::uint32_t row : list) handles.push_back(hold.template handle_at<H::kind>(row));
  return handles_text(handles, base);
}

std::vector<double> coordinates(const std::vector<Point3>& points) {
  std::vector<double> out;
  for (const Point3& p : points) out.insert(out.end(), {p.x, p.y, p.z});
  return out;
}

// Every record of the store, with ids relative to base.
std::vector<std::string> contents(const TopologyStore& store, TopologyId base) {
  const SharedHold<TopologyKind::Cell, TopologyKind::Shell, TopologyKind::Face, TopologyKind::Wire,
                   TopologyKind::Edge, TopologyKind::Vertex>
      hold(store);
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < hold.size<TopologyKind::Vertex>(); ++i) {
    const VertexRecord& r = hold.at<TopologyKind::Vertex>(i);
    out.push_back("v" + id_text(r.id, base) + " " + std::to_string(r.x) + "," +
                  std::to_string(r.y) + "," + std::to_string(r.z) +
                  parents_text(hold, r.edges, base));
  }
  for (std::uint32_t i = 0; i < hold.size<TopologyKind::Edge>(); ++i) {
    const EdgeRecord& r = hold.at<TopologyKind::Edge>(i);
    out.push_back("e" + id_text(r.id, base) +
                  handles_text(std::vector{hold.handle_at<TopologyKind::Vertex>(r.start),
                                           hold.handle_at<TopologyKind::Vertex>(r.end)},
                               base) +
                  parents_text(hold, r.wires, base) + parents_text(hold, r.faces, base));
  }
  for (std::uint32_t i = 0; i < hold.size<TopologyKind::Wire>(); ++i) {
    const WireRecord& r = hold.at<TopologyKind::Wire>(i);
    std::string flags;
    std::vector<EdgeHandle> edges;
    for (const std::uint32_t row : r.edges)
      edges.push_back(hold.handle_at<TopologyKind::Edge>(row));
    for (bool b : r.edges.flags()) flags += b ? '1' : '0';
    out.push_back("w" + id_text(r.id, base) + handles_text(edges, base) + flags +
                  (r.closed ? " closed" : " open") + parents_text(hold, r.faces, base));
  }
  for (std::uint32_t i = 0; i < hold.size<TopologyKind::Face>(); ++i) {
    const FaceRecord& r = hold.at<TopologyKind::Face>(i);
    out.push_back("f" + id_text(r.id, base) + handles_text(std::vector{r.external_boundary}, base) +
                  handles_text(r.internal_boundaries, base) + parents_text(hold, r.shells, base) +
                  parents_text(hold, r.cells, base));
  }
  for (std::uint32_t i = 0; i < hold.size<TopologyKind::Shell>(); ++i) {
    const ShellRecord& r = hold.at<TopologyKind::Shell>(i);
    out.push_back("s" + id_text(r.id, base) + handles_text(r.faces, base) +
                  (r.closed ? " closed" : " open") + parents_text(hold, r.cells, base));
  }
  for (std::uint32_t i = 0; i < hold.size<TopologyKind::Cell>(); ++i) {
    const CellRecord& r = hold.at<TopologyKind::Cell>(i);
    out.push_back("c" + id_text(r.id, base) + handles_text(std::vector{r.outer_shell}, base) +
                  handles_text(r.inner_shells, base));
  }
  return out;
}

class BulkAppend : public SolidFixture, public ::testing::WithParamInterface<AppendCase> {
 protected:
  // The existing vertices a case may reuse: a unit box at (0.5, 0.5, 0.5),
  // whose edges are in the edge map.
  std::vector<VertexHandle> existing_vertices() {
    return Cell::vertices(store, Cell::box_cell(store, {0.5, 0.5, 0.5}, 1, 1, 1));
  }

  // The per-record path the bulk append replaces.
  CellHandle per_record(const AppendCase& c, const std::vector<std::optional<VertexHandle>>& ex) {
    std::vector<VertexHandle> vs;
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
      const Point3 p = c.positions[i];
      vs.push_back(ex[i] ? *ex[i] : store.add_vertex(p.x, p.y, p.z));
    }
    std::vector<FaceHandle> faces;
    for (const auto& ring : c.rings) {
      std::vector<VertexHandle> r;
      for (std::uint32_t v : ring) r.push_back(vs[v]);
      faces.push_back(store.add_face(Wire::by_vertices(store, r, true), {}));
    }
    std::vector<ShellHandle> shells;
    for (const auto& s : c.shells) {
      std::vector<FaceHandle> members;
      for (std::uint32_t f : s) members.push_back(faces[f]);
      shells.push_back(Shell::by_faces(store, members));
    }
    const ShellHandle outer = shells.front();
    shells.erase(shells.begin());
    return store.add_cell(outer, shells);
  }

  // The store's records, then every ring step's edge and direction read back
  // through the edge map (which must create nothing).
  std::vector<std::string> outcome(TopologyId base) {
    std::vector<std::string> out = contents(store, base);
    const auto sizes = store.stats();
    for (const auto& f :
         Cell::faces(store, CellHandle{0, static_cast<std::uint32_t>(store.cells.size() - 1)})) {
      const auto ring = Face::vertex_rings(store, f)[0];
      // A two-vertex wire reads back as one vertex (its one edge walked once).
      if (ring.size() < 2) continue;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto d = store.add_edge_directed(ring[i], ring[(i + 1) % ring.size()]);
        out.push_back("m" + handles_text(std::vector{d.edge}, base) + (d.forward ? "+" : "-"));
      }
    }
    EXPECT_EQ(store.stats(), sizes);
    return out;
  }
};

TEST_P(BulkAppend, WritesWhatThePerRecordPathWrites) {
  const AppendCase& c = GetParam();
  const std::vector<VertexHandle> old = existing_vertices();
  std::vector<std::optional<VertexHandle>> ex;
  for (int r : c.reuse) ex.push_back(r < 0 ? std::nullopt : std::optional(old[r]));
  const auto before = store.stats();

  const TopologyId base_reference = next_topology_id();
  per_record(c, ex);
  const std::vector<std::string> reference = outcome(base_reference);
  store.truncate(before);

  const TopologyId base_bulk = next_topology_id();
  Bulk::add_cell_by_rings(store, c.positions, ex, c.rings, c.shells);
  EXPECT_EQ(outcome(base_bulk), reference);
}

// The existing box's corners, in Cell::vertices order, by position.
int corner(const std::vector<Point3>& corners, Point3 p) {
  for (std::size_t i = 0; i < corners.size(); ++i) {
    if (corners[i].x == p.x && corners[i].y == p.y && corners[i].z == p.z) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::vector<AppendCase> append_cases() {
  // A box [0, 2]^3 of new vertices around a void: the existing box's faces
  // walked inward (its edges met the other way round).
  AppendCase void_case{"BoxAroundAVoidOnExistingVertices", {}, {}, {}, {}};
  const Point3 lo{0, 0, 0};
  auto box_rings = [](std::uint32_t o, bool inward) {
    // Corners o + (x + 2y + 4z); outward faces counter-clockwise from outside.
    Rings r = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (auto& ring : r) {
      for (auto& v : ring) v += o;
      if (inward) std::reverse(ring.begin(), ring.end());
    }
    return r;
  };
  TopologyStore probe;
  const std::vector<Point3> corners =
      Vertex::points(probe, Cell::vertices(probe, Cell::box_cell(probe, {0.5, 0.5, 0.5}, 1, 1, 1)));
  for (int k = 0; k < 8; ++k) {
    void_case.positions.push_back(lo + Point3{2.0 * (k & 1), 2.0 * ((k >> 1) & 1), 2.0 * (k >> 2)});
    void_case.reuse.push_back(-1);
  }
  for (int k = 0; k < 8; ++k) {
    const Point3 p{0.5 + (k & 1), 0.5 + ((k >> 1) & 1), 0.5 + (k >> 2)};
    void_case.positions.push_back(p);
    void_case.reuse.push_back(corner(corners, p));
  }
  void_case.rings = box_rings(0, false);
  for (auto& r : box_rings(8, true)) void_case.rings.push_back(r);
  void_case.shells = {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}};

  // An open fan: a triangle on an existing edge walked its own way, a square
  // on existing corners, a pair (one edge, no closing step) and faces listed
  // twice in the shell.
  AppendCase open_case{"OpenFanWithRepeats", {}, {}, {}, {}};
  open_case.positions = {
      {0.5, 0.5, 0.5}, {1.5, 0.5, 0.5}, {1.5, 1.5, 0.5}, {0.5, 1.5, 0.5}, {1, 0, 0}};
  for (std::size_t i = 0; i < 4; ++i)
    open_case.reuse.push_back(corner(corners, open_case.positions[i]));
  open_case.reuse.push_back(-1);
  open_case.rings = {{0, 1, 4}, {0, 1, 2, 3}, {4, 2}, {1, 0, 4}};
  open_case.shells = {{0, 1, 2, 1, 3}};
  // A grid of 48 x 48 quads, enough rings for the worker pool (the outcome is
  // the same whatever its size), its first quad on the existing box's
  // bottom face.
  AppendCase grid_case{"GridLargeEnoughForTheWorkerPool", {}, {}, {}, {Rings::value_type{}}};
  constexpr std::uint32_t kSide = 48;
  for (std::uint32_t y = 0; y <= kSide; ++y) {
    for (std::uint32_t x = 0; x <= kSide; ++x) {
      grid_case.positions.push_back({0.5 + x, 0.5 + y, 0.5});
      grid_case.reuse.push_back(corner(corners, grid_case.positions.back()));
    }
  }
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const std::uint32_t v = y * (kSide + 1) + x;
      grid_case.shells[0].push_back(static_cast<std::uint32_t>(grid_case.rings.size()));
      grid_case.rings.push_back({v, v + 1, v + kSide + 2, v + kSide + 1});
    }
  }
  return {void_case, open_case, grid_case};
}

INSTANTIATE_TEST_SUITE_P(Cases, BulkAppend, ::testing::ValuesIn(append_cases()),
                         [](const ::testing::TestParamInfo<AppendCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// Refused input creates nothing and leaves the edge map as it was.
TEST_F(SolidFixture, BulkAppendRefusesBadInputBeforeCreating) {
  const std::vector<Point3> ps = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<std::optional<VertexHandle>> ex(3);
  struct Bad {
    Rings rings;
    Rings shells;
    std::string message;
  };
  const std::vector<Bad> bad = {
      {{{0}}, {{0}}, kWireTooShort},
      {{{0, 1, 3}}, {{0}}, "add_cell_by_rings: vertex index out of range"},
      {{{0, 1, 2}}, {{1}}, "add_cell_by_rings: face index out of range"},
      {{{0, 1, 2}}, {}, "add_cell_by_rings: a cell needs an outer shell"},
  };
  const auto before = store.stats();
  for (const Bad& b : bad) {
    try {
      (void)Bulk::add_cell_by_rings(store, ps, ex, b.rings, b.shells);
      ADD_FAILURE() << "no error for " << b.message;
    } catch (const DomainError& e) {
      EXPECT_EQ(std::string(e.what()), b.message);
    }
    EXPECT_EQ(store.stats(), before);
  }
}

// The flat rings of a cell with a void, a holed face and a face listed twice,
// against Cell::shells, Shell::faces, Face::vertex_rings, Cell::vertices and
// Cell::bounding_box.
TEST_F(SolidFixture, BulkReadMatchesThePerRecordQueries) {
  std::vector<FaceHandle> outer = box_faces({0, 0, 0}, 4, 4, 4);
  outer.push_back(holed_square());
  outer.push_back(outer.front());
  const ShellHandle void_shell = store.add_shell(box_faces({1, 1, 1}, 1, 1, 1), true);
  const CellHandle cell = store.add_cell(store.add_shell(outer, false), {void_shell});

  const Bulk::CellRings cr = Bulk::read_cell_rings(store, cell);
  const std::vector<ShellHandle> shells = Cell::shells(store, cell);
  ASSERT_EQ(cr.shell_count(), shells.size());
  std::size_t f = 0;
  for (std::size_t s = 0; s < shells.size(); ++s) {
    for (const FaceHandle& face : Shell::faces(store, shells[s])) {
      ASSERT_LT(f, cr.face_rings.size() - 1);
      const auto rings = Face::vertex_rings(store, face);
      ASSERT_EQ(cr.face_rings[f + 1] - cr.face_rings[f], rings.size());
      for (std::size_t r = 0; r < rings.size(); ++r) {
        const std::uint32_t ring = cr.face_rings[f] + static_cast<std::uint32_t>(r);
        const std::vector<VertexHandle> got(cr.ring_vertices.begin() + cr.ring_entries[ring],
                                            cr.ring_vertices.begin() + cr.ring_entries[ring + 1]);
        EXPECT_EQ(handles_text(got, 0), handles_text(rings[r], 0));
        const std::vector<Point3> points(cr.ring_points.begin() + cr.ring_entries[ring],
                                         cr.ring_points.begin() + cr.ring_entries[ring + 1]);
        EXPECT_EQ(coordinates(points), coordinates(Vertex::points(store, rings[r])));
      }
      ++f;
    }
    EXPECT_EQ(cr.shell_faces[s + 1], f);
  }
  EXPECT_EQ(handles_text(cr.vertices, 0), handles_text(Cell::vertices(store, cell), 0));
  EXPECT_EQ(coordinates(cr.points),
            coordinates(Vertex::points(store, Cell::vertices(store, cell))));
  // The Boolean operations take the operands' bounding boxes from this read.
  EXPECT_EQ(Boolean::ring_box(cr.points), Cell::bounding_box(store, cell));
  EXPECT_THROW((void)Bulk::read_cell_rings(store, CellHandle{0, 99}), StaleHandleError);
}

// Bulk appends and single add_edge calls racing on the same vertex pairs: a
// pair pending for another creator makes the bulk append give back its claims,
// wait and start over, and every pair still ends with one edge, listed once on
// each of its vertices.
TEST(BulkStress, ConcurrentAppendsShareOneEdgePerPair) {
  TopologyStore store;
  constexpr std::uint32_t kRing = 12;
  std::vector<Point3> positions;
  std::vector<std::optional<VertexHandle>> existing;
  for (std::uint32_t i = 0; i < kRing; ++i) {
    positions.push_back({static_cast<double>(i), 0, 0});
    existing.emplace_back(store.add_vertex(i, 0, 0));
  }
  Rings rings;
  Rings shells(1);
  for (std::uint32_t k = 0; k < kRing; ++k) {
    shells[0].push_back(k);
    rings.push_back({k, (k + 1) % kRing, (k + 3) % kRing});
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < 40; ++r) {
        if (t % 2 == 0) {
          (void)Bulk::add_cell_by_rings(store, positions, existing, rings, shells);
        } else {
          for (std::uint32_t k = 0; k < kRing; ++k) {
            (void)store.add_edge(*existing[(k + r) % kRing], *existing[(k + 3 + r) % kRing]);
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();

  std::map<std::uint64_t, int> edges_of_pair;
  const std::size_t edge_count = store.edges.size();
  for (std::uint32_t e = 0; e < edge_count; ++e) {
    const EdgeHandle h = handle_at<TopologyKind::Edge>(store, e);
    const auto [a, b] = Edge::vertices(store, h);
    ++edges_of_pair[PairEdgeMap::key(a.index, b.index)];
    for (const VertexHandle v : {a, b}) {
      const std::vector<EdgeHandle> listed = Vertex::edges(store, v);
      EXPECT_EQ(std::count(listed.begin(), listed.end(), h), 1);
    }
  }
  // The ring steps (k, k+1), (k+1, k+3) and (k+3, k): pairs 1, 2 and 3 apart
  // around the ring; the add_edge calls name the pairs 3 apart.
  EXPECT_EQ(edges_of_pair.size(), 3 * std::size_t{kRing});
  for (const auto& [key, n] : edges_of_pair) EXPECT_EQ(n, 1) << key;
}

// ---- vertices and the edges of vertex pairs ----

using IndexPairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Pairs of a vertex list of `old` existing vertices (the fixture's box
// corners, whose edges the map records) followed by `fresh` new ones.
struct EdgesCase {
  const char* name;
  std::uint32_t old;
  std::uint32_t fresh;
  IndexPairs pairs;
};

std::vector<EdgesCase> edges_cases() {
  // Enough that the large cases list their edges on the vertices by pieces
  // on the worker pool (past 16,384 edges).
  constexpr std::uint32_t kFresh = 9000;
  // A line graph's pairs: ascending, distinct, enough for a run, with
  // self-loops and a hub (vertex 0 joins every fifth vertex).
  EdgesCase ascending{"AscendingFreshPairs", 0, kFresh, {}};
  for (std::uint32_t i = 0; i < kFresh; ++i) {
    if (i % 97 == 0) ascending.pairs.emplace_back(i, i);
    for (std::uint32_t j = i + 1; j < std::min(kFresh, i + 3); ++j)
      ascending.pairs.emplace_back(i, j);
    if (i == 0) {
      for (std::uint32_t j = 5; j < kFresh; j += 5) ascending.pairs.emplace_back(0, j);
    }
  }
  std::sort(ascending.pairs.begin(), ascending.pairs.end());
  // The same pairs reversed and repeated, out of order.
  EdgesCase shuffled{"RepeatedAndReversedPairs", 0, kFresh, ascending.pairs};
  std::mt19937 rng(5);
  for (std::size_t k = 0; k < ascending.pairs.size(); k += 3) {
    shuffled.pairs.emplace_back(ascending.pairs[k].second, ascending.pairs[k].first);
  }
  std::shuffle(shuffled.pairs.begin(), shuffled.pairs.end(), rng);
  // Ascending pairs that begin with the box's recorded pairs (met both ways),
  // then join its corners to new vertices: the map names their rows, so no run.
  EdgesCase over_box{"AscendingOverRecordedPairs", 8, kFresh, {}};
  for (std::uint32_t a = 0; a < 8; ++a) {
    for (std::uint32_t b = a; b < 8 + kFresh; ++b) {
      if (b < 8 || (b - a) % 3 == 0) over_box.pairs.emplace_back(a, b);
    }
  }
  std::sort(over_box.pairs.begin(), over_box.pairs.end());
  EdgesCase small{"FewPairs", 8, 4, {{0, 1}, {1, 0}, {8, 9}, {9, 8}, {11, 11}, {3, 10}, {8, 9}}};
  return {ascending, shuffled, over_box, small};
}

class BulkEdges : public SolidFixture, public ::testing::WithParamInterface<EdgesCase> {
 protected:
  // The store's records, the returned edges and every pair's edge and
  // direction read back through the edge map (which must create nothing).
  std::vector<std::string> outcome(const std::vector<VertexHandle>& vs,
                                   const std::vector<EdgeHandle>& edges, TopologyId base) {
    std::vector<std::string> out = contents(store, base);
    out.push_back(handles_text(edges, base));
    const auto sizes = store.stats();
    for (const auto& [i, j] : GetParam().pairs) {
      const auto d = store.add_edge_directed(vs[i], vs[j]);
      out.push_back("m" + handles_text(std::vector{d.edge}, base) + (d.forward ? "+" : "-"));
    }
    EXPECT_EQ(store.stats(), sizes);
    return out;
  }

  // The vertex list: the box corners, then new vertices one at a time (the
  // per-record path) or in one append.
  std::vector<VertexHandle> vertices(bool bulk) {
    const EdgesCase& c = GetParam();
    std::vector<VertexHandle> vs(corners.begin(), corners.begin() + c.old);
    std::vector<Point3> points;
    for (std::uint32_t k = 0; k < c.fresh; ++k) points.push_back({k * 0.5, -1.0 * k, 2.0});
    if (bulk) {
      const std::vector<VertexHandle> made = Bulk::add_vertices(store, points);
      vs.insert(vs.end(), made.begin(), made.end());
    } else {
      for (const Point3& p : points) vs.push_back(store.add_vertex(p.x, p.y, p.z));
    }
    return vs;
  }

  std::vector<std::string> per_record() {
    const TopologyId base = next_topology_id();
    const std::vector<VertexHandle> vs = vertices(false);
    std::vector<EdgeHandle> edges;
    for (const auto& [i, j] : GetParam().pairs) edges.push_back(store.add_edge(vs[i], vs[j]));
    return outcome(vs, edges, base);
  }

  std::vector<std::string> bulk() {
    const TopologyId base = next_topology_id();
    const std::vector<VertexHandle> vs = vertices(true);
    return outcome(vs, Bulk::add_edges(store, vs, GetParam().pairs), base);
  }

  std::vector<VertexHandle> corners;
};

// Bulk first, per record, then bulk again: each after a take-back of the one
// before, so neither path finds the other's edges in the map.
TEST_P(BulkEdges, WritesWhatThePerRecordPathWrites) {
  // In row order, so that ascending pairs of corners give ascending keys.
  corners = Cell::vertices(store, unit_box());
  std::sort(corners.begin(), corners.end(),
            [](VertexHandle x, VertexHandle y) { return x.index < y.index; });
  const auto before = store.stats();
  const std::vector<std::string> first = bulk();
  store.truncate(before);
  const std::vector<std::string> reference = per_record();
  store.truncate(before);
  EXPECT_EQ(first, reference);
  EXPECT_EQ(bulk(), reference);
}

INSTANTIATE_TEST_SUITE_P(Cases, BulkEdges, ::testing::ValuesIn(edges_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST_F(SolidFixture, BulkEdgesRefuseAnIndexPastTheList) {
  const std::vector<VertexHandle> vs = Bulk::add_vertices(store, {{0, 0, 0}, {1, 0, 0}});
  const auto before = store.stats();
  try {
    (void)Bulk::add_edges(store, vs, {{0, 1}, {1, 2}});
    ADD_FAILURE();
  } catch (const DomainError& e) {
    EXPECT_EQ(std::string(e.what()), "add_edges: vertex index out of range");
  }
  EXPECT_EQ(store.stats(), before);
  EXPECT_TRUE(Bulk::add_edges(store, vs, {}).empty());
  EXPECT_TRUE(Bulk::add_vertices(store, {}).empty());
}

// An add_edge on a pair of a run still being made waits for the run and gets
// its edge; one on a pair outside the run's rows does not wait.
TEST(BulkStress, AddEdgeWaitsForAHeldRun) {
  TopologyStore store;
  const VertexHandle a = store.add_vertex(0, 0, 0);
  const VertexHandle b = store.add_vertex(1, 0, 0);
  const std::uint64_t held = store.hold_fresh_edges(b.index, b.index);
  ASSERT_NE(held, 0u);
  const EdgeHandle other = store.add_edge(a, a);
  std::atomic<bool> done{false};
  EdgeHandle got;
  std::thread waiter([&] {
    got = store.add_edge(b, a);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  const EdgeHandle made = store.add_edge_no_share(a, b);
  PairEdgeMap::Run run(1);
  run.push(PairEdgeMap::key(a.index, b.index), PairEdge{made.index, true, false});
  store.settle_fresh_edges(held, std::move(run));
  waiter.join();
  EXPECT_EQ(got, made);
  EXPECT_NE(other, made);
  EXPECT_FALSE(store.add_edge_directed(b, a).forward);
}

}  // namespace
}  // namespace quorvelid::testing
