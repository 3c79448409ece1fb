// Dual graphs: geometry keys, the face-to-face test (with the faces it keeps
// apart), the bucketed cell-pair search against the pairwise loop, and dual
// graphs read from the store.
#include "graph/dual_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "graph/topology_io.h"
#include "support/solids.h"
#include "topology/cell_complex/cell_complex.h"
#include "topology/shell/shell.h"

namespace quorvelid {
namespace {

using GraphUtil::face_plane;
using GraphUtil::face_to_face;
using GraphUtil::FacePlane;
using GraphUtil::quantise;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(DualGraphKeys, QuantiseRoundsHalvesAwayAndSaturates) {
  EXPECT_EQ(quantise(0.00005, 1e4), 1);
  EXPECT_EQ(quantise(-0.00005, 1e4), -1);
  EXPECT_EQ(quantise(0.00004, 1e4), 0);
  EXPECT_EQ(quantise(1e300, 1e4), kMax);
  EXPECT_EQ(quantise(-1e300, 1e4), kMin);
  EXPECT_EQ(quantise(std::nan(""), 1e4), 0);
  // Tolerance 0: r is infinite; a zero coordinate gives NaN, hence 0.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(quantise(1e-300, inf), kMax);
  EXPECT_EQ(quantise(-1e-300, inf), kMin);
  EXPECT_EQ(quantise(0.0, inf), 0);
}

class DualGraphStoreTest : public testing::SolidFixture {
 protected:
  FacePlane plane_of(FaceHandle f) {
    return face_plane(points_of(Face::vertices(store, f)), Face::normal(store, f));
  }
  GraphClusters dual(TopologyHandle h, bool direct = true, double tolerance = 0.0001) {
    return GraphUtil::by_topology(store, h, direct, tolerance);
  }
  std::size_t size(GraphClusters g) { return GraphUtil::member_count(store, g.edges); }
};

TEST_F(DualGraphStoreTest, KeyTextsNameTheQuantisedPoints) {
  const VertexHandle a = store.add_vertex(1, 0, 0);
  const VertexHandle b = store.add_vertex(0, 0, -0.0002);
  EXPECT_EQ(GraphUtil::vertex_geometry_key(store, b, 0.0001), "(0,0,-2)");
  EXPECT_EQ(GraphUtil::edge_geometry_key(store, store.add_edge(a, b), 0.0001),
            "[(0, 0, -2), (10000, 0, 0)]");
  EXPECT_EQ(GraphUtil::edge_geometry_key(store, store.add_edge_no_share(b, a), 0.0001),
            "[(0, 0, -2), (10000, 0, 0)]");
}

TEST_F(DualGraphStoreTest, FlatAxisAndPlaneOfAFace) {
  const FacePlane wall = plane_of(face({{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 0, 1}}));
  EXPECT_EQ(wall.axis, 0);
  EXPECT_EQ(wall.plane, 2.0);
  const FacePlane front = plane_of(face({{0, 3, 0}, {1, 3.0005, 0}, {1, 3, 1}}));
  EXPECT_EQ(front.axis, 1);
  EXPECT_EQ(front.plane, 3.0);
  // A slanted face is flat along z at its lowest z.
  const FacePlane slope = plane_of(face({{0, 0, 1}, {1, 0, 2}, {1, 1, 2}, {0, 1, 1}}));
  EXPECT_EQ(slope.axis, 2);
  EXPECT_EQ(slope.plane, 1.0);
  const FacePlane none = face_plane({{std::nan(""), 1, 2}}, std::nullopt);
  EXPECT_EQ(none.min[0], std::numeric_limits<double>::max());
  EXPECT_EQ(none.axis, 0);
}

TEST_F(DualGraphStoreTest, FaceToFaceNeedsAntiParallelNormals) {
  const std::vector<FaceHandle> a = box_faces({0, 0, 0}, 1, 1, 1);
  const std::vector<FaceHandle> b = box_faces({1, 0, 0}, 1, 1, 1);  // x = 1 .. 2
  const std::vector<FaceHandle> c = box_faces({0.25, 0.25, 0}, 0.5, 0.5, 1);
  const auto find = [&](const std::vector<FaceHandle>& fs, int axis, double plane) {
    for (const FaceHandle f : fs) {
      const FacePlane p = plane_of(f);
      if (p.axis == axis && p.plane == plane) return p;
    }
    ADD_FAILURE() << "no face";
    return FacePlane{};
  };
  // Face to face: a's x = 1 side against b's x = 1 side.
  EXPECT_TRUE(face_to_face(find(a, 0, 1), find(b, 0, 1), 0.0001));
  // Coplanar floors facing the same way, boxes overlapping: not face to face.
  EXPECT_FALSE(face_to_face(find(a, 2, 0), find(c, 2, 0), 0.0001));
  // A slanted face rising over a's top edge from the ground: flat along z at
  // z = 0 across a's floor, facing away from it.
  const FacePlane slope = plane_of(face({{2, 0, 0}, {2, 1, 0}, {0, 1, 2}, {0, 0, 2}}));
  const FacePlane floor = find(a, 2, 0);
  ASSERT_EQ(slope.axis, floor.axis);
  ASSERT_EQ(slope.plane, floor.plane);
  EXPECT_FALSE(face_to_face(slope, floor, 0.0001));
  // Tolerance: sides 0.00005 apart meet, 0.5 apart do not.
  const std::vector<FaceHandle> near = box_faces({1.00005, 0, 0}, 1, 1, 1);
  EXPECT_TRUE(face_to_face(find(a, 0, 1), find(near, 0, 1.00005), 0.0001));
  EXPECT_FALSE(face_to_face(find(a, 0, 1), find(box_faces({1.5, 0, 0}, 1, 1, 1), 0, 1.5), 0.0001));
}

// Random complexes: boxes on a jittered grid (some sizes off the grid), some
// faces shared between neighbours, random slanted faces and missing normals.
struct RandomComplex {
  std::vector<FacePlane> faces;
  std::vector<std::vector<std::uint32_t>> cells;
};

RandomComplex random_complex(std::uint64_t seed, int n) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> jitter(-0.0002, 0.0002);
  std::uniform_int_distribution<int> pick(0, 9);
  RandomComplex rc;
  const auto add = [&](std::array<double, 3> lo, std::array<double, 3> hi, int axis, double sign) {
    FacePlane f;
    f.min = lo;
    f.max = hi;
    f.axis = axis;
    f.plane = lo[axis];
    Point3 normal{0, 0, 0};
    (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) = sign;
    if (pick(rng) == 0) normal = Point3{0.6 * sign, 0, 0.8 * sign};  // slanted
    if (pick(rng) != 1) f.normal = normal;
    rc.faces.push_back(f);
    return static_cast<std::uint32_t>(rc.faces.size() - 1);
  };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < 2; ++k) {
        const std::array<double, 3> lo{i + jitter(rng), j + jitter(rng), k + jitter(rng)};
        const double w = pick(rng) < 2 ? 1.5 : 1.0;
        const std::array<double, 3> hi{lo[0] + w, lo[1] + 1, lo[2] + 1};
        std::vector<std::uint32_t> cell;
        for (int axis = 0; axis < 3; ++axis) {
          std::array<double, 3> top = hi;
          top[axis] = lo[axis];
          cell.push_back(add(lo, top, axis, -1.0));
          std::array<double, 3> bottom = lo;
          bottom[axis] = hi[axis];
          cell.push_back(add(bottom, hi, axis, 1.0));
        }
        // Now and then a face of an earlier cell listed again (a shared face).
        if (!rc.cells.empty() && pick(rng) < 3) {
          cell.push_back(rc.cells[rng() % rc.cells.size()][0]);
        }
        rc.cells.push_back(cell);
      }
    }
  }
  return rc;
}

