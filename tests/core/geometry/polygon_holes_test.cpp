// Faces with many holes: the bridged ring must triangulate completely (the
// triangles tile the face once: no overlap, no hole covered, nothing left out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/polygon_triangulate.h"
#include "topology/face/face_measure.h"

namespace quorvelid::testing {
namespace {

// Rings as Face::triangulate hands them over: the outer ring first, each ring
// its own labels, positions per ring.
struct HoledPolygon {
  std::vector<std::vector<std::uint32_t>> labels;
  std::vector<std::vector<Point3>> positions;
  std::vector<Point3> holes_inside;  // a point strictly inside each hole
  double area = 0.0;                 // outline minus holes
};

void add_ring(HoledPolygon& f, std::vector<Point3> ring, bool reversed) {
  // Turned over as Face.Invert turns a wire: the first entry stays first.
  if (reversed) std::reverse(ring.begin() + 1, ring.end());
  std::uint32_t next = 0;
  for (const auto& r : f.labels) next += static_cast<std::uint32_t>(r.size());
  std::vector<std::uint32_t> l(ring.size());
  for (std::uint32_t& x : l) x = next++;
  f.labels.push_back(std::move(l));
  f.positions.push_back(std::move(ring));
}

// A width x width square with k x k square holes of the given side, one in the
// middle of each cell of a k x k grid; reversed lists every ring the other way
// round (the face turned over).
HoledPolygon grid_of_holes(int k, double side, bool reversed, double width = 60.0) {
  HoledPolygon f;
  add_ring(f, {{0, 0, 0}, {width, 0, 0}, {width, width, 0}, {0, width, 0}}, reversed);
  const double step = width / k;
  for (int i = 0; i < k; ++i) {
    for (int j = 0; j < k; ++j) {
      const double x = step * i + step / 2;
      const double y = step * j + step / 2;
      add_ring(f, {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}},
               reversed);
      f.holes_inside.push_back({x + side / 2, y + side / 2, 0});
    }
  }
  f.area = width * width - k * k * side * side;
  return f;
}

// A unit disc's outline of 64 sides with up to n random triangles and squares
// of circumradius r as holes, none touching another.
HoledPolygon random_holes(std::mt19937_64& rng, int n, double r, bool reversed) {
  HoledPolygon f;
  std::vector<Point3> outer;
  const double pi2 = 6.283185307179586;
  for (int i = 0; i < 64; ++i) outer.push_back({std::cos(pi2 * i / 64), std::sin(pi2 * i / 64), 0});
  add_ring(f, outer, reversed);
  f.area = 0.5 * 64 * std::sin(pi2 / 64);
  std::uniform_real_distribution<double> unit(-0.8, 0.8);
  std::vector<Point3> centres;
  for (int tries = 0; tries < 20 * n && static_cast<int>(centres.size()) < n; ++tries) {
    const Point3 c{unit(rng), unit(rng), 0};
    if (c.x * c.x + c.y * c.y > 0.8 * 0.8) continue;
    if (std::any_of(centres.begin(), centres.end(),
                    [&](Point3 o) { return std::hypot(o.x - c.x, o.y - c.y) < 3 * r; })) {
      continue;
    }
    centres.push_back(c);
    const double turn = unit(rng) * 4;
    const int corners = centres.size() % 2 == 0 ? 3 : 4;
    std::vector<Point3> hole;
    for (int i = 0; i < corners; ++i) {
      const double a = turn + pi2 * i / corners;
      hole.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), 0});
    }
    add_ring(f, hole, reversed);
    f.holes_inside.push_back(c);
    f.area -= 0.5 * corners * r * r * std::sin(pi2 / corners);
  }
  return f;
}

double signed_area(Point3 a, Point3 b, Point3 c, Point3 n) {
  return 0.5 * dot(n, cross(b - a, c - a));
}

// Every triangle turns with the face, the areas add up to the face's, no
// hole's inside point lies in a triangle, and the count is that of a ring with
// a bridge per hole.
void expect_complete(const HoledPolygon& f, Point3 n, const std::string& name) {
  const Face::PlaneBasis b = Face::plane_basis(n);
  const Polygon::Plane plane{n, b.u, b.v};
  std::vector<std::uint32_t> ring;
  std::vector<Point3> points;
  Polygon::bridge_holes(f.labels, f.positions, plane, ring, points);
  std::size_t entries = 0;
  std::vector<Point3> at;
  for (std::size_t w = 0; w < f.labels.size(); ++w) {
    entries += f.labels[w].size();
    at.insert(at.end(), f.positions[w].begin(), f.positions[w].end());
  }
  const std::size_t holes = f.labels.size() - 1;
  ASSERT_EQ(ring.size(), entries + 2 * holes) << name;
  const std::vector<Polygon::Triangle> ts = Polygon::clip_ears(ring, points, plane);
  ASSERT_EQ(ts.size(), entries + 2 * holes - 2) << name;
  if (ring.size() <= 400) {
    EXPECT_EQ(ts, Polygon::detail::plain_clip_ears(ring, points, n)) << name;
  }
  double total = 0.0;
  std::size_t backwards = 0;
  std::size_t covering = 0;
  for (const Polygon::Triangle& t : ts) {
    const Point3 p = at[t[0]];
    const Point3 q = at[t[1]];
    const Point3 r = at[t[2]];
    const double a = signed_area(p, q, r, n);
    total += a;
    if (a < 0.0) ++backwards;
    // A hole covered shows in the total too; the direct check is kept to
    // sizes where it is quick.
    if (ts.size() * holes > 10000000) continue;
    for (const Point3& x : f.holes_inside) {
      if (signed_area(p, q, x, n) > 0 && signed_area(q, r, x, n) > 0 &&
          signed_area(r, p, x, n) > 0) {
        ++covering;
      }
    }
  }
  EXPECT_EQ(backwards, 0u) << name;
  EXPECT_EQ(covering, 0u) << name;
  EXPECT_NEAR(total, f.area, 1e-9 * f.area) << name;
}

