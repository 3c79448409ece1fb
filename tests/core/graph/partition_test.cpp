// Partitions by method name on plain adjacency lists: the Fiedler vector and
// the spectral split, Girvan-Newman with its removal order, label propagation
// with its tie order, and the dispatch by name.
#include "graph/partition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorvelid {
namespace {

using GraphUtil::Adjacency;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Labels = std::vector<std::uint32_t>;

Adjacency path(std::uint32_t n) {
  Pairs pairs;
  for (std::uint32_t i = 0; i + 1 < n; ++i) pairs.emplace_back(i, i + 1);
  return Adjacency(n, pairs);
}

const Adjacency kTwoTriangles(6, {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {2, 3}});

TEST(PartitionMethod, NamesSelectTheMethod) {
  using M = GraphUtil::PartitionMethod;
  EXPECT_EQ(GraphUtil::partition_method("spectral"), M::Spectral);
  EXPECT_EQ(GraphUtil::partition_method("fiedler"), M::Spectral);
  EXPECT_EQ(GraphUtil::partition_method("girvan-newman"), M::GirvanNewman);
  EXPECT_EQ(GraphUtil::partition_method("betweenness"), M::GirvanNewman);
  for (const char* other : {"community", "label", "louvain", "", "Spectral"}) {
    EXPECT_EQ(GraphUtil::partition_method(other), M::LabelPropagation) << other;
  }
}

TEST(FiedlerVector, IsTheSecondEigenvectorOfThePathLaplacian) {
  // Path of four: lambda_2 = 2 - 2 cos(pi / 4), eigenvector proportional to
  // cos((2i + 1) pi / 8).
  const Adjacency adj = path(4);
  const std::vector<double> x = GraphUtil::fiedler_vector(adj);
  const double pi = std::acos(-1.0);
  const double lambda = 2.0 - 2.0 * std::cos(pi / 4.0);
  double sum = 0.0;
  double squares = 0.0;
  for (std::uint32_t i = 0; i < 4; ++i) {
    double lx = static_cast<double>(adj.degree(i)) * x[i];
    for (const std::uint32_t j : adj.neighbours(i)) lx -= x[j];
    EXPECT_NEAR(lx, lambda * x[i], 1e-8) << i;
    sum += x[i];
    squares += x[i] * x[i];
  }
  EXPECT_NEAR(sum, 0.0, 1e-12);
  EXPECT_NEAR(squares, 1.0, 1e-12);
  const double sign = x[0] < 0.0 ? -1.0 : 1.0;
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(sign * x[i], std::cos((2.0 * i + 1.0) * pi / 8.0) / std::sqrt(2.0), 1e-8) << i;
  }
}

struct SplitCase {
  const char* name;
  Adjacency adj;
  std::uint64_t k;
  Labels expected;
};

class SpectralSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SpectralSplit, Labels) {
  EXPECT_EQ(GraphUtil::spectral_split(GetParam().adj, GetParam().k), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpectralSplit,
                         ::testing::Values(
                             // The halves of a path, not alternate vertices.
                             SplitCase{"path4", path(4), 2, {0, 0, 1, 1}},
                             SplitCase{"two_triangles", kTwoTriangles, 2, {0, 0, 0, 1, 1, 1}},
                             // k >= 3: runs of floor(n / k) along the sorted vector.
                             SplitCase{"path6_in_three", path(6), 3, {0, 0, 1, 1, 2, 2}},
                             // The sign split ignores k < 3.
                             SplitCase{"edge_k1", path(2), 1, {0, 1}},
                             // n <= k: every vertex apart.
                             SplitCase{"five_vertices_k5", path(5), 5, {0, 1, 2, 3, 4}},
                             // No edge, no Fiedler direction: the zero vector, sign label 1, and
                             // index order for the runs.
                             SplitCase{"no_edge", Adjacency(3, {}), 2, {1, 1, 1}},
                             SplitCase{"no_edge_k3", Adjacency(5, {}), 3, {0, 1, 2, 2, 2}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GirvanNewman, RemovesTheBridgeFirst) {
  EXPECT_EQ(GraphUtil::girvan_newman(kTwoTriangles, 2), (Labels{0, 0, 0, 1, 1, 1}));
  // k <= 1: the components of the unchanged graph.
  const Adjacency apart(5, {{0, 1}, {3, 4}, {1, 2}});
  EXPECT_EQ(GraphUtil::girvan_newman(apart, 1), (Labels{0, 0, 0, 1, 1}));
  EXPECT_EQ(GraphUtil::girvan_newman(apart, 0), (Labels{0, 0, 0, 1, 1}));
}

TEST(GirvanNewman, RemovesOnceEvenWhenAlreadySplitAndTiesGoToTheLastPair) {
  // Two disjoint edges: equal betweenness; the pair (2, 3) comes last.
  EXPECT_EQ(GraphUtil::girvan_newman(Adjacency(4, {{0, 1}, {2, 3}}), 2), (Labels{0, 0, 1, 2}));
  // Triangle: (1, 2) goes first (all equal), then (0, 2) (now the larger).
  EXPECT_EQ(GraphUtil::girvan_newman(Adjacency(3, {{0, 1}, {1, 2}, {2, 0}}), 2), (Labels{0, 0, 1}));
  // Parallel edges of a pair go at once.
  EXPECT_EQ(GraphUtil::girvan_newman(Adjacency(2, {{0, 1}, {1, 0}}), 2), (Labels{0, 1}));
  // More parts than can be had: every edge removed.
  EXPECT_EQ(GraphUtil::girvan_newman(path(3), 9), (Labels{0, 1, 2}));
}

TEST(LabelPropagation, TakesTheMostFrequentLabelAtOnce) {
  // Vertex 0 takes label 1 from its neighbour; renumbered to 0.
  EXPECT_EQ(GraphUtil::partition_label_propagation(path(2)), (Labels{0, 0}));
  EXPECT_EQ(GraphUtil::partition_label_propagation(Adjacency(3, {})), (Labels{0, 1, 2}));
  // Star with centre 0 and a repeated leaf 1: the centre counts label 1 twice.
  EXPECT_EQ(GraphUtil::partition_label_propagation(Adjacency(4, {{0, 2}, {0, 1}, {0, 3}, {0, 1}})),
            (Labels{0, 0, 0, 0}));
}

TEST(LabelPropagation, EqualCountsGoToTheLabelMetLast) {
  // The path 0-1-2-3 with lists 0: [1], 1: [2, 0], 2: [1, 3], 3: [2]. Vertex 0
  // takes 1; vertex 1 sees labels 2 and 1 once each and takes 1, met last;
  // vertex 2 sees 1 and 3 and takes 3; vertex 3 takes 3. Taking the first met
  // instead would end with one part.
  EXPECT_EQ(GraphUtil::partition_label_propagation(Adjacency(4, {{2, 1}, {3, 2}, {0, 1}})),
            (Labels{0, 0, 1, 1}));
}

TEST(Partition, DispatchesAndLongPathsRunWithoutRecursion) {
  EXPECT_TRUE(GraphUtil::partition(Adjacency(), GraphUtil::PartitionMethod::Spectral, 2).empty());
  EXPECT_EQ(
      GraphUtil::partition(kTwoTriangles, GraphUtil::PartitionMethod::GirvanNewman, std::nullopt),
      (Labels{0, 0, 0, 1, 1, 1}));
  const Adjacency long_path = path(200000);
  const Labels labels =
      GraphUtil::partition(long_path, GraphUtil::PartitionMethod::LabelPropagation, std::nullopt);
  ASSERT_EQ(labels.size(), 200000u);
  EXPECT_EQ(labels.front(), 0u);
}

TEST(Renumber, ByFirstAppearance) {
  EXPECT_EQ(GraphUtil::renumber_by_first_appearance(std::vector<std::uint32_t>{5, 2, 5, 0, 2}),
            (Labels{0, 1, 0, 2, 1}));
  EXPECT_TRUE(GraphUtil::renumber_by_first_appearance({}).empty());
}

}  // namespace
}  // namespace quorvelid