class CellPairsVersusPairwise : public ::testing::TestWithParam<double> {};

TEST_P(CellPairsVersusPairwise, BucketedSearchGivesThePairwiseResult) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    const RandomComplex rc = random_complex(seed, 5);
    const Pairs fast = GraphUtil::touching_cell_pairs(rc.faces, rc.cells, GetParam());
    EXPECT_EQ(fast, GraphUtil::touching_cell_pairs_pairwise(rc.faces, rc.cells, GetParam()));
    if (GetParam() == 0.001) {
      EXPECT_GT(fast.size(), 40u);  // the table finds pairs
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tolerances, CellPairsVersusPairwise,
                         ::testing::Values(0.001, 0.0001, 0.0, 0.3, -1.0,
                                           std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity()));

TEST_F(DualGraphStoreTest, DualGraphsOfAShellAWireAndAComplex) {
  const CellHandle box = unit_box();
  const ShellHandle shell = Shell::by_faces(store, Cell::faces(store, box));
  const GraphClusters s = dual(shell);
  EXPECT_EQ(GraphUtil::member_count(store, s.vertices), 6u);
  EXPECT_EQ(size(s), 12u);
  EXPECT_EQ(size(dual(shell, false)), 0u);

  const WireHandle w = wire({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  const GraphClusters g = dual(w);
  EXPECT_EQ(GraphUtil::adjacency_list(store, g, 0.001).to_lists(),
            (std::vector<std::vector<std::uint32_t>>{{3, 1}, {0, 2}, {1, 3}, {0, 2}}));

  // A 3 x 3 x 3 block of unit boxes: 3 * 18 neighbour pairs, in cell-pair order.
  std::vector<CellHandle> cells;
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) {
      for (int z = 0; z < 3; ++z) {
        cells.push_back(Cell::box_cell(store, {double(x), double(y), double(z)}, 1, 1, 1));
      }
    }
  }
  const GraphClusters c = dual(CellComplex::by_cells(store, cells));
  EXPECT_EQ(size(c), 54u);
  const std::vector<VertexHandle> nodes = GraphUtil::vertex_list(store, c.vertices);
  const std::vector<GraphUtil::EdgeEnds> ends =
      GraphUtil::ends_of(store, GraphUtil::edge_list(store, c.edges));
  EXPECT_EQ(ends.front().start, nodes[0]);
  EXPECT_EQ(ends.front().end, nodes[1]);
  EXPECT_EQ(ends.back().start, nodes[25]);
  EXPECT_EQ(ends.back().end, nodes[26]);
}

TEST_F(DualGraphStoreTest, AnElementListedTwiceKeepsItsLaterNode) {
  const CellHandle a = unit_box();
  const CellHandle b = Cell::box_cell(store, {1, 0, 0}, 1, 1, 1);
  const GraphClusters g = dual(CellComplex::by_cells(store, {a, b, a}));
  // Pairs (0, 1), (0, 2) (the same cell: a loop on node 2) and (1, 2).
  const std::vector<VertexHandle> nodes = GraphUtil::vertex_list(store, g.vertices);
  const std::vector<GraphUtil::EdgeEnds> ends =
      GraphUtil::ends_of(store, GraphUtil::edge_list(store, g.edges));
  ASSERT_EQ(size(g), 3u);
  ASSERT_EQ(ends.size(), 2u);  // the edge of (1, 2) is the edge of (0, 1)
  EXPECT_EQ(ends[0].start, nodes[2]);
  EXPECT_EQ(ends[0].end, nodes[1]);
  EXPECT_EQ(ends[1].start, nodes[2]);
  EXPECT_EQ(ends[1].end, nodes[2]);
}

}  // namespace
}  // namespace quorvelid
