// The edge counterpart test of the set operations: the index of end-cell pairs
// against the plain scan and against the test it replaced (the edges whose
// start lies near an end, each checked at its other end), on random edges and
// on shapes built to trip it: hubs, repeated edges, ends on cell boundaries and
// at exactly the tolerance, far and non-finite ends, tolerances out of range.
#include "graph/edge_matcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace quorvelid {
namespace {

using GraphUtil::EdgeEnds;
using GraphUtil::EdgeMatcher;

// The test the index replaced: a vertex matcher on the start points.
bool by_start_matcher(const std::vector<EdgeEnds>& ends, const EdgeEnds& e, double tol) {
  std::vector<Point3> starts;
  for (const EdgeEnds& f : ends) starts.push_back(f.a);
  const GraphUtil::VertexMatcher matcher(starts, tol);
  return matcher.any_within(
             e.a, [&](std::uint32_t k) { return GraphUtil::within(ends[k].b, e.b, tol); }) ||
         matcher.any_within(
             e.b, [&](std::uint32_t k) { return GraphUtil::within(ends[k].b, e.a, tol); });
}

EdgeEnds ends(Point3 a, Point3 b) { return {VertexHandle{}, VertexHandle{}, a, b}; }

// Points on a lattice of spacing `tol` (ends land on cell boundaries and at
// exactly the tolerance), jittered by a fraction of it when `jitter`.
std::vector<EdgeEnds> random_edges(std::size_t m, double tol, int side, bool jitter,
                                   std::mt19937& rng) {
  std::uniform_int_distribution<int> coord(-side, side);
  std::uniform_real_distribution<double> small(-0.3, 0.3);
  const auto point = [&]() {
    Point3 p{coord(rng) * tol, coord(rng) * tol, coord(rng) * tol};
    if (jitter) p = p + Point3{small(rng) * tol, small(rng) * tol, small(rng) * tol};
    return p;
  };
  std::vector<EdgeEnds> out;
  const Point3 hub = point();
  for (std::size_t k = 0; k < m; ++k) {
    switch (rng() % 5) {
      case 0:  // a hub, written first or last
        out.push_back(rng() % 2 ? ends(hub, point()) : ends(point(), hub));
        break;
      case 1:  // a repeat, either direction
        if (!out.empty()) {
          const EdgeEnds& f = out[rng() % out.size()];
          out.push_back(rng() % 2 ? f : ends(f.b, f.a));
          break;
        }
        [[fallthrough]];
      default:
        out.push_back(ends(point(), point()));
    }
  }
  return out;
}

void expect_same_answers(const std::vector<EdgeEnds>& list, const std::vector<EdgeEnds>& queries,
                         double tol, bool indexed, const char* what) {
  const EdgeMatcher matcher(list, tol);
  EXPECT_EQ(matcher.indexed(), indexed) << what;
  for (std::size_t q = 0; q < queries.size(); ++q) {
    const bool plain = GraphUtil::any_coincides_linear(list, queries[q], tol);
    ASSERT_EQ(matcher.any_like(queries[q]), plain) << what << " query " << q;
    ASSERT_EQ(by_start_matcher(list, queries[q], tol), plain) << what << " query " << q;
  }
}

TEST(EdgeMatcher, AgreesWithTheScanOnRandomAndHubEdges) {
  std::mt19937 rng(7);
  for (const double tol : {0.001, 1.0, 0.1, 1e-140, 1e140}) {
    for (const bool jitter : {false, true}) {
      for (const int side : {1, 3, 12}) {
        const std::vector<EdgeEnds> list = random_edges(300, tol, side, jitter, rng);
        std::vector<EdgeEnds> queries = random_edges(300, tol, side, jitter, rng);
        queries.insert(queries.end(), list.begin(), list.end());
        expect_same_answers(list, queries, tol, true, "random");
      }
    }
  }
}

TEST(EdgeMatcher, ScansWhereTheGridArgumentDoesNotHold) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::mt19937 rng(3);
  const std::vector<EdgeEnds> list = random_edges(100, 1.0, 3, true, rng);
  const std::vector<EdgeEnds> queries = random_edges(100, 1.0, 3, true, rng);
  for (const double tol : {0.0, -1.0, kNaN, kInf, 1e-160, 1e160}) {
    expect_same_answers(list, queries, tol, false, "tolerance out of range");
  }
  // A finite end beyond 2^40 cells: every query scans.
  std::vector<EdgeEnds> far = list;
  far.push_back(ends({1e15, 0, 0}, {0, 0, 0}));
  expect_same_answers(far, {ends({1e15, 0, 0}, {0, 0, 0}), ends({0, 0, 0}, {1e15, 0.5, 0})}, 1.0,
                      false, "far end");
  // Non-finite ends coincide with nothing; far queries scan.
  std::vector<EdgeEnds> odd = list;
  odd.push_back(ends({kNaN, 0, 0}, {0, 0, 0}));
  odd.push_back(ends({kInf, 0, 0}, {kInf, 0, 0}));
  expect_same_answers(odd,
                      {ends({kNaN, 0, 0}, {0, 0, 0}), ends({kInf, 0, 0}, {kInf, 0, 0}),
                       ends({0, 0, 0}, {1e15, 0, 0}), list[3], ends(list[5].b, list[5].a)},
                      1.0, true, "non-finite ends");
}

}  // namespace
}  // namespace quorvelid
