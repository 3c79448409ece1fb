#include "topology/cell_complex/cell_complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/cancel.h"
#include "support/solids.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell_complex/cell_complex_measure.h"
#include "topology/edge/edge.h"
#include "topology/face/face.h"
#include "topology/shell/shell.h"

namespace quorvelid::testing {
namespace {

class CellComplexTest : public SolidFixture {
 protected:
  struct Ends {
    VertexHandle start;
    VertexHandle end;
  };
  Ends edge_ends(EdgeHandle e) const {
    const auto [start, end] = Edge::vertices(store, e);
    return {start, end};
  }
  // The vertex of a cell at p (exactly).
  VertexHandle vertex_at(CellHandle c, Point3 p) const {
    for (const VertexHandle& v : Cell::vertices(store, c)) {
      if (same(Vertex::point(store, v), p)) return v;
    }
    ADD_FAILURE() << "no vertex there";
    return {};
  }
};

TEST_F(CellComplexTest, TwoAdjacentBoxesShareTheirCommonFace) {
  const CellHandle a = unit_box();
  const CellHandle b = Cell::box_cell(store, {1, 0, 0}, 1, 1, 1);
  const FaceHandle a_right = Cell::faces(store, a)[5];  // +X
  const FaceHandle b_left = Cell::faces(store, b)[4];   // -X
  const ShellHandle sa = Cell::outer_shell(store, a);
  const ShellHandle sb = Cell::outer_shell(store, b);
  const VertexHandle a100 = vertex_at(a, {1, 0, 0});
  const VertexHandle b100 = vertex_at(b, {1, 0, 0});
  const VertexHandle b200 = vertex_at(b, {2, 0, 0});
  const EdgeHandle bottom = store.add_edge(b100, b200);  // b's own edge, already there
  const std::vector<EdgeHandle> a100_edges = Vertex::edges(store, a100);

  const CellComplexHandle cc = CellComplex::by_cells(store, {a, b});
  EXPECT_EQ(CellComplex::faces(store, cc).size(), 11u);
  EXPECT_EQ(CellComplex::area(store, cc), 10.0);
  EXPECT_EQ(CellComplex::volume(store, cc), 2.0);
  EXPECT_EQ(CellComplex::vertices(store, cc).size(), 12u);
  // b's edges around its x = 1 face stay edges of their own (their other faces use them).
  EXPECT_EQ(CellComplex::edges(store, cc).size(), 24u);

  // b's edges now end at a's vertices; the shell lists a's face in place of b's.
  EXPECT_TRUE(edge_ends(bottom).start == b200);  // made by the bottom face, from c1 to c0
  EXPECT_TRUE(edge_ends(bottom).end == a100);
  EXPECT_TRUE(Shell::faces(store, sb)[4] == a_right);
  EXPECT_EQ(Face::cells(store, a_right), (std::vector<CellHandle>{a, b}));
  EXPECT_EQ(Face::shells(store, a_right), (std::vector<ShellHandle>{sa, sb}));
  // The replaced face keeps its own parents.
  EXPECT_EQ(Face::cells(store, b_left), (std::vector<CellHandle>{b}));
  // Vertex edge lists and the edge map stay as they were.
  EXPECT_EQ(Vertex::edges(store, a100), a100_edges);
  EXPECT_EQ(Vertex::edges(store, b100).size(), 3u);
  const EdgeHandle fresh = store.add_edge(a100, b200);
  EXPECT_FALSE(fresh == bottom);
  // Both cells list the complex; volumes are those of the cells.
  for (const CellHandle& c : {a, b}) {
    EXPECT_EQ(store.cells.read(c, [](const CellRecord& r) { return r.cell_complexes.size(); }), 1u);
    EXPECT_EQ(Cell::volume(store, c), 1.0);
  }
}

TEST_F(CellComplexTest, BoxesTouchingAlongAnEdgeMergeVerticesOnly) {
  const CellHandle a = unit_box();
  const CellHandle b = Cell::box_cell(store, {1, 1, 0}, 1, 1, 1);
  const CellComplexHandle cc = CellComplex::by_cells(store, {a, b});
  EXPECT_EQ(CellComplex::vertices(store, cc).size(), 14u);
  EXPECT_EQ(CellComplex::faces(store, cc).size(), 12u);
  EXPECT_EQ(CellComplex::area(store, cc), 12.0);
}

TEST_F(CellComplexTest, TheSameCellTwiceMergesNothing) {
  const CellHandle a = unit_box();
  const std::vector<FaceHandle> faces = Cell::faces(store, a);
  const CellComplexHandle cc = CellComplex::by_cells(store, {a, a});
  EXPECT_EQ(CellComplex::cells(store, cc), (std::vector<CellHandle>{a, a}));
  EXPECT_EQ(CellComplex::faces(store, cc), faces);
  EXPECT_EQ(CellComplex::volume(store, cc), 2.0);
  // Each face lists the cell once, so the cell's faces are all boundary.
  EXPECT_EQ(CellComplex::area(store, cc), 6.0);
  EXPECT_EQ(store.parents_of(a, &CellRecord::cell_complexes),
            (std::vector<CellComplexHandle>{cc, cc}));
}

TEST_F(CellComplexTest, EmptyListGivesAnEmptyComplex) {
  const CellComplexHandle cc = CellComplex::by_cells(store, {});
  EXPECT_TRUE(CellComplex::cells(store, cc).empty());
  EXPECT_TRUE(same_bits(CellComplex::volume(store, cc), -0.0));
  EXPECT_TRUE(same_bits(CellComplex::area(store, cc), -0.0));
}

TEST_F(CellComplexTest, CloseVerticesWeldAndFacesBelowThreeVerticesNeverMerge) {
  // A triangle whose second corner lies within the rounding step of its first:
  // its edge between them ends at the first corner twice, and the face (two
  // welded vertices) has no key.
  const auto sliver = [&] {
    return Cell::by_faces(store, {face({{0, 0, 0}, {1e-7, 0, 0}, {0, 1, 0}})});
  };
  const CellHandle a = sliver();
  const CellHandle b = sliver();
  const std::vector<VertexHandle> av = Cell::vertices(store, a);
  const EdgeHandle short_edge = Cell::edges(store, a)[0];
  const ShellHandle sb = Cell::outer_shell(store, b);
  const std::vector<FaceHandle> b_faces = Shell::faces(store, sb);
  (void)CellComplex::by_cells(store, {a, b});
  EXPECT_TRUE(edge_ends(short_edge).start == av[0]);
  EXPECT_TRUE(edge_ends(short_edge).end == av[0]);
  EXPECT_EQ(Shell::faces(store, sb), b_faces);
  EXPECT_TRUE(edge_ends(Cell::edges(store, b)[2]).start == av[2]);
}

TEST_F(CellComplexTest, BoxComplexIsOneUnchangedBox) {
  const CellComplexHandle cc = CellComplex::box(store, {0, 0, 0}, 1, 1, 1);
  ASSERT_EQ(CellComplex::cells(store, cc).size(), 1u);
  EXPECT_EQ(CellComplex::volume(store, cc), 1.0);
  EXPECT_EQ(CellComplex::area(store, cc), 6.0);
}

int g_asks = 0;
bool stop_on_second_ask() noexcept { return ++g_asks >= 2; }

TEST_F(CellComplexTest, CancelledMergeChangesNothing) {
  std::vector<CellHandle> cells;
  for (int i = 0; i < 300; ++i) cells.push_back(Cell::box_cell(store, {i * 1.0, 0, 0}, 1, 1, 1));
  const std::vector<FaceHandle> last_faces = Cell::faces(store, cells.back());
  const EdgeHandle last_edge = Cell::edges(store, cells.back())[0];
  const Ends before = edge_ends(last_edge);
  const auto rows = store.stats();
  g_asks = 0;
  set_cancel_hook(&stop_on_second_ask);
  EXPECT_THROW((void)CellComplex::by_cells(store, cells), Cancelled);
  set_cancel_hook(nullptr);
  EXPECT_EQ(store.stats(), rows);
  EXPECT_EQ(Cell::faces(store, cells.back()), last_faces);
  EXPECT_TRUE(edge_ends(last_edge).start == before.start);
  EXPECT_EQ(Face::cells(store, Cell::faces(store, cells[0])[5]).size(), 1u);
  // Uncancelled, the 300 boxes share 299 faces.
  const CellComplexHandle cc = CellComplex::by_cells(store, cells);
  EXPECT_EQ(CellComplex::faces(store, cc).size(), 300u * 6u - 299u);
  EXPECT_EQ(CellComplex::area(store, cc), 4.0 * 300.0 + 2.0);
}

}  // namespace
}  // namespace quorvelid::testing