struct GridCase {
  int k;
  bool turned_over;
};

class HoledGrid : public ::testing::TestWithParam<GridCase> {};

// Rows of equal holes along the plane's axes: every ring entry shares its
// coordinates with a whole row or column of others.
TEST_P(HoledGrid, TriangulatesCompletely) {
  const GridCase c = GetParam();
  const Point3 n{0, 0, c.turned_over ? -1.0 : 1.0};
  expect_complete(grid_of_holes(c.k, 0.0774596669, c.turned_over), n,
                  std::to_string(c.k) + (c.turned_over ? " turned over" : ""));
}

INSTANTIATE_TEST_SUITE_P(Rows, HoledGrid,
                         ::testing::Values(GridCase{2, false}, GridCase{5, false},
                                           GridCase{5, true}, GridCase{10, true},
                                           GridCase{25, false}, GridCase{25, true},
                                           GridCase{50, false}, GridCase{50, true},
                                           GridCase{60, true}));

// Unit holes two apart in rows and columns, the plate turned in its plane:
// whole rows of hole corners lie on the sides of the ears left late in the
// loop, which stalls; the ring is finished by cutting it along diagonals (a fan
// over it would fold: 4,361 for a face of 1,364 at 20 x 20 holes). Straight
// runs may leave triangles of no area; none may turn against the face. Turned
// by 0.3 radian, a corner 40 units out lies off a cut side by more than the
// rounding of the side's own terms: an ear taken across it would fold.
TEST(HoledFace, TurnedPlatesOfHolesApartTriangulateCompletely) {
  for (const double angle : {0.946, 0.3, 2.2}) {
    for (const bool turned_over : {false, true}) {
      constexpr int kSide = 40;
      const double c = std::cos(angle);
      const double s = std::sin(angle);
      const auto turn = [&](double x, double y) { return Point3{c * x - s * y, s * x + c * y, 0}; };
      HoledPolygon f;
      add_ring(f, {turn(0, 0), turn(kSide + 2, 0), turn(kSide + 2, kSide + 2), turn(0, kSide + 2)},
               turned_over);
      for (int i = 1; i <= kSide; i += 2) {
        for (int j = 1; j <= kSide; j += 2) {
          add_ring(f, {turn(i, j), turn(i + 1, j), turn(i + 1, j + 1), turn(i, j + 1)},
                   turned_over);
        }
      }
      const Point3 n{0, 0, turned_over ? -1.0 : 1.0};
      const Face::PlaneBasis b = Face::plane_basis(n);
      const Polygon::Plane plane{n, b.u, b.v};
      std::vector<std::uint32_t> ring;
      std::vector<Point3> points;
      Polygon::bridge_holes(f.labels, f.positions, plane, ring, points);
      std::vector<Point3> at;
      for (const auto& r : f.positions) at.insert(at.end(), r.begin(), r.end());
      const std::vector<Polygon::Triangle> ts = Polygon::clip_ears(ring, points, plane);
      const std::string name = std::to_string(angle) + (turned_over ? " turned over" : "");
      ASSERT_EQ(ts.size(), ring.size() - 2) << name;
      double total = 0.0;
      double folded = 0.0;
      for (const Polygon::Triangle& t : ts) {
        const double a = signed_area(at[t[0]], at[t[1]], at[t[2]], n);
        total += a;
        folded += std::min(a, 0.0);
      }
      const double area = (kSide + 2.0) * (kSide + 2.0) - (kSide / 2) * (kSide / 2);
      EXPECT_NEAR(total, area, 1e-9 * area) << name;
      EXPECT_GT(folded, -1e-9 * area) << name;
    }
  }
}

// Rows of holes far from unit size go through the bridge grid as well (its
// cells are sized from the extent), and a non-finite entry sends the ring to
// the scans; neither may fault.
TEST(HoledFace, ScaledAndNonFiniteRingsAreBridged) {
  for (const double scale : {1e-5, 1e5}) {
    HoledPolygon f = grid_of_holes(50, 0.0774596669, false);
    for (auto& ring : f.positions) {
      for (Point3& q : ring) q = q * scale;
    }
    for (Point3& q : f.holes_inside) q = q * scale;
    f.area *= scale * scale;
    expect_complete(f, {0, 0, 1}, "scale " + std::to_string(scale));
  }
  HoledPolygon f = grid_of_holes(50, 0.0774596669, false);
  f.positions[7][2].x = std::numeric_limits<double>::quiet_NaN();
  const Face::PlaneBasis b = Face::plane_basis({0, 0, 1});
  std::vector<std::uint32_t> ring;
  std::vector<Point3> points;
  Polygon::bridge_holes(f.labels, f.positions, {{0, 0, 1}, b.u, b.v}, ring, points);
  EXPECT_LE(ring.size(), 4 + 6 * 2500u);
}

// Few holes (joined by the ray rule's scans, the fast loop checked against the
// plain one) and thousands (joined through the bridge grid).
TEST(HoledFace, RandomHolesTriangulateCompletely) {
  std::mt19937_64 rng(11);
  for (int trial = 0; trial < 34; ++trial) {
    const bool turned_over = trial % 2 == 1;
    const bool many = trial >= 30;
    const Point3 n{0, 0, turned_over ? -1.0 : 1.0};
    expect_complete(
        random_holes(rng, many ? 1500 : 1 + trial * 3, many ? 0.008 : 0.03, turned_over), n,
        "trial " + std::to_string(trial));
  }
}

}  // namespace
}  // namespace quorvelid::testing
