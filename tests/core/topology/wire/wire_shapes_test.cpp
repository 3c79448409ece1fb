#include "topology/wire/wire_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kSqrt3 = 1.7320508075688772;
// Largest 64-bit count, used to make point counts wrap.
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// Positions of the wire's vertices in walk order.
std::vector<Point3> wire_points(const TopologyStore& store, WireHandle w) {
  std::vector<Point3> out;
  for (const VertexHandle& v : Wire::vertices(store, w)) {
    out.push_back(Vertex::point(store, v));
  }
  return out;
}

// Test names come from the case tables.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
  // The case name becomes the test-name suffix, so each name must be a valid identifier for gtest.
  return param_info.param.name;
}

using Builder = std::function<WireHandle(TopologyStore&)>;

struct ShapeCase {
  std::string name;
  Builder build;
  // Expected positions; compared per coordinate within tolerance.
  std::vector<Point3> points;  // in walk order (an open wire lists its far end too)
  bool closed;
  // Default for most cases; the squircle row raises it to 1e-7.
  double tolerance = 1e-12;
  // Prints the case by name rather than by its raw bytes, which include a std::function.
  friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class WireShapeTable : public ::testing::TestWithParam<ShapeCase> {};

// The generated points, in order, against points worked out by hand from each
// shape's definition (a circle's k-th point at angle 2 pi k / n, a star's
// alternating radii from -y, a profile's corners from its widths and
// thicknesses); cos and sin of multiples of pi/2 leave tiny residues, hence the
// small tolerance (larger for a squircle, whose powers magnify them).
TEST_P(WireShapeTable, PointsInWireOrder) {
  const ShapeCase& c = GetParam();
  TopologyStore store;
  const WireHandle w = c.build(store);
  EXPECT_EQ(Wire::is_closed(store, w), c.closed);
  const std::vector<Point3> got = wire_points(store, w);
  ASSERT_EQ(got.size(), c.points.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, c.points[i].x, c.tolerance) << "point " << i;
    EXPECT_NEAR(got[i].y, c.points[i].y, c.tolerance) << "point " << i;
    EXPECT_NEAR(got[i].z, c.points[i].z, c.tolerance) << "point " << i;
  }
  // Every point is a new vertex and every edge a new forward edge.
  const auto stats = store.stats();
  // One vertex per point; a closed wire has as many edges as points, an open one one fewer;
  // exactly one wire.
  EXPECT_EQ(stats[0], got.size());
  EXPECT_EQ(stats[1], c.closed ? got.size() : got.size() - 1);
  EXPECT_EQ(stats[2], 1u);
  for (bool forward : Wire::orientations(store, w)) EXPECT_TRUE(forward);
}

// Origin shared by most cases.
const Point3 kO{0.0, 0.0, 0.0};

