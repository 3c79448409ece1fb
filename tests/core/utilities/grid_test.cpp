#include "utilities/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/shapes.h"
#include "topology/edge/edge.h"

namespace quorvelid {
namespace {

using testing::FaceFixture;
using testing::same;

class GridTest : public FaceFixture {
 protected:
  std::vector<TopologyHandle> members(ClusterHandle c) {
    return store.clusters.read(c, [](const ClusterRecord& r) { return r.members.to_vector(); });
  }

  // Each member edge as its (start, end) positions, in member order.
  std::vector<std::pair<Point3, Point3>> lines(ClusterHandle c) {
    std::vector<std::pair<Point3, Point3>> out;
    for (const TopologyHandle& m : members(c)) {
      EXPECT_EQ(m.kind, TopologyKind::Edge);
      const auto [s, e] = Edge::vertices(store, m.as<TopologyKind::Edge>());
      out.emplace_back(at(s), at(e));
    }
    return out;
  }

  std::vector<Point3> points(ClusterHandle c) {
    std::vector<Point3> out;
    for (const TopologyHandle& m : members(c)) {
      EXPECT_EQ(m.kind, TopologyKind::Vertex);
      out.push_back(Vertex::point(store, m.as<TopologyKind::Vertex>()));
    }
    return out;
  }

  void expect_lines(ClusterHandle c, const std::vector<std::pair<Point3, Point3>>& expected) {
    const auto got = lines(c);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(same(got[i].first, expected[i].first)) << "line " << i;
      EXPECT_TRUE(same(got[i].second, expected[i].second)) << "line " << i;
    }
  }

  const std::vector<double> params{0.0, 0.25, 0.5, 0.75, 1.0};
  const std::vector<double> dists{-0.5, -0.25, 0.0, 0.25, 0.5};
};

TEST_F(GridTest, UnitSquareIsOneFaceOnFourNewVertices) {
  const auto before = store.stats();
  const FaceHandle f = GridUtil::unit_square(store);
  const auto after = store.stats();
  EXPECT_EQ(after[0] - before[0], 4u);
  EXPECT_EQ(after[1] - before[1], 4u);
  EXPECT_EQ(after[2] - before[2], 1u);
  EXPECT_EQ(after[3] - before[3], 1u);
  const GridUtil::FaceBasis b = GridUtil::compute_face_basis(store, f);
  EXPECT_TRUE(same(b.origin, {0, 0, 0}) && same(b.u, {1, 0, 0}) && same(b.v, {0, 1, 0}));
}

TEST_F(GridTest, BasisOfTiltedCollinearAndTinyFaces) {
  // First edge along +y, turning towards -x: u = +y, v = -x.
  const auto tilted =
      GridUtil::compute_face_basis(store, face({{1, 1, 1}, {1, 3, 1}, {0, 3, 1}, {0, 1, 1}}));
  EXPECT_TRUE(same(tilted.origin, {1, 1, 1}));
  EXPECT_TRUE(same(tilted.u, {0, 1, 0}));
  EXPECT_TRUE(same(tilted.v, {-1, 0, 0}));
  // Collinear first three: no plane, so v is the zero vector; later vertices do not help.
  const auto collinear =
      GridUtil::compute_face_basis(store, face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}));
  EXPECT_TRUE(same(collinear.u, {1, 0, 0}));
  EXPECT_TRUE(same(collinear.v, {0, 0, 0}));
  // Fewer than three vertices: the world axes at the origin.
  const auto tiny = GridUtil::compute_face_basis(store, face(wire({{5, 5, 5}, {6, 5, 5}}, false)));
  EXPECT_TRUE(same(tiny.origin, {0, 0, 0}) && same(tiny.u, {1, 0, 0}) && same(tiny.v, {0, 1, 0}));
}

