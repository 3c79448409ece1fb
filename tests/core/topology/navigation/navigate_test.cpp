/*
 * Tests of Navigate, which lists the vertices, edges, wires, faces, shells, cells and cell
 * complexes reached from any topology handle, and of Centre's centroid and centre of mass. A
 * two-box complex, merged so that one face belongs to both cells, is the fixture for the counts
 * and for the order of merged lists. Expected merged lists are built with first_seen, so they
 * depend on the order each cell's own collectors return. The remaining tests build small solids in
 * SolidFixture and check repeats, self-loops, volume weighting and the origin fallback for empty
 * or volumeless inputs.
 */
#include "topology/navigation/navigate.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/solids.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/cluster/cluster.h"
#include "topology/face/face.h"
#include "topology/navigation/centre.h"
#include "topology/shell/shell.h"

namespace quorvelid::testing {
namespace {

using Counts = std::array<std::size_t, 7>;

// The lengths of the seven Navigate lists of one source.
Counts counts(const TopologyStore& s, TopologyHandle h) {
  // The order follows the table's columns: vertices, edges, wires, faces, shells, cells, cell
  // complexes.
  return {Navigate::vertices(s, h).size(),      Navigate::edges(s, h).size(),
          Navigate::wires(s, h).size(),         Navigate::faces(s, h).size(),
          Navigate::shells(s, h).size(),        Navigate::cells(s, h).size(),
          Navigate::cell_complexes(s, h).size()};
}

// Concatenates a and b, keeping only the first copy of each handle by ==. For example, {1, 2} and
// {2, 3} give {1, 2, 3}. The scan is quadratic, which is fine for test sizes.
template <class H>
std::vector<H> first_seen(const std::vector<H>& a, const std::vector<H>& b) {
  std::vector<H> out;
  for (const auto* list : {&a, &b}) {
    for (const H& h : *list) {
      bool met = false;
      for (const H& o : out) met = met || o == h;
      if (!met) out.push_back(h);
    }
  }
  return out;
}

// Two unit boxes side by side, merged: b's shell lists a's +X face in place of
// its own, and b's edges around it end at a's vertices.
class TwoBoxComplex : public SolidFixture {
 protected:
  void SetUp() override {
    a = unit_box();
    b = Cell::box_cell(store, {1, 0, 0}, 1, 1, 1);
    // Index 5 is taken as a's +X face, the one b touches at x = 1.
    shared = Cell::faces(store, a)[5];
    // The complex is built after both cells, so the merge that substitutes a's face into b's shell
    // happens here.
    cc = CellComplex::by_cells(store, {a, b});
  }
  CellHandle a, b;
  FaceHandle shared;
  CellComplexHandle cc;
};

TEST_F(TwoBoxComplex, EveryKindToEveryKind) {
  const WireHandle w = Face::external_boundary(store, shared);
  const EdgeHandle e = Face::edges(store, shared)[0];
  const VertexHandle v = Face::vertices(store, shared)[0];
  const ShellHandle sb = Cell::outer_shell(store, b);
  const ClusterHandle cl = Cluster::by_cells(store, {a, b});
  // Columns: vertices, edges, wires, faces, shells, cells, cell complexes.
  EXPECT_EQ(counts(store, v), (Counts{1, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(counts(store, e), (Counts{2, 1, 2, 2, 0, 0, 0}));
  EXPECT_EQ(counts(store, w), (Counts{4, 4, 1, 1, 0, 0, 0}));
  // The shared face has two parent shells and two parent cells, one of each per box.
  EXPECT_EQ(counts(store, shared), (Counts{4, 4, 1, 1, 2, 2, 0}));
  EXPECT_EQ(counts(store, sb), (Counts{8, 16, 6, 6, 1, 1, 0}));
  EXPECT_EQ(counts(store, b), (Counts{8, 16, 6, 6, 1, 1, 1}));
  // Eleven faces are six per box less the one they share.
  EXPECT_EQ(counts(store, cc), (Counts{12, 24, 11, 11, 2, 2, 1}));
  // The cluster reaches faces and cells but reports no wires, shells or complexes of its own.
  EXPECT_EQ(counts(store, cl), (Counts{12, 24, 0, 11, 0, 2, 0}));
}

TEST_F(TwoBoxComplex, ComplexMergesWiresAndShellsOfItsCellsInFirstSeenOrder) {
  EXPECT_EQ(Navigate::wires(store, cc), first_seen(Cell::wires(store, a), Cell::wires(store, b)));
  EXPECT_EQ(Navigate::shells(store, cc),
            (std::vector<ShellHandle>{Cell::outer_shell(store, a), Cell::outer_shell(store, b)}));
  EXPECT_EQ(Navigate::vertices(store, cc),
            first_seen(Cell::vertices(store, a), Cell::vertices(store, b)));
  EXPECT_EQ(Navigate::cells(store, shared), (std::vector<CellHandle>{a, b}));
  EXPECT_EQ(Navigate::cell_complexes(store, b), (std::vector<CellComplexHandle>{cc}));
}

// Parent lists are not deduplicated: one shell in two cells yields both cells.
TEST_F(SolidFixture, ParentListsKeepRepeatsAndSelfLoopsListBothEnds) {
  const ShellHandle s = Shell::by_faces(store, {unit_square_face()});
  const CellHandle c1 = Cell::by_shell(store, s);
  const CellHandle c2 = Cell::by_shell(store, s);
  EXPECT_EQ(Navigate::cells(store, s), (std::vector<CellHandle>{c1, c2}));
  const VertexHandle p = v(0, 0);
  const EdgeHandle loop = store.add_edge(p, p);
  // A self-loop lists its single vertex once per end.
  EXPECT_EQ(Navigate::vertices(store, loop), (std::vector<VertexHandle>{p, p}));
  // A vertex's own vertex list holds just itself.
  EXPECT_EQ(Navigate::vertices(store, p), (std::vector<VertexHandle>{p}));
  EXPECT_TRUE(Navigate::faces(store, p).empty());
}

// ---- centres ----

TEST_F(SolidFixture, ComplexCentreIsWeightedByCellVolume) {
  const CellHandle small = unit_box();                               // centre (0.5, 0.5, 0.5)
  const CellHandle big = Cell::box_cell(store, {1, 0, 0}, 3, 1, 1);  // volume 3, (2.5, 0.5, 0.5)
  const CellComplexHandle cc = CellComplex::by_cells(store, {small, big});
  // Weights are volumes 1 and 3, giving x = (0.5 + 7.5) / 4 = 2.
  EXPECT_TRUE(same(Centre::center_of_mass_point(store, cc), {(0.5 + 3 * 2.5) / 4, 0.5, 0.5}));
  const CellComplexHandle twice = CellComplex::by_cells(store, {big, big});
  // Listing one cell twice doubles every weight equally, so the centre stays at big's centre.
  EXPECT_TRUE(same(Centre::center_of_mass_point(store, twice), {2.5, 0.5, 0.5}));
  const CellComplexHandle open = CellComplex::by_cells(
      store, {Cell::by_faces(store, {face({{0, 0, 7}, {1, 0, 7}, {1, 1, 7}})})});
  // A single open triangle encloses no volume, so the result falls back to the origin rather than
  // to z = 7.
  EXPECT_TRUE(same(Centre::center_of_mass_point(store, open), {0, 0, 0}));
}

TEST_F(SolidFixture, CentroidWeighsRepeatsAndCentreOfMassFollowsTheKind) {
  const WireHandle there_and_back = wire({{0, 0, 0}, {2, 0, 0}, {0, 0, 0}}, false);
  // The path visits the origin twice, so the average of 0, 2 and 0 gives x = 2/3.
  EXPECT_TRUE(near(Centre::centroid_point(store, there_and_back), {2.0 / 3, 0, 0}));
  const EdgeHandle e = edge({1, 2, 3}, {3, 4, 5});
  // An edge's centre of mass is its midpoint, here (1+3)/2, (2+4)/2, (3+5)/2.
  EXPECT_TRUE(same(Centre::center_of_mass_point(store, e), {2, 3, 4}));
  // A cell with a void: the centre of mass ignores it, the centroid does not.
  const CellHandle outer = Cell::box_cell(store, {0, 0, 0}, 4, 4, 4);
  const ShellHandle hole = Cell::outer_shell(store, Cell::box_cell(store, {1, 1, 1}, 1, 1, 1));
  const CellHandle holed = store.add_cell(Cell::outer_shell(store, outer), {hole});
  EXPECT_TRUE(same(Centre::center_of_mass_point(store, holed), {2, 2, 2}));
  // Outer corners at 0 and 4, void corners at 1 and 2: (4 * 4 + 4 * 1 + 4 * 2) / 16.
  EXPECT_TRUE(same(Centre::centroid_point(store, holed), {1.75, 1.75, 1.75}));
  // Each call makes a new vertex, also at the origin fallback.
  const ClusterHandle empty = Cluster::by_vertices(store, {});
  const VertexHandle p1 = Centre::centroid(store, empty);
  const VertexHandle p2 = Centre::center_of_mass(store, empty);
  EXPECT_FALSE(p1 == p2);
  EXPECT_TRUE(same(at(p1), {0, 0, 0}) && same(at(p2), {0, 0, 0}));
}

}  // namespace
}  // namespace quorvelid::testing
