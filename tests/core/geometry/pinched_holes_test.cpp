// Holes that share a vertex with each other or with the outline (or an outline
// through one vertex twice): the ring visits that vertex once per ring through
// it, and its triangles must still tile the face once (none turned against it,
// none over a hole, areas adding up to the face's, every side but the rings'
// own met by one walked the other way).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/polygon_triangulate.h"
#include "geometry/ring_cycles.h"
#include "topology/face/face_measure.h"

namespace quorvelid::testing {
namespace {

struct Corner {
  double x;
  double y;
};

struct PinchedCase {
  std::string name;
  std::vector<std::vector<Corner>> rings;  // the outline first, then the holes
};

void PrintTo(const PinchedCase& c, std::ostream* os) { *os << c.name; }

double ring_area(const std::vector<Corner>& r) {
  double s = 0.0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const Corner a = r[i];
    const Corner b = r[(i + 1) % r.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return 0.5 * std::fabs(s);
}

// The centroid of a hole's three first corners: inside it for the convex
// holes used here.
Point3 inside(const std::vector<Corner>& r) {
  return {(r[0].x + r[1].x + r[2].x) / 3, (r[0].y + r[1].y + r[2].y) / 3, 0.0};
}

double turned(Point3 a, Point3 b, Point3 c, Point3 n) { return 0.5 * dot(n, cross(b - a, c - a)); }

// A case's rings as Face::triangulate hands them to bridge_holes, and the
// bridged ring it makes.
struct Bridged {
  Point3 n;
  Polygon::Plane plane;
  std::vector<Point3> at;  // by label
  std::vector<std::vector<std::uint32_t>> labels;
  double area = 0.0;  // outline minus holes
  std::vector<std::uint32_t> ring;
  std::vector<Point3> points;
};

// Equal coordinates are one vertex (one label), as Face::triangulate labels
// the vertex objects rings share; turned over, the normal is -z and every ring
// is walked the other way round.
Bridged bridge(const PinchedCase& c, bool turned_over) {
  Bridged f;
  f.n = {0, 0, turned_over ? -1.0 : 1.0};
  const Face::PlaneBasis b = Face::plane_basis(f.n);
  f.plane = {f.n, b.u, b.v};
  std::map<std::pair<double, double>, std::uint32_t> label;
  std::vector<std::vector<Point3>> positions;
  f.area = ring_area(c.rings[0]);
  for (std::size_t w = 0; w < c.rings.size(); ++w) {
    std::vector<Corner> r = c.rings[w];
    if (turned_over) std::reverse(r.begin() + 1, r.end());
    if (w > 0) f.area -= ring_area(r);
    f.labels.emplace_back();
    positions.emplace_back();
    for (const Corner& q : r) {
      const auto [it, added] =
          label.try_emplace({q.x, q.y}, static_cast<std::uint32_t>(f.at.size()));
      if (added) f.at.push_back({q.x, q.y, 0.0});
      f.labels.back().push_back(it->second);
      positions.back().push_back({q.x, q.y, 0.0});
    }
  }
  Polygon::bridge_holes(f.labels, positions, f.plane, f.ring, f.points);
  return f;
}

void expect_tiling(const PinchedCase& c, bool turned_over) {
  const auto [n, plane, at, labels, area, ring, points] = bridge(c, turned_over);
  // Each cycle is a ring of the ear loop's own: the fast loop gives the plain
  // loop's triangles on it, m - 2 of them.
  const std::vector<std::vector<std::uint32_t>> cycles = Polygon::pinch_cycles(ring, points, plane);
  std::vector<Polygon::Triangle> expected;
  for (const std::vector<std::uint32_t>& cycle : cycles) {
    std::vector<std::uint32_t> l;
    std::vector<Point3> p;
    for (const std::uint32_t i : cycle) {
      l.push_back(ring[i]);
      p.push_back(points[i]);
    }
    const std::vector<Polygon::Triangle> t =
        Polygon::detail::plain_clip_ears(l, p, n, cycles.size() > 1);
    EXPECT_EQ(t.size(), l.size() - 2);
    expected.insert(expected.end(), t.begin(), t.end());
  }
  const std::vector<Polygon::Triangle> ts = Polygon::clip_cycles(ring, points, plane);
  EXPECT_EQ(ts, expected);
  // Closed with its neighbours: the triangles' sides not matched by a side
  // walked the other way are the rings' own edges, once each.
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> open;
  for (std::size_t w = 0; w < labels.size(); ++w) {
    const std::vector<std::uint32_t>& r = labels[w];
    double wound = 0.0;
    for (std::size_t i = 1; i + 1 < r.size(); ++i) {
      wound += turned(at[r[0]], at[r[i]], at[r[i + 1]], n);
    }
    // The material lies left of every side: the outline counter-clockwise about
    // n, the holes clockwise.
    const bool along = (wound > 0.0) == (w == 0);
    for (std::size_t i = 0; i < r.size(); ++i) {
      const std::uint32_t a = r[i];
      const std::uint32_t z = r[(i + 1) % r.size()];
      --open[along ? std::pair{a, z} : std::pair{z, a}];
    }
  }
  double total = 0.0;
  for (const Polygon::Triangle& t : ts) {
    for (std::size_t k = 0; k < 3; ++k) ++open[{t[k], t[(k + 1) % 3]}];
    const double a = turned(at[t[0]], at[t[1]], at[t[2]], n);
    EXPECT_GT(a, 0.0) << at[t[0]].x << "," << at[t[0]].y << " " << at[t[1]].x << "," << at[t[1]].y
                      << " " << at[t[2]].x << "," << at[t[2]].y;
    total += a;
    for (std::size_t w = 1; w < c.rings.size(); ++w) {
      const Point3 x = inside(c.rings[w]);
      const bool covers = turned(at[t[0]], at[t[1]], x, n) > 0 &&
                          turned(at[t[1]], at[t[2]], x, n) > 0 &&
                          turned(at[t[2]], at[t[0]], x, n) > 0;
      EXPECT_FALSE(covers) << "hole " << w;
    }
  }
  for (const auto& [side, count] : open) {
    const auto back = open.find({side.second, side.first});
    EXPECT_EQ(count, back == open.end() ? 0 : back->second)
        << at[side.first].x << "," << at[side.first].y << " " << at[side.second].x << ","
        << at[side.second].y;
  }
  EXPECT_NEAR(total, area, 1e-12 * area);
}

class PinchedHoles : public ::testing::TestWithParam<std::tuple<PinchedCase, bool>> {};

TEST_P(PinchedHoles, TileTheFace) {
  const auto& [c, turned_over] = GetParam();
  expect_tiling(c, turned_over);
}

// A case's name as a test name: letters and digits, the rest '_'.
std::string test_name(std::string s) {
  for (char& ch : s) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return s;
}

const std::vector<Corner> kSquare{{0, 0}, {4, 0}, {4, 4}, {0, 4}};

std::vector<Corner> unit_square(double x, double y) {
  return {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
}

// A k x k block of unit cells in a square one cell wider all round, the cells
// whose coordinates add up to an even number cut out. From k = 4 on, the holes'
// shared corners close loops about cells of material that meet the rest only
// at those corners.
PinchedCase checkerboard(int k) {
  const std::string n = std::to_string(k);
  PinchedCase c{"checkerboard " + n + " x " + n, {}};
  const double side = k + 2;
  c.rings.push_back({{0, 0}, {side, 0}, {side, side}, {0, side}});
  for (int i = 1; i <= k; ++i) {
    for (int j = 1; j <= k; ++j) {
      if ((i + j) % 2 == 0) c.rings.push_back(unit_square(i, j));
    }
  }
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Shared, PinchedHoles,
    ::testing::Combine(
        ::testing::Values(
            PinchedCase{"two triangles, one corner",
                        {kSquare, {{1, 1}, {2, 1}, {2, 2}}, {{2, 1}, {3, 1}, {3, 2}}}},
            PinchedCase{
                "two squares on a diagonal",
                {kSquare, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, {{2, 2}, {3, 2}, {3, 3}, {2, 3}}}},
            PinchedCase{"a row of three",
                        {kSquare,
                         {{0.5, 1}, {1.5, 1}, {1, 2}},
                         {{1.5, 1}, {2.5, 1}, {2, 2}},
                         {{2.5, 1}, {3.5, 1}, {3, 2}}}},
            PinchedCase{"four about one vertex",
                        {kSquare,
                         {{2, 2}, {3, 1.5}, {3, 2.5}},
                         {{2, 2}, {2.5, 3}, {1.5, 3}},
                         {{2, 2}, {1, 2.5}, {1, 1.5}},
                         {{2, 2}, {1.5, 1}, {2.5, 1}}}},
            PinchedCase{"one on the outline",
                        {{{0, 0}, {4, 0}, {4, 2}, {4, 4}, {0, 4}}, {{2, 1}, {4, 2}, {2, 3}}}},
            PinchedCase{"on the outline and each other",
                        {{{0, 0}, {4, 0}, {4, 2}, {4, 4}, {0, 4}},
                         {{2, 1}, {4, 2}, {2, 3}},
                         {{1, 1}, {2, 1}, {1.5, 2}}}},
            PinchedCase{"five in an X, each bridged alone closing loops",
                        {{{0, 0}, {5, 0}, {5, 5}, {0, 5}},
                         {{1, 1}, {2, 1}, {2, 2}, {1, 2}},
                         {{1, 3}, {2, 3}, {2, 4}, {1, 4}},
                         {{2, 2}, {3, 2}, {3, 3}, {2, 3}},
                         {{3, 1}, {4, 1}, {4, 2}, {3, 2}},
                         {{3, 3}, {4, 3}, {4, 4}, {3, 4}}}},
            PinchedCase{"on the outline's far side",
                        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}}, {{0, 2}, {2, 1}, {2, 3}}}},
            PinchedCase{"an outline through one corner twice",
                        {{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}}},
            checkerboard(3), checkerboard(4), checkerboard(6), checkerboard(40),
            PinchedCase{"a loop of four about a square",
                        {{{0, 0}, {5, 0}, {5, 5}, {0, 5}},
                         unit_square(1, 2),
                         unit_square(2, 1),
                         unit_square(3, 2),
                         unit_square(2, 3)}}),
        ::testing::Bool()),
    [](const auto& p) {
      return test_name(std::get<0>(p.param).name) + (std::get<1>(p.param) ? "_turned_over" : "");
    });

// One ring cut at its pinch vertices: the cycles as ring positions.
struct CycleCase {
  std::string name;
  std::vector<Corner> ring;
  std::vector<std::vector<std::uint32_t>> cycles;
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class RingCycles : public ::testing::TestWithParam<CycleCase> {};

TEST_P(RingCycles, CutAtPinches) {
  const CycleCase& c = GetParam();
  std::map<std::pair<double, double>, std::uint32_t> label;
  std::vector<std::uint32_t> labels;
  std::vector<Point3> points;
  for (const Corner& q : c.ring) {
    labels.push_back(
        label.try_emplace({q.x, q.y}, static_cast<std::uint32_t>(label.size())).first->second);
    points.push_back({q.x, q.y, 0.0});
  }
  const Point3 n{0, 0, 1};
  const Face::PlaneBasis b = Face::plane_basis(n);
  EXPECT_EQ(Polygon::pinch_cycles(labels, points, {n, b.u, b.v}), c.cycles);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Rings, RingCycles,
    ::testing::Values(
        // Each visit of (1, 1) claims three quarters about it: re-paired, the
        // two squares are rings of their own.
        CycleCase{"two squares through one corner",
                  {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}},
                  {{0, 1, 2, 7}, {3, 4, 5, 6}}},
        CycleCase{"the same wound clockwise",
                  {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 0}},
                  {{0, 1, 2, 7}, {3, 4, 5, 6}}},
        // A bridge's two ends are visited twice with wedges apart: kept whole.
        CycleCase{"a hole bridged in",
                  {{0, 0},
                   {4, 0},
                   {4, 2},
                   {3, 2},
                   {3, 1},
                   {1, 1},
                   {1, 3},
                   {3, 3},
                   {3, 2},
                   {4, 2},
                   {4, 4},
                   {0, 4}},
                  {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
        CycleCase{"a corner not a number",
                  {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, kNaN}, {1, 2}, {1, 1}, {0, 1}},
                  {{0, 1, 2, 3, 4, 5, 6, 7}}}),
    [](const auto& p) { return test_name(p.param.name); });

// A checkerboard of 4 to 8 cells a side (by trial), each hole kept at odds of
// 3 in 4: loops of shared corners closed and open, islands joined to the rest
// by one to four corners, in every mix.
PinchedCase random_board(std::mt19937_64& rng, int trial) {
  std::bernoulli_distribution keep(0.75);
  const PinchedCase board = checkerboard(4 + trial % 5);
  PinchedCase c{board.name + " trial " + std::to_string(trial), {board.rings[0]}};
  for (std::size_t w = 1; w < board.rings.size(); ++w) {
    if (keep(rng)) c.rings.push_back(board.rings[w]);
  }
  return c;
}

TEST(PinchedHoles, RandomCheckerboardsTileTheFace) {
  std::mt19937_64 rng(37);
  for (int trial = 0; trial < 200; ++trial) {
    const PinchedCase c = random_board(rng, trial);
    SCOPED_TRACE(c.name);
    expect_tiling(c, trial % 2 == 1);
  }
}

// Turned in their plane, the boards' corners lie on their diagonals only to
// within rounding, and a bridge along a diagonal passed a corner by a few
// units of rounding instead of ending there. The bridged ring may touch itself
// at its vertices only: no entry lies on a side it is not an end of.
TEST(PinchedHoles, TurnedCheckerboardsBridgeClearOfCorners) {
  std::mt19937_64 rng(37);
  const double cs = std::cos(0.3);
  const double sn = std::sin(0.3);
  for (int trial = 0; trial < 200; ++trial) {
    PinchedCase c = random_board(rng, trial);
    for (std::vector<Corner>& r : c.rings) {
      for (Corner& q : r) q = {cs * q.x - sn * q.y, sn * q.x + cs * q.y};
    }
    SCOPED_TRACE(c.name);
    const Bridged f = bridge(c, trial % 2 == 1);
    const std::size_t m = f.ring.size();
    for (std::size_t i = 0; i < m; ++i) {
      const std::size_t j = i + 1 == m ? 0 : i + 1;
      const Point3 side = f.points[j] - f.points[i];
      for (std::size_t k = 0; k < m; ++k) {
        if (f.ring[k] == f.ring[i] || f.ring[k] == f.ring[j]) continue;
        const Point3 d = f.points[k] - f.points[i];
        const double along = dot(d, side) / dot(side, side);
        const double off = length(cross(d, side)) / dot(side, side);
        EXPECT_FALSE(along > 0.0 && along < 1.0 && off < 1e-9)
            << "entry " << k << " on the side from entry " << i;
      }
    }
  }
}

// A board turned in its plane by a given angle about the origin.
PinchedCase turned_board(PinchedCase c, double angle) {
  const double cs = std::cos(angle);
  const double sn = std::sin(angle);
  for (std::vector<Corner>& r : c.rings) {
    for (Corner& q : r) q = {cs * q.x - sn * q.y, sn * q.x + cs * q.y};
  }
  return c;
}

// Random boards turned by random angles: their hole corners lie a few units of
// rounding off the sides an ear across them would cut, and three corners along
// a row of holes off their line, also in the rings cut out where shared corners
// close a loop. An ear cut across any of these corners folds over a hole or
// is a triangle of no area.
struct TurnedBoard {
  int trial;  // the random board's trial number (its size is 4 + trial % 5)
  double angle;
  bool turned_over;
};

void PrintTo(const TurnedBoard& b, std::ostream* os) {
  *os << "trial " << b.trial << " angle " << b.angle << (b.turned_over ? " turned over" : "");
}

class TurnedCheckerboards : public ::testing::TestWithParam<TurnedBoard> {};

TEST_P(TurnedCheckerboards, TileTheFace) {
  const TurnedBoard& b = GetParam();
  std::mt19937_64 rng(37);
  PinchedCase c = random_board(rng, 0);
  for (int t = 1; t <= b.trial; ++t) c = random_board(rng, t);
  expect_tiling(turned_board(c, b.angle), b.turned_over);
}

INSTANTIATE_TEST_SUITE_P(
    Random, TurnedCheckerboards,
    ::testing::Values(
        TurnedBoard{2, 1.4155297508904865, true}, TurnedBoard{3, 4.247007176161155, true},
        TurnedBoard{4, 0.56779191308722854, false}, TurnedBoard{5, 0.60533733420091995, false},
        TurnedBoard{6, 0.8157184303169791, false}, TurnedBoard{6, 0.8157184303169791, true},
        TurnedBoard{4, 0.56779191308722854, true}, TurnedBoard{9, 1.3795186596490572, false},
        TurnedBoard{12, 1.7573535040369785, true}, TurnedBoard{40, 1.7369190452079577, true},
        TurnedBoard{61, 0.16513822750520604, false}, TurnedBoard{125, 2.4343689705018212, true}));

}  // namespace
}  // namespace quorvelid::testing
