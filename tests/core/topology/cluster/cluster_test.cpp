#include "topology/cluster/cluster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/solids.h"
#include "topology/cell/cell.h"
#include "topology/edge/edge.h"
#include "topology/face/face.h"

namespace quorvelid::testing {
namespace {

class ClusterTest : public SolidFixture {
 protected:
  ClusterHandle of(std::vector<TopologyHandle> members) {
    return store.add_cluster(std::move(members));
  }
};

// A nested cluster's members stand in its place; repeats anywhere keep only the
// first occurrence, and a cluster met again adds nothing.
TEST_F(ClusterTest, NestedClustersWithRepeatsKeepFirstSeenOrder) {
  const FaceHandle sq = unit_square_face();
  const std::vector<VertexHandle> corners = Face::vertices(store, sq);
  const std::vector<EdgeHandle> sides = Face::edges(store, sq);
  const VertexHandle lone = v(5, 5, 5);
  const EdgeHandle e01 = sides[0];  // corners[0] -> corners[1]

  const ClusterHandle inner = of({corners[2], lone, corners[2]});
  const ClusterHandle middle = of({inner, e01, inner});
  const ClusterHandle outer = of({corners[1], middle, sq, inner, lone});

  EXPECT_EQ(Cluster::vertices(store, outer),
            (std::vector<VertexHandle>{corners[1], corners[2], lone, corners[0], corners[3]}));
  EXPECT_EQ(Cluster::edges(store, outer),
            (std::vector<EdgeHandle>{e01, sides[1], sides[2], sides[3]}));
  EXPECT_EQ(Cluster::faces(store, outer), (std::vector<FaceHandle>{sq}));
  EXPECT_TRUE(Cluster::cells(store, outer).empty());
  EXPECT_EQ(Cluster::size(store, outer), 5u);
  EXPECT_EQ(Cluster::members(store, middle).size(), 3u);
  EXPECT_EQ(Cluster::highest_dimension(store, outer), 3);  // a nested cluster counts 3
  EXPECT_EQ(Cluster::highest_dimension(store, inner), 0);
}

// Collections only go down: a face member reaches no cell, cells share faces once.
TEST_F(ClusterTest, CellsShareFacesOnceAndFacesReachNoCells) {
  const CellHandle a = unit_box();
  const CellHandle b = Cell::box_cell(store, {1, 0, 0}, 1, 1, 1);
  const ClusterHandle faces_only = of({Cell::faces(store, a)[0], Cell::faces(store, a)[1]});
  EXPECT_TRUE(Cluster::cells(store, faces_only).empty());
  const ClusterHandle cells = Cluster::by_cells(store, {a, b, a});
  EXPECT_EQ(Cluster::cells(store, cells), (std::vector<CellHandle>{a, b}));
  EXPECT_EQ(Cluster::faces(store, cells).size(), 12u);  // not merged: no face is shared
  EXPECT_EQ(Cluster::vertices(store, cells).size(), 16u);
}

// Nesting depth costs no native stack: a chain far deeper than any recursion
// could take is walked with an explicit stack.
TEST_F(ClusterTest, DeepNestingIsWalkedWithoutRecursion) {
  const VertexHandle p = v(1, 2, 3);
  ClusterHandle c = of({p});
  for (int i = 0; i < 200000; ++i) c = of({c});
  EXPECT_EQ(Cluster::vertices(store, c), (std::vector<VertexHandle>{p}));
  EXPECT_TRUE(same(Cluster::center_of_mass(store, c), {1, 2, 3}));
}

TEST_F(ClusterTest, CentreCountsEachDistinctVertexOnce) {
  // Two triangles sharing an edge: the mean of four corners, not of six.
  const VertexHandle a = v(0, 0), b = v(4, 0), c = v(0, 4), d = v(4, 4);
  const FaceHandle t1 = Face::by_vertices(store, {a, b, c});
  const FaceHandle t2 = Face::by_vertices(store, {b, d, c});
  const ClusterHandle both = Cluster::by_faces(store, {t1, t2});
  EXPECT_TRUE(same(Cluster::center_of_mass(store, both), {2, 2, 0}));
  EXPECT_EQ(Cluster::edges(store, both).size(), 5u);
}

TEST_F(ClusterTest, BoundingBoxIgnoresNaN) {
  const double nan = std::nan("");
  const ClusterHandle c = Cluster::by_vertices(store, {v(0, nan, 0), v(1, 2, 3), v(nan, nan, -1)});
  const std::array<double, 6> box = Cluster::bounding_box(store, c);
  EXPECT_EQ(box, (std::array<double, 6>{0, 2, -1, 1, 2, 3}));
  const ClusterHandle all_nan = Cluster::by_vertices(store, {v(nan, 0, 0), v(nan, 1, 0)});
  const std::array<double, 6> b2 = Cluster::bounding_box(store, all_nan);
  EXPECT_TRUE(std::isnan(b2[0]) && std::isnan(b2[3]));
  EXPECT_EQ(b2[4], 1.0);
}

TEST_F(ClusterTest, EmptyClusterAnswersEveryQuery) {
  const ClusterHandle c = Cluster::by_vertices(store, {});
  EXPECT_TRUE(Cluster::vertices(store, c).empty());
  EXPECT_TRUE(Cluster::edges(store, c).empty());
  EXPECT_TRUE(same_bits(Cluster::center_of_mass(store, c).x, 0.0));
  EXPECT_EQ(Cluster::bounding_box(store, c), (std::array<double, 6>{}));
  EXPECT_FALSE(Cluster::highest_dimension(store, c).has_value());
}

}  // namespace
}  // namespace quorvelid::testing