INSTANTIATE_TEST_SUITE_P(
    Worked, WireShapeTable,
    ::testing::Values(
        ShapeCase{"Rectangle",
                  [](TopologyStore& s) {
                    // Without the centring flag the rectangle's lower-left corner sits at the
                    // given point: (-1,-0.5) with width 2 and height 1.
                    return Wire::rectangle(s, {-1, -0.5, 0}, 2, 1);
                  },
                  {{-1, -0.5, 0}, {1, -0.5, 0}, {1, 0.5, 0}, {-1, 0.5, 0}},
                  true},
        ShapeCase{"Circle4",
                  [](TopologyStore& s) { return Wire::circle(s, kO, 4, 1); },
                  {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
                  true},
        ShapeCase{"CircleRaisedToTriangle",
                  [](TopologyStore& s) {
                    // A side count of 0 is raised to 3, giving a radius-2 triangle at z = 5
                    // starting on +x: (2,0), (-1,√3), (-1,-√3).
                    return Wire::circle(s, {0, 0, 5}, 0, 2);
                  },
                  {{2, 0, 5}, {-1, kSqrt3, 5}, {-1, -kSqrt3, 5}},
                  true},
        ShapeCase{"EllipseFull",
                  [](TopologyStore& s) { return Wire::ellipse(s, kO, 4, true, 4, 2, 0, 360); },
                  {{2, 0, 0}, {0, 1, 0}, {-2, 0, 0}, {0, -1, 0}},
                  true},
        ShapeCase{
            "EllipseHalfClosedByChord",
            [](TopologyStore& s) { return Wire::ellipse(s, kO, 4, true, 4, 2, 0, 180); },
            {{2, 0, 0}, {kSqrt2, kSqrt2 / 2, 0}, {0, 1, 0}, {-kSqrt2, kSqrt2 / 2, 0}, {-2, 0, 0}},
            true},
        ShapeCase{"EllipseOpenFullSweep",
                  [](TopologyStore& s) { return Wire::ellipse(s, kO, 4, false, 4, 2, 0, 360); },
                  {{2, 0, 0}, {0, 1, 0}, {-2, 0, 0}, {0, -1, 0}, {2, 0, 0}},
                  false},
        ShapeCase{"Star3",
                  [](TopologyStore& s) { return Wire::star(s, kO, 3, 1, 0.5); },
                  {{0, -1, 0},
                   {kSqrt3 / 4, -0.25, 0},
                   {kSqrt3 / 2, 0.5, 0},
                   {0, 0.5, 0},
                   {-kSqrt3 / 2, 0.5, 0},
                   {-kSqrt3 / 4, -0.25, 0}},
                  true},
        ShapeCase{"SquircleRounded",
                  [](TopologyStore& s) { return Wire::squircle(s, kO, 8, 1, 4); },
                  [] {
                    // The exponent 4 raises each cosine and sine to 2/4 = 0.5, so at 45 degrees
                    // each coordinate is (√0.5)^0.5, the fourth root of 0.5.
                    const double q = std::sqrt(std::sqrt(0.5));
                    return std::vector<Point3>{{1, 0, 0},  {q, q, 0},   {0, 1, 0},  {-q, q, 0},
                                               {-1, 0, 0}, {-q, -q, 0}, {0, -1, 0}, {q, -q, 0}};
                  }(),
                  true, 1e-7},
        ShapeCase{"LineAlongY",
                  [](TopologyStore& s) {
                    // The direction (0,3,0) is scaled to length 2, so the far end is (0,2,0).
                    return Wire::line(s, kO, 2, {0, 3, 0});
                  },
                  {{0, 0, 0}, {0, 2, 0}},
                  false},
        ShapeCase{"LineZeroDirection",
                  [](TopologyStore& s) {
                    // A zero direction leaves both ends at the start point.
                    return Wire::line(s, {1, 2, 3}, 5, {0, 0, 0});
                  },
                  {{1, 2, 3}, {1, 2, 3}},
                  false},
        ShapeCase{"Spiral",
                  [](TopologyStore& s) { return Wire::spiral(s, kO, 4, 1, 0, 1, 1, false); },
                  {{0, 0, 0}, {0, 0.25, 0.25}, {-0.5, 0, 0.5}, {0, -0.75, 0.75}, {1, 0, 1}},
                  false},
        ShapeCase{"SpiralClockwise",
                  [](TopologyStore& s) { return Wire::spiral(s, kO, 4, 1, 0, 1, 1, true); },
                  {{0, 0, 0}, {0, -0.25, 0.25}, {-0.5, 0, 0.5}, {0, 0.75, 0.75}, {1, 0, 1}},
                  false},
        ShapeCase{"Trapezoid",
                  [](TopologyStore& s) { return Wire::trapezoid(s, kO, 10, 6, 1, 3, 20); },
                  {{1, 0, 0}, {11, 0, 0}, {9, 20, 0}, {3, 20, 0}},
                  true},
        ShapeCase{"LShapeAtOrigin",
                  [](TopologyStore& s) { return Wire::l_shape(s, {100, 200, 300}, 10, 20, 2, 3); },
                  {{100, 200, 300},
                   {102, 200, 300},
                   {102, 217, 300},
                   {110, 217, 300},
                   {110, 220, 300},
                   {100, 220, 300}},
                  true},
        ShapeCase{"TShape",
                  [](TopologyStore& s) { return Wire::t_shape(s, kO, 10, 20, 2, 3); },
                  {{4, 0, 0},
                   {6, 0, 0},
                   {6, 17, 0},
                   {10, 17, 0},
                   {10, 20, 0},
                   {0, 20, 0},
                   {0, 17, 0},
                   {4, 17, 0}},
                  true},
        ShapeCase{"CShape",
                  [](TopologyStore& s) { return Wire::c_shape(s, kO, 10, 20, 2, 5); },
                  {{0, 0, 0},
                   {10, 0, 0},
                   {10, 5, 0},
                   {2, 5, 0},
                   {2, 15, 0},
                   {10, 15, 0},
                   {10, 20, 0},
                   {0, 20, 0}},
                  true},
        ShapeCase{"IShape",
                  [](TopologyStore& s) { return Wire::i_shape(s, kO, 10, 20, 2, 3, 5); },
                  {{0, 0, 0},
                   {10, 0, 0},
                   {10, 3, 0},
                   {6, 3, 0},
                   {6, 15, 0},
                   {10, 15, 0},
                   {10, 20, 0},
                   {0, 20, 0},
                   {0, 15, 0},
                   {4, 15, 0},
                   {4, 3, 0},
                   {0, 3, 0}},
                  true},
        ShapeCase{"CrossShape",
                  [](TopologyStore& s) { return Wire::cross_shape(s, kO, 10, 20, 2, 3); },
                  {{4, 0, 0},
                   {6, 0, 0},
                   {6, 8.5, 0},
                   {10, 8.5, 0},
                   {10, 11.5, 0},
                   {6, 11.5, 0},
                   {6, 20, 0},
                   {4, 20, 0},
                   {4, 11.5, 0},
                   {0, 11.5, 0},
                   {0, 8.5, 0},
                   {4, 8.5, 0}},
                  true}),
    case_name<ShapeCase>);

// Point counts: minimums, and the full-turn rule of a closed ellipse.
struct CountCase {
  std::string name;
  Builder build;
  std::size_t points;
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class WireShapeCount : public ::testing::TestWithParam<CountCase> {};

// The wire's vertex list and the vertex table must both hold exactly the expected number, so no
// extra vertex is made.
TEST_P(WireShapeCount, VertexCount) {
  TopologyStore store;
  const WireHandle w = GetParam().build(store);
  EXPECT_EQ(Wire::vertices(store, w).size(), GetParam().points);
  EXPECT_EQ(store.stats()[0], GetParam().points);
}

// Small counts are raised: a circle of 2 gives 3 points, a star of 1 point gives 6 vertices, a
// squircle of 3 gives 4, and an ellipse of 1 gives 3.
INSTANTIATE_TEST_SUITE_P(
    Counts, WireShapeCount,
    ::testing::Values(
        CountCase{"Circle2", [](TopologyStore& s) { return Wire::circle(s, kO, 2, 1); }, 3},
        CountCase{"Star1", [](TopologyStore& s) { return Wire::star(s, kO, 1, 1, 2); }, 6},
        CountCase{"Squircle3", [](TopologyStore& s) { return Wire::squircle(s, kO, 3, 1, 2); }, 4},
        CountCase{"Ellipse1",
                  [](TopologyStore& s) { return Wire::ellipse(s, kO, 1, true, 2, 1, 0, 360); }, 3},
        CountCase{"EllipseAtThreshold",
                  [](TopologyStore& s) {
                    // 359.9999999999 still counts as a full turn (32 points, no repeat), while
                    // 359.99999999989 falls just short and adds the closing sample (33). A
                    // reversed turn or two turns also count as full, and a NaN sweep does not.
                    return Wire::ellipse(s, kO, 32, true, 2, 1, 0, 359.9999999999);
                  },
                  32},
        CountCase{"EllipseBelowThreshold",
                  [](TopologyStore& s) {
                    return Wire::ellipse(s, kO, 32, true, 2, 1, 0, 359.99999999989);
                  },
                  33},
        CountCase{"EllipseReversedTurn",
                  [](TopologyStore& s) { return Wire::ellipse(s, kO, 32, true, 2, 1, 360, 0); },
                  32},
        CountCase{"EllipseTwoTurns",
                  [](TopologyStore& s) { return Wire::ellipse(s, kO, 32, true, 2, 1, 0, 720); },
                  32},
        CountCase{
            "EllipseNaNSweep",
            [](TopologyStore& s) { return Wire::ellipse(s, kO, 32, true, 2, 1, 0, std::nan("")); },
            33},
        CountCase{"SpiralOneSegment",
                  [](TopologyStore& s) { return Wire::spiral(s, kO, 1, 1, 0.05, 0.5, 1, false); },
                  2}),
    case_name<CountCase>);

// The order of operations is part of the result: these recompute single points
// with the documented formulas and demand identical bits.
TEST(WireShapeBits, EllipseSampleOrder) {
  TopologyStore store;
  const WireHandle w = Wire::ellipse(store, {0.1, 0.2, 0.3}, 7, false, 3.3, 1.7, 12.5, 301.25);
  const auto pts = wire_points(store, w);
  ASSERT_EQ(pts.size(), 8u);
  // Each angle is converted to radians separately and the sweep is the difference of the two; the
  // sample angle is (i/7) times that sweep plus the start. 7 segments on an open sweep give 8
  // points, and each semi-axis is half the size given.
  const double f = 12.5 * 0.017453292519943295;
  const double d = 301.25 * 0.017453292519943295 - f;
  for (int i = 0; i < 8; ++i) {
    const double t = (static_cast<double>(i) / 7.0) * d + f;
    EXPECT_EQ(pts[i].x, 0.1 + (3.3 * 0.5) * std::cos(t));
    EXPECT_EQ(pts[i].y, 0.2 + (1.7 * 0.5) * std::sin(t));
  }
}

TEST(WireShapeBits, SpiralAndStarSampleOrder) {
  TopologyStore store;
  const auto sp = wire_points(store, Wire::spiral(store, {1, 2, 3}, 7, 3, 0.3, 1.1, 2.5, true));
  // 7 samples per turn over 3 turns, plus the end, gives 22 points.
  ASSERT_EQ(sp.size(), 22u);
  const double sweep = 3.0 * 6.283185307179586;
  for (int i = 0; i <= 21; ++i) {
    const double t = static_cast<double>(i) / 21.0;
    // Clockwise negates the angle; the radius moves linearly from 0.3 to 1.1 and z rises t times
    // 2.5.
    const double theta = -(sweep * t);
    const double r = (1.1 - 0.3) * t + 0.3;
    EXPECT_EQ(sp[i].x, 1 + r * std::cos(theta));
    EXPECT_EQ(sp[i].y, 2 + r * std::sin(theta));
    EXPECT_EQ(sp[i].z, 3 + t * 2.5);
  }
  const auto st = wire_points(store, Wire::star(store, kO, 5, 0.7, 0.3));
  // 5 points make 10 vertices spaced 36 degrees from -90; even indices use the outer radius 0.7
  // and odd ones the inner 0.3.
  const double step = 6.283185307179586 / 10.0;
  for (int i = 0; i < 10; ++i) {
    const double t = static_cast<double>(i) * step + (-1.5707963267948966);
    EXPECT_EQ(st[i].x, (i % 2 == 0 ? 0.7 : 0.3) * std::cos(t));
  }
}

// Placement: centred on the point, or the lower-left corner at it.
INSTANTIATE_TEST_SUITE_P(
    Placed, WireShapeTable,
    ::testing::Values(ShapeCase{"RectangleCentred",
                                [](TopologyStore& s) {
                                  return Wire::rectangle(s, {1, 2, 3}, 4, 2, true);
                                },
                                {{-1, 1, 3}, {3, 1, 3}, {3, 3, 3}, {-1, 3, 3}},
                                true},
                      ShapeCase{"RectangleCornerAtPoint",
                                [](TopologyStore& s) {
                                  return Wire::rectangle(s, {1, 2, 3}, 4, 2, false);
                                },
                                {{1, 2, 3}, {5, 2, 3}, {5, 4, 3}, {1, 4, 3}},
                                true},
                      ShapeCase{"SquareCentred",
                                [](TopologyStore& s) {
                                  return Wire::square(s, {1, 1, 0}, 2, true);
                                },
                                {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
                                true},
                      ShapeCase{"SquareCornerAtPoint",
                                [](TopologyStore& s) {
                                  return Wire::square(s, {1, 1, 0}, 2, false);
                                },
                                {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}},
                                true}),
    case_name<ShapeCase>);

// A centred outline's corner is p minus exact halves: symmetric about p bit for
// bit, even where p and the sizes are not representable sums.
TEST(WireShapeBits, CentredPlacementSubtractsExactHalves) {
  const Point3 p{0.1, 0.2, 0.3};
  const Point3 c = Wire::placed_corner(p, 0.3, 0.7, true);
  // The half sizes 0.15 and 0.35 come from halving exactly, and z is never moved.
  EXPECT_EQ(c.x, 0.1 - 0.15);
  EXPECT_EQ(c.y, 0.2 - 0.35);
  EXPECT_EQ(c.z, 0.3);
  const Point3 at = Wire::placed_corner(p, 0.3, 0.7, false);
  EXPECT_EQ(at.x, p.x);
  EXPECT_EQ(at.y, p.y);
  EXPECT_EQ(at.z, p.z);
}

// Two exponents shape the squircle of their mean, bit for bit.
TEST(WireShapeBits, SquircleOfTwoExponentsIsTheMean) {
  // Exponents 0.3 and 5.9 must give the same bits as the single exponent 3.1, their mean.
  TopologyStore store;
  const std::vector<Point3> two = wire_points(store, Wire::squircle(store, kO, 12, 1.5, 0.3, 5.9));
  const std::vector<Point3> mean =
      wire_points(store, Wire::squircle(store, kO, 12, 1.5, (0.3 + 5.9) * 0.5));
  ASSERT_EQ(two.size(), mean.size());
  for (std::size_t i = 0; i < two.size(); ++i) {
    EXPECT_EQ(two[i].x, mean[i].x) << i;
    EXPECT_EQ(two[i].y, mean[i].y) << i;
  }
}

struct LineDirectionCase {
  std::string name;
  // Up to three components, read as x, y, z.
  std::vector<double> components;
  Point3 expected;
  friend void PrintTo(const LineDirectionCase& c, std::ostream* os) { *os << c.name; }
};

class LineDirectionTable : public ::testing::TestWithParam<LineDirectionCase> {};

// Missing components default to +x; components past the third are ignored.
TEST_P(LineDirectionTable, ComponentsWithDefaults) {
  const LineDirectionCase& c = GetParam();
  const Point3 d = Wire::line_direction(c.components);
  EXPECT_EQ(d.x, c.expected.x);
  EXPECT_EQ(d.y, c.expected.y);
  EXPECT_EQ(d.z, c.expected.z);
}

INSTANTIATE_TEST_SUITE_P(Defaults, LineDirectionTable,
                         ::testing::Values(LineDirectionCase{"Empty", {}, {1, 0, 0}},
                                           LineDirectionCase{"OnlyX", {-2}, {-2, 0, 0}},
                                           LineDirectionCase{"XY", {0, 3}, {0, 3, 0}},
                                           LineDirectionCase{"XYZ", {4, 5, 6}, {4, 5, 6}},
                                           LineDirectionCase{"PastThird", {1, 2, 3, 9}, {1, 2, 3}}),
                         case_name<LineDirectionCase>);

TEST(WireShapeBits, SquircleKeepsSignOfResidues) {
  // cos(pi/2) leaves a tiny positive residue and cos(3pi/2) a tiny negative one;
  // the power (exponent 0.5 here) magnifies them but the sign must follow cos.
  TopologyStore store;
  const auto pts = wire_points(store, Wire::squircle(store, kO, 4, 1, 4));
  // Index 1 sits at angle 2π/4, where cos leaves its small positive residue.
  EXPECT_EQ(pts[1].x, std::pow(std::cos(6.283185307179586 / 4), 0.5));
  EXPECT_GT(pts[1].x, 0.0);
  // Index 3's residue is negative, so its magnitude is raised and its sign put back.
  EXPECT_EQ(pts[3].x, -std::pow(-std::cos(3 * 6.283185307179586 / 4), 0.5));
  EXPECT_LT(pts[3].x, 0.0);
}

// Counts that wrap or vanish are refused before anything is created.
struct RefusedCase {
  std::string name;
  Builder build;
  // Selects which exception the row expects.
  enum Kind { Overflow, TooShort, NoMemory } kind;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class WireShapeRefused : public ::testing::TestWithParam<RefusedCase> {};

// Whatever the refusal, every table must stay at zero rows afterwards.
TEST_P(WireShapeRefused, CreatesNothing) {
  TopologyStore store;
  const RefusedCase& c = GetParam();
  switch (c.kind) {
    case RefusedCase::Overflow:
      EXPECT_THROW(c.build(store), OverflowError);
      break;
    case RefusedCase::TooShort:
      try {
        c.build(store);
        ADD_FAILURE() << "no exception";
      } catch (const DomainError& e) {
        // A too-short build must carry exactly the kWireTooShort message.
        EXPECT_STREQ(e.what(), kWireTooShort);
      }
      break;
    case RefusedCase::NoMemory:
      EXPECT_THROW(c.build(store), std::bad_alloc);
      break;
  }
  for (std::size_t n : store.stats()) EXPECT_EQ(n, 0u);
}

// Zero sides or zero turns are too short. 2^32 sides times 2^32 turns wraps to 0, and kMax64
// samples plus the end point wraps. A star of 2^63 points doubles past 2^64, and an open ellipse
// of kMax64 needs one more sample. A circle of 2^40 points and a squircle of kMax64 fail
// allocation instead.
INSTANTIATE_TEST_SUITE_P(
    Counts, WireShapeRefused,
    ::testing::Values(
        RefusedCase{"SpiralNoSides",
                    [](TopologyStore& s) { return Wire::spiral(s, kO, 0, 10, 0, 1, 1, false); },
                    RefusedCase::TooShort},
        RefusedCase{"SpiralNoTurns",
                    [](TopologyStore& s) { return Wire::spiral(s, kO, 36, 0, 0, 1, 1, false); },
                    RefusedCase::TooShort},
        RefusedCase{"SpiralProductWraps",
                    [](TopologyStore& s) {
                      return Wire::spiral(s, kO, std::uint64_t{1} << 32, std::uint64_t{1} << 32, 0,
                                          1, 1, false);
                    },
                    RefusedCase::Overflow},
        RefusedCase{"SpiralPointCountWraps",
                    [](TopologyStore& s) { return Wire::spiral(s, kO, kMax64, 1, 0, 1, 1, false); },
                    RefusedCase::Overflow},
        RefusedCase{
            "StarDoubleWraps",
            [](TopologyStore& s) { return Wire::star(s, kO, std::uint64_t{1} << 63, 1, 2); },
            RefusedCase::Overflow},
        RefusedCase{
            "EllipseExtraPointWraps",
            [](TopologyStore& s) { return Wire::ellipse(s, kO, kMax64, false, 2, 1, 0, 360); },
            RefusedCase::Overflow},
        RefusedCase{"CircleBeyondTable",
                    [](TopologyStore& s) { return Wire::circle(s, kO, std::uint64_t{1} << 40, 1); },
                    RefusedCase::NoMemory},
        RefusedCase{"SquircleHuge",
                    [](TopologyStore& s) { return Wire::squircle(s, kO, kMax64, 1, 2); },
                    RefusedCase::NoMemory}),
    case_name<RefusedCase>);

// Two identical L shapes create 6 + 6 vertices and 6 + 6 edges, and no edge of the second is an
// edge of the first.
TEST(WireShapes, IdenticalCallsShareNothing) {
  TopologyStore store;
  const WireHandle a = Wire::l_shape(store, kO, 1, 1, 0.25, 0.25);
  const WireHandle b = Wire::l_shape(store, kO, 1, 1, 0.25, 0.25);
  EXPECT_EQ(store.stats()[0], 12u);
  EXPECT_EQ(store.stats()[1], 12u);
  const auto ea = Wire::edges(store, a);
  for (const EdgeHandle& e : Wire::edges(store, b)) {
    for (const EdgeHandle& f : ea) EXPECT_FALSE(e == f);
  }
}

TEST(WireShapes, ZeroThicknessKeepsCoincidentVertices) {
  TopologyStore store;
  // A zero-thickness upright still yields all 6 edges; its first two corners share a position but
  // stay distinct vertices.
  const WireHandle w = Wire::l_shape(store, kO, 1, 1, 0, 0.25);
  EXPECT_EQ(Wire::edges(store, w).size(), 6u);
  const auto vs = Wire::vertices(store, w);
  EXPECT_FALSE(vs[0] == vs[1]);
}

}  // namespace
}  // namespace quorvelid
