/*
 * Checks that TopologyTransform copies each kind of topology under a 4x4 matrix, and that its
 * matrix builders rotation_about and scaling_about behave as expected. The kinds covered are
 * vertex, edge, wire, face, shell, cell and cell complex. The fixture records how many rows each
 * store table gains across one call, so most tests pin exact counts of new vertices, edges, wires,
 * faces, shells and cells. Most copies use kShift, so every copied point must equal its source
 * point plus (10, 0, 0). Parameter tables run wires of several shapes, and every path that copies
 * a cell holding a void, through the same checks. A cancellation test installs a global hook and
 * requires the store to be left exactly as it was.
 */
#include "topology/transform/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/errors.h"
#include "mesh/mesh_generator.h"
#include "support/solids.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/edge/edge.h"
#include "topology/shell/shell.h"
#include "topology/shell/shell_measure.h"
#include "topology/store/handle_set.h"
#include "topology/transform/transform_matrices.h"

namespace quorvelid::testing {
namespace {

// Infinite and NaN components feed the BadAxis table, which must reject non-finite rotation axes.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Translation by +10 in x: a copy is told from its source by position alone, and each expected
// point is the source point plus (10, 0, 0).
const Matrix4 kShift = MatrixUtil::translation(10.0, 0.0, 0.0);

class TransformTest : public SolidFixture {
 protected:
  // Returns the record by value out of the read callback, so the test keeps a snapshot that later
  // store writes cannot change.
  WireRecord wire_record(WireHandle w) const {
    return store.wires.read(w, [](const WireRecord& r) { return r; });
  }
  // The distinct vertices under the wire's edges.
  std::size_t vertex_count(WireHandle w) const {
    // The set drops duplicates: a closed square visits each corner as the end of two edges, 8 ends
    // in all, but counts 4.
    HandleSet<TopologyKind::Vertex> seen;
    for (const EdgeHandle& e : Wire::edges(store, w)) {
      const auto [s, t] = Edge::vertices(store, e);
      seen.insert(s);
      seen.insert(t);
    }
    return seen.size();
  }
  // Rows appended by f, per table.
  template <class F>
  std::array<std::size_t, kKindCount> growth(F&& f) {
    // stats() is indexed by kind; as the box and face tests below show, entries 0 to 5 are vertex,
    // edge, wire, face, shell and cell.
    const auto before = store.stats();
    f();
    const auto after = store.stats();
    std::array<std::size_t, kKindCount> out{};
    // The unsigned subtraction counts only rows appended during f; these tests only add rows.
    for (int k = 0; k < kKindCount; ++k) out[k] = after[k] - before[k];
    return out;
  }
};

// Even the identity matrix yields a fresh vertex handle, and the copy does not carry the source's
// dictionary.
TEST_F(TransformTest, VertexIsAlwaysANewVertexWithoutTheDictionary) {
  const VertexHandle v = this->v(1, 2, 3);
  // The source is given one dictionary entry so that an empty dictionary on the copy shows it was
  // not carried over.
  store.vertices.write(
      v, [](VertexRecord& r) { r.dictionary.set("k", DictionaryValue::from_float(1.0)); });
  const VertexHandle c = TopologyTransform::transform_vertex(store, v, MatrixUtil::identity());
  EXPECT_NE(c.id, v.id);
  EXPECT_TRUE(same(at(c), {1, 2, 3}));
  EXPECT_EQ(store.vertices.read(c, [](const VertexRecord& r) { return r.dictionary.size(); }), 0u);
}

// The copied edge keeps its start and end order, and a loop edge, whose two ends are one vertex,
// comes back with two distinct new vertices at one point.
TEST_F(TransformTest, EdgeKeepsItsDirectionAndASelfLoopGetsTwoVertices) {
  const EdgeHandle e = edge({0, 0, 0}, {1, 0, 0});
  const auto [s, t] = Edge::vertices(store, TopologyTransform::transform_edge(store, e, kShift));
  EXPECT_TRUE(same(at(s), {10, 0, 0}));
  EXPECT_TRUE(same(at(t), {11, 0, 0}));

  const VertexHandle a = v(1, 1, 1);
  // Both ends are vertex a, so the source edge is a self-loop.
  const EdgeHandle loop = store.add_edge(a, a);
  const auto [ls, lt] =
      Edge::vertices(store, TopologyTransform::transform_edge(store, loop, kShift));
  // Distinct handles are required even though the two positions coincide, as the next line checks.
  EXPECT_FALSE(ls == lt);
  EXPECT_TRUE(same(at(ls), at(lt)));
}

// A wire copy keeps its edges, flags and closed flag, on shared new vertices.
struct WireCase {
  // Used as the test-name suffix by the instantiation below.
  const char* name;
  std::vector<Point3> points;  // joined in order by by_vertices
  bool close;
  bool reverse_second = false;  // rebuilt by_edges with the second edge stored the other way
};

class WireCopy : public TransformTest, public ::testing::WithParamInterface<WireCase> {};

// Builds the wire, copies it with kShift, and requires equal edge count, orientation flags and
// closed flag. It also requires one new vertex per distinct source vertex, one new edge per source
// edge and exactly one new wire, with every point shifted by 10 in x.
TEST_P(WireCopy, IsFaithful) {
  const WireCase& c = GetParam();
  std::vector<VertexHandle> vs;
  for (const Point3& p : c.points) vs.push_back(v(p.x, p.y, p.z));
  WireHandle w = Wire::by_vertices(store, vs, c.close);
  // add_edge_no_share makes a new edge running t to s, the reverse of the walk, so by_edges
  // records a false flag for it; the copy must reproduce that flag.
  if (c.reverse_second) {
    std::vector<EdgeHandle> edges = Wire::edges(store, w);
    const auto [s, t] = Edge::vertices(store, edges[1]);
    edges[1] = store.add_edge_no_share(t, s);
    w = Wire::by_edges(store, edges);
  }
  const WireRecord src = wire_record(w);
  WireHandle cw;
  // rows is indexed as in growth: [0] vertices, [1] edges, [2] wires.
  const auto rows = growth([&] { cw = TopologyTransform::transform_wire(store, w, kShift); });
  const WireRecord copy = wire_record(cw);
  EXPECT_EQ(copy.edges.size(), src.edges.size());
  EXPECT_EQ(copy.edges.flags(), src.edges.flags());
  EXPECT_EQ(copy.closed, src.closed);
  // Vertices shared by consecutive edges are created once: for the closed square, 4 edges with 8
  // ends add only 4 vertices.
  EXPECT_EQ(rows[0], vertex_count(w));
  EXPECT_EQ(vertex_count(cw), vertex_count(w));
  EXPECT_EQ(rows[1], src.edges.size());
  EXPECT_EQ(rows[2], 1u);
  // points() lists positions in walk order, so comparing index by index also checks that the copy
  // keeps the order.
  const std::vector<Point3> before = points(w);
  const std::vector<Point3> after = points(cw);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_TRUE(same(after[i], before[i] + Point3{10, 0, 0})) << i;
  }
}

// closed_two_vertices closes a wire on only two vertices; reversed_edge is the only row with
// reverse_second set; the lambda turns each row's name into the test suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, WireCopy,
    ::testing::Values(WireCase{"closed_square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
                      WireCase{"open_polyline", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false},
                      WireCase{"one_edge", {{0, 0, 0}, {1, 0, 0}}, false},
                      WireCase{"closed_two_vertices", {{0, 0, 0}, {1, 0, 0}}, true},
                      WireCase{"reversed_edge", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false, true}),
    [](const auto& row) { return std::string(row.param.name); });

// unit_square's corners (0,0), (1,0), (1,1), (0,1) must come back in that order, 10 further along
// x, on exactly 4 shared vertices.
TEST_F(TransformTest, ClosedSquareWireStaysClosedOnFourSharedVertices) {
  const WireHandle w = unit_square();
  const WireHandle c = TopologyTransform::transform_wire(store, w, kShift);
  EXPECT_TRUE(Wire::is_closed(store, c));
  EXPECT_EQ(vertex_count(c), 4u);
  const std::vector<Point3> expected{{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}};
  EXPECT_EQ(points(c).size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(same(points(c)[i], expected[i])) << i;
}

// A wire with no edges but the closed flag set copies the flag as stored, so the copy is closed
// with no edges.
TEST_F(TransformTest, EmptyWireCopiesItsClosedFlag) {
  const WireHandle w = store.add_wire({}, {}, true);
  const WireRecord c = wire_record(TopologyTransform::transform_wire(store, w, kShift));
  EXPECT_TRUE(c.edges.empty());
  EXPECT_TRUE(c.closed);
}

// For holed_square the growth is 4 + 4 vertices, 4 + 4 edges, 2 wires and 1 face, with no shell.
// The source face must keep its wires, and each source wire must still belong to a single face.
TEST_F(TransformTest, FaceWithAHoleKeepsItsWiresAndLeavesTheSourceAlone) {
  const FaceHandle f = holed_square();
  const std::vector<WireHandle> src_wires = Face::wires(store, f);
  FaceHandle c;
  const auto rows = growth([&] { c = TopologyTransform::transform_face(store, f, kShift); });
  // Order is vertex, edge, wire, face, shell, cell, then the two kinds that a face copy never
  // touches.
  EXPECT_EQ(rows, (std::array<std::size_t, kKindCount>{8, 8, 2, 1, 0, 0, 0, 0}));
  ASSERT_EQ(Face::internal_boundaries(store, c).size(), 1u);
  for (const WireHandle& w : Face::wires(store, c)) EXPECT_TRUE(Wire::is_closed(store, w));
  EXPECT_TRUE(same(at(Face::vertices(store, c)[0]), {10, 0, 0}));
  EXPECT_EQ(Face::wires(store, f), src_wires);
  // Had the copy attached the source wires to the new face, each would report two faces.
  for (const WireHandle& w : src_wires) EXPECT_EQ(Wire::faces(store, w).size(), 1u);
}

// The hole reuses the outer wire's first corner, so the copy adds 4 + 2 = 6 vertices, not 7: the
// shared corner is copied once across both wires.
TEST_F(TransformTest, VertexSharedByOuterWireAndHoleStaysShared) {
  const std::vector<VertexHandle> outer = vs({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  const std::vector<VertexHandle> hole{outer[0], v(2, 1, 0), v(1, 2, 0)};
  const FaceHandle f =
      face(Wire::by_vertices(store, outer, true), {Wire::by_vertices(store, hole, true)});
  FaceHandle c;
  const auto rows = growth([&] { c = TopologyTransform::transform_face(store, f, kShift); });
  EXPECT_EQ(rows[0], 6u);
  EXPECT_EQ(Face::vertices(store, c).size(), 6u);
}

// A face wire whose walk has fewer than 2 vertices is copied edge for edge.
TEST_F(TransformTest, ShortFaceWiresAreCopiedFromTheirEdges) {
  // Outer wire is one edge flagged closed; holes are an empty wire and a unit square. Growth is 2
  // + 4 vertices, 1 + 4 edges and 3 wires.
  const EdgeHandle e = edge({0, 0, 0}, {1, 0, 0});
  const WireHandle one_edge_closed = store.add_wire({e}, {true}, true);
  const WireHandle empty = store.add_wire({}, {}, false);
  const FaceHandle f = face(one_edge_closed, {empty, unit_square()});
  FaceHandle c;
  const auto rows = growth([&] { c = TopologyTransform::transform_face(store, f, kShift); });
  EXPECT_EQ(rows, (std::array<std::size_t, kKindCount>{6, 5, 3, 1, 0, 0, 0, 0}));
  const std::vector<WireHandle> wires = Face::wires(store, c);
  ASSERT_EQ(wires.size(), 3u);
  const WireRecord outer = wire_record(wires[0]);
  EXPECT_EQ(outer.edges.size(), 1u);
  EXPECT_TRUE(outer.closed);
  // The one-edge copy keeps the source edge's direction: (0,0,0) to (1,0,0) becomes (10,0,0) to
  // (11,0,0).
  const auto [s, t] = Edge::vertices(store, Wire::edges(store, wires[0])[0]);
  EXPECT_TRUE(same(at(s), {10, 0, 0}));
  EXPECT_TRUE(same(at(t), {11, 0, 0}));
  EXPECT_TRUE(wire_record(wires[1]).edges.empty());
  EXPECT_EQ(wire_record(wires[2]).edges.size(), 4u);
}

// A box shell copies each of its 12 shared edges and 8 corners once, not per face, and adds 6
// wires, 6 faces and 1 shell; the result must still be closed.
TEST_F(TransformTest, ClosedBoxShellStaysClosed) {
  const ShellHandle s = Cell::outer_shell(store, unit_box());
  ShellHandle c;
  const auto rows = growth([&] { c = TopologyTransform::transform_shell(store, s, kShift); });
  EXPECT_EQ(rows, (std::array<std::size_t, kKindCount>{8, 12, 6, 6, 1, 0, 0, 0}));
  EXPECT_TRUE(Shell::is_closed(store, c));
}

TEST_F(TransformTest, CellUnderARotationKeepsItsVolume) {
  const CellHandle u = u_prism();
  // Rotation by 33 degrees about the axis (1,1,0) through (1,2,3); rigid motions leave volume and
  // surface area unchanged to 1e-12.
  const Matrix4 m = TopologyTransform::rotation_about({1, 2, 3}, {1, 1, 0}, 33.0);
  const CellHandle c = TopologyTransform::transform_cell(store, u, m);
  EXPECT_EQ(Cell::shells(store, c).size(), 1u);
  EXPECT_NEAR(Cell::volume(store, c), 7.0, 1e-12);
  EXPECT_NEAR(Cell::area(store, c), Cell::area(store, u), 1e-12);
}

// Two unit boxes touch at x = 1, and the complex merges that face. The copy has 6 + 6 - 1 = 11
// faces and 8 + 8 - 4 = 12 vertices, in new cells.
TEST_F(TransformTest, CellComplexIsCopiedCellByCellAndMerged) {
  const CellHandle a = unit_box();
  const CellHandle b = Cell::box_cell(store, {1, 0, 0}, 1, 1, 1);
  const CellComplexHandle cc = CellComplex::by_cells(store, {a, b});
  const CellComplexHandle c = TopologyTransform::transform_cell_complex(store, cc, kShift);
  const std::vector<CellHandle> cells = CellComplex::cells(store, c);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_FALSE(cells[0] == a);
  EXPECT_EQ(CellComplex::faces(store, c).size(), 11u);
  EXPECT_EQ(CellComplex::vertices(store, c).size(), 12u);
}

// Every copy path of a cell with a void, and the merge that rewrites it in
// place: the void stays a void (volume, two closed shells, its faces in the
// mesh, a centre outside the solid).
struct VoidCopy {
  // Each row's copy function returns the cell to check, the volume it must have, a point inside
  // its void and a point in its material.
  const char* name;
  CellHandle (*copy)(TopologyStore&, CellHandle);
  double volume;
  Point3 void_centre;
  Point3 material;
};

// Used by the ComplexTransform row, whose complex is built from one cell.
CellHandle only_cell(const TopologyStore& store, CellComplexHandle complex) {
  const std::vector<CellHandle> cells = CellComplex::cells(store, complex);
  return cells.front();
}

// holed_box is 64 minus an 8 void, so volume 56 with the void centred at (2,2,2). kShift moves the
// void centre to (12,2,2). A 90 degree turn about z sends (2,2,2) to (-2,2,2) and the material
// probe (0.5,2,2) to (-0.5,2,2). Scaling by 2 multiplies the volume by 8, giving 448, and doubles
// both probes.
const VoidCopy kVoidCopies[] = {
    {"Translation",
     [](TopologyStore& s, CellHandle c) { return TopologyTransform::transform_cell(s, c, kShift); },
     56.0,
     {12, 2, 2},
     {10.5, 2, 2}},
    {"Rotation",
     [](TopologyStore& s, CellHandle c) {
       return TopologyTransform::transform_cell(
           s, c, TopologyTransform::rotation_about({0, 0, 0}, {0, 0, 1}, 90.0));
     },
     56.0,
     {-2, 2, 2},
     {-0.5, 2, 2}},
    {"Scaling",
     [](TopologyStore& s, CellHandle c) {
       return TopologyTransform::transform_cell(
           s, c, TopologyTransform::scaling_about({0, 0, 0}, 2, 2, 2));
     },
     448.0,
     {4, 4, 4},
     {1, 4, 4}},
    {"ComplexTransform",
     [](TopologyStore& s, CellHandle c) {
       // Wraps the single cell in a complex so the copy goes through transform_cell_complex.
       const CellComplexHandle cc = CellComplex::by_cells(s, {c});
       return only_cell(s, TopologyTransform::transform_cell_complex(s, cc, kShift));
     },
     56.0,
     {12, 2, 2},
     {10.5, 2, 2}},
    {"MergeWithANeighbour",
     [](TopologyStore& s, CellHandle c) {
       // The neighbour shares the face x = 4, which the merge welds.
       CellComplex::by_cells(s, {c, Cell::box_cell(s, {4, 0, 0}, 1, 4, 4)});
       // The merge rewrites c in place, so the same handle is checked and nothing moves.
       return c;
     },
     56.0,
     {2, 2, 2},
     {0.5, 2, 2}},
};

class VoidCopies : public SolidFixture, public ::testing::WithParamInterface<VoidCopy> {};

// Every path must keep two closed shells, the right volume to a relative 1e-12, the void point
// outside the solid and the material point inside.
TEST_P(VoidCopies, KeepTheVoid) {
  const CellHandle d = holed_box();
  const CellHandle c = GetParam().copy(store, d);
  EXPECT_NEAR(Cell::volume(store, c), GetParam().volume, 1e-12 * GetParam().volume);
  const std::vector<ShellHandle> shells = Cell::shells(store, c);
  ASSERT_EQ(shells.size(), 2u);
  for (const ShellHandle& s : shells) EXPECT_TRUE(Shell::is_closed(store, s));
  // 12 square faces, 6 outer and 6 of the void, at two triangles each give 24.
  EXPECT_EQ(MeshGenerator::from_cell(store, c).triangles.size(), 24u);
  EXPECT_FALSE(Cell::contains_point(store, c, GetParam().void_centre));
  EXPECT_TRUE(Cell::contains_point(store, c, GetParam().material));
}

INSTANTIATE_TEST_SUITE_P(Paths, VoidCopies, ::testing::ValuesIn(kVoidCopies),
                         [](const auto& p) { return std::string(p.param.name); });

// A box with a void doubles each count of one box shell: 16 vertices, 24 edges, 12 wires, 12
// faces, plus 2 shells and 1 cell.
TEST_F(TransformTest, CellWithAVoidIsCopiedWholeInOrder) {
  const CellHandle d = holed_box();
  CellHandle c;
  const auto rows = growth([&] { c = TopologyTransform::transform_cell(store, d, kShift); });
  EXPECT_EQ(rows, (std::array<std::size_t, kKindCount>{16, 24, 12, 12, 2, 1, 0, 0}));
  const std::vector<ShellHandle> source = Cell::shells(store, d);
  const std::vector<ShellHandle> copy = Cell::shells(store, c);
  ASSERT_EQ(copy.size(), 2u);
  // The outer shell first, the void after it; the copy shares nothing.
  EXPECT_TRUE(same(Shell::center_of_mass(store, copy[1]), {12, 2, 2}));
  // Exact equality: translating by 10 keeps the box volumes 64 and 8 bit for bit here.
  EXPECT_EQ(Shell::volume(store, copy[0]), 64.0);
  EXPECT_EQ(Shell::volume(store, copy[1]), 8.0);
  EXPECT_FALSE(copy[0] == source[0] || copy[1] == source[1]);
}

// The inner shell lists faces[0] twice and also shares it with the outer shell. The copy still
// adds only 6 faces, and its inner shell names the outer copy's first face twice.
TEST_F(TransformTest, FaceOfTwoShellsOfACellIsCopiedOnce) {
  const std::vector<FaceHandle> faces = box_faces({0, 0, 0}, 1, 1, 1);
  const ShellHandle outer = Shell::by_faces(store, faces);
  const ShellHandle inner = Shell::by_faces(store, {faces[0], faces[0]});
  const CellHandle cell = store.add_cell(outer, {inner});
  CellHandle c;
  const auto rows = growth([&] { c = TopologyTransform::transform_cell(store, cell, kShift); });
  EXPECT_EQ(rows[static_cast<int>(TopologyKind::Face)], 6u);
  const std::vector<ShellHandle> copy = Cell::shells(store, c);
  ASSERT_EQ(copy.size(), 2u);
  const FaceHandle first = Shell::faces(store, copy[0])[0];
  EXPECT_EQ(Shell::faces(store, copy[1]), (std::vector<FaceHandle>{first, first}));
}

TEST_F(TransformTest, WeightDividesOnlyWhereItIsLargeEnough) {
  // w = x: the vertex at x = 0 keeps its position, the one at x = 2 is halved.
  Matrix4 m = MatrixUtil::identity();
  // Setting the last row to (1,0,0,0) makes the homogeneous weight equal to x. At x = 0 the weight
  // is 0 and the point is not divided. At x = 2 the weight is 2, so (2,4,0) becomes (1,2,0).
  m[3] = {1.0, 0.0, 0.0, 0.0};
  const EdgeHandle e = edge({0, 4, 0}, {2, 4, 0});
  const auto [s, t] = Edge::vertices(store, TopologyTransform::transform_edge(store, e, m));
  EXPECT_TRUE(same(at(s), {0, 4, 0}));
  EXPECT_TRUE(same(at(t), {1, 2, 0}));
}

// Counts calls to the hook; it asks for cancellation from the very first call.
int g_asks = 0;
bool stop_on_first_ask() noexcept { return ++g_asks >= 1; }

// A 5000-vertex face is large enough for the transform to consult the hook. When it throws
// Cancelled, every table size must match the earlier snapshot, so no row was added before the
// throw.
TEST_F(TransformTest, CancelledPlanCreatesNothing) {
  std::vector<VertexHandle> ring;
  // Points on the unit circle 0.001 radians apart, about 5 radians in all.
  for (int i = 0; i < 5000; ++i) ring.push_back(v(std::cos(i * 0.001), std::sin(i * 0.001), 0));
  const FaceHandle f = face(Wire::by_vertices(store, ring, true));
  const auto rows = store.stats();
  g_asks = 0;
  set_cancel_hook(&stop_on_first_ask);
  EXPECT_THROW((void)TopologyTransform::transform_face(store, f, kShift), Cancelled);
  // Cleared so later tests run without cancellation.
  set_cancel_hook(nullptr);
  EXPECT_EQ(store.stats(), rows);
}

// ---- matrices ----

TEST(TransformMatrices, RotationKeepsTheOriginFixed) {
  // A 90 degree turn about z through (1,1,0) sends (2,1,0), one step +x from the centre, to
  // (1,2,0), one step +y, and leaves the centre itself fixed.
  const Matrix4 m = TopologyTransform::rotation_about({1, 1, 0}, {0, 0, 1}, 90.0);
  EXPECT_TRUE(same(MatrixUtil::apply(m, {2, 1, 0}), {1, 2, 0}));
  EXPECT_TRUE(same(MatrixUtil::apply(m, {1, 1, 0}), {1, 1, 0}));
  // cos 90 degrees is not rounded away.
  const Point3 p =
      MatrixUtil::apply(TopologyTransform::rotation_about({}, {0, 0, 1}, 90), {1, 0, 0});
  // cos of 90 degrees in doubles is a tiny positive value, and it must stay rather than be snapped
  // to zero.
  EXPECT_GT(p.x, 0.0);
  EXPECT_LT(p.x, 1e-16);
  EXPECT_EQ(p.y, 1.0);
}

TEST(TransformMatrices, RotationTermsAreSymmetric) {
  // A zero angle about any axis must give exactly the identity in the 3x3 part.
  const Matrix4 m = TopologyTransform::rotation_about({}, {1, 2, 3}, 0.0);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(same_bits(m[i][j], i == j ? 1.0 : 0.0)) << i << j;
  }
}

class BadAxis : public ::testing::TestWithParam<Point3> {};

// Each non-finite or zero-length axis must throw DomainError with kBadRotationAxis as its message;
// a normal return fails the test.
TEST_P(BadAxis, IsRefused) {
  try {
    (void)TopologyTransform::rotation_about({}, GetParam(), 30.0);
    ADD_FAILURE() << "no error";
  } catch (const DomainError& e) {
    EXPECT_STREQ(e.what(), TopologyTransform::kBadRotationAxis);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BadAxis,
                         ::testing::Values(Point3{0, 0, 0}, Point3{-0.0, 0, 0}, Point3{kInf, 0, 0},
                                           Point3{0, kNaN, 1}, Point3{1, 0, -kInf}));

// Axes whose squares overflow or underflow still name their direction.
class ExtremeAxis : public ::testing::TestWithParam<double> {};

// Axes of length 1e200 and 1e300 overflow when squared, and 1e-200 underflows to zero; each must
// still give exactly the matrix of the unit x axis.
TEST_P(ExtremeAxis, RotatesAboutItsDirection) {
  const double k = GetParam();
  const Matrix4 got = TopologyTransform::rotation_about({0, 1, 0}, {k, 0, 0}, 90.0);
  const Matrix4 want = TopologyTransform::rotation_about({0, 1, 0}, {1, 0, 0}, 90.0);
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Table, ExtremeAxis, ::testing::Values(1e200, 1e-200, 1e300));

TEST(TransformMatrices, ScalingKeepsTheOriginFixedAndFlattensOnZero) {
  // About (1,1,1) with factors 2, 0, 1: x becomes 1 + 2(x - 1), y collapses to 1 and z is
  // unchanged, so (5,7,9) becomes (9,1,9).
  const Matrix4 m = TopologyTransform::scaling_about({1, 1, 1}, 2.0, 0.0, 1.0);
  EXPECT_TRUE(same(MatrixUtil::apply(m, {2, 1, 1}), {3, 1, 1}));
  EXPECT_TRUE(same(MatrixUtil::apply(m, {5, 7, 9}), {9, 1, 9}));
  // Each axis moves about its own coordinate of the origin.
  const Matrix4 z = TopologyTransform::scaling_about({0, 5, 2}, 1.0, 1.0, 2.0);
  // z becomes 2 + 2(1 - 2) = 0, while y with factor 1 stays 0 even though the origin's y is 5.
  EXPECT_TRUE(same(MatrixUtil::apply(z, {0, 0, 1}), {0, 0, 0}));
}

}  // namespace
}  // namespace quorvelid::testing