TEST_F(GridTest, EdgesByParametersOnTheUnitSquare) {
  const FaceHandle f = GridUtil::unit_square(store);
  const auto before = store.stats();
  const ClusterHandle c = GridUtil::edges_by_parameters(store, f, params, params);
  std::vector<std::pair<Point3, Point3>> expected;
  for (double q : params) expected.push_back({{q, 0, 0}, {q, 1, 0}});
  for (double r : params) expected.push_back({{0, r, 0}, {1, r, 0}});
  expect_lines(c, expected);
  const auto after = store.stats();
  EXPECT_EQ(after[0] - before[0], 20u);  // two new vertices per line, never shared
  EXPECT_EQ(after[1] - before[1], 10u);
  EXPECT_EQ(after[7] - before[7], 1u);
}

// The extent comes from every vertex; parameters outside [0, 1] are not clamped.
TEST_F(GridTest, EdgesByParametersSpansTheExtentUnclamped) {
  const FaceHandle f = face({{3, 1, 0}, {5, 1, 0}, {5, 2, 0}, {3, 2, 0}});
  expect_lines(GridUtil::edges_by_parameters(store, f, {0.5, 2.0}, {}),
               {{{4, 1, 0}, {4, 2, 0}}, {{7, 1, 0}, {7, 2, 0}}});
  // The L-shape seen from its first vertex: the extent covers the notch too.
  expect_lines(GridUtil::edges_by_parameters(store, l_shape(), {}, {1.0}),
               {{{0, 2, 0}, {2, 2, 0}}});
}

TEST_F(GridTest, EdgesByParametersOfAFaceWithFewerThanThreeVerticesIsEmpty) {
  const FaceHandle f = face(wire({{0, 0, 0}, {1, 0, 0}}, false));
  const auto before = store.stats();
  const ClusterHandle c = GridUtil::edges_by_parameters(store, f, params, params);
  EXPECT_TRUE(members(c).empty());
  const auto after = store.stats();
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[7] - before[7], 1u);
}

TEST_F(GridTest, EdgesByDistancesUsesFirstAndLastValuesAndOrigins) {
  const FaceHandle f = GridUtil::unit_square(store);
  // v_range empty: u-lines from v = -10 to 10, no v-lines.
  std::vector<std::pair<Point3, Point3>> expected;
  for (double a : dists) expected.push_back({{a, -10, 0}, {a, 10, 0}});
  expect_lines(GridUtil::edges_by_distances(store, f, {}, {}, dists, {}), expected);
  // Only the ends of the other list span a line; each family has its own origin.
  expect_lines(GridUtil::edges_by_distances(store, f, Point3{10, 0, 0}, Point3{0, 20, 0},
                                            {1.0, 9.0, 2.0}, {3.0}),
               {{{11, 3, 0}, {11, 3, 0}},
                {{19, 3, 0}, {19, 3, 0}},
                {{12, 3, 0}, {12, 3, 0}},
                {{1, 23, 0}, {2, 23, 0}}});
}

TEST_F(GridTest, VerticesByDistancesAreAMajorAroundTheFirstVertex) {
  const FaceHandle f = GridUtil::unit_square(store);
  const std::vector<Point3> got =
      points(GridUtil::vertices_by_distances(store, f, {}, dists, dists));
  ASSERT_EQ(got.size(), 25u);
  for (std::size_t i = 0; i < dists.size(); ++i) {
    for (std::size_t j = 0; j < dists.size(); ++j) {
      EXPECT_TRUE(same(got[i * 5 + j], {dists[i], dists[j], 0}));
    }
  }
  const auto before = store.stats();
  EXPECT_TRUE(
      points(GridUtil::vertices_by_distances(store, f, Point3{1, 1, 1}, {}, dists)).empty());
  EXPECT_EQ(store.stats()[0], before[0]);
  EXPECT_TRUE(same(points(GridUtil::vertices_by_distances(store, f, Point3{1, 1, 1}, {2}, {3}))[0],
                   {3, 4, 1}));
}

// Collinear first vertices give a zero v axis: lines collapse but are still made.
TEST_F(GridTest, CollinearFirstVerticesCollapseLines) {
  const FaceHandle f = face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}});
  expect_lines(GridUtil::edges_by_distances(store, f, {}, {}, {1.0}, {5.0}),
               {{{1, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}});
}

}  // namespace
}  // namespace quorvelid
