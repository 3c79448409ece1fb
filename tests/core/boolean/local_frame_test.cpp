// The general route's local frame: the offset is zero near the origin and
// exact both ways far from it, and far operands are cut as the same operands
// moved to the origin are.
#include "boolean/local_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "boolean/boolean.h"
#include "geometry/matrix4.h"
#include "support/solids.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_measure.h"
#include "topology/shell/shell.h"
#include "topology/transform/transform.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::testing {
namespace {

using Boolean::Box;

TEST(LocalFrame, NoOffsetNearTheOrigin) {
  const double r = Boolean::kLocalFrameReach;
  for (const Box& b :
       {Box{0, 0, 0, 1, 1, 1}, Box{r - 1, -r, 0, r, 1 - r, 1}, Box{-1e-300, 5, 5, 1e-300, 6, 6}}) {
    const Point3 c = Boolean::frame_offset(b, Box{0, 0, 0, 1, 1, 1});
    EXPECT_EQ(c.x, 0.0);
    EXPECT_EQ(c.y, 0.0);
    EXPECT_EQ(c.z, 0.0);
  }
}

// Far operands: an offset on every axis their joint box lies away from 0 on,
// none on an axis it crosses 0 on, and every coordinate in the box moved by
// it and back exactly, to within the box's extent of the origin.
TEST(LocalFrame, OffsetIsExactForEveryCoordinateOfTheOperands) {
  struct Case {
    Box a;
    Box b;
    bool moved[3];
  };
  const Case cases[] = {
      {{1e6, -0.5, -0.5, 1e6 + 1, 0.5, 0.5},
       {1e6 + 0.5, 0, 0, 1e6 + 1.5, 1, 1},
       {true, false, false}},
      {{-0.5, -3e9 - 1, -7, 0.5, -3e9, 8},
       {-0.5, -3e9 - 0.5, -7, 0.5, -3e9 + 0.5, 8},
       {false, true, false}},
      {{4e12, 4e12, -4e12, 4e12 + 9, 4e12 + 9, -4e12 + 9},
       {4e12, 4e12, -4e12, 4e12 + 2, 4e12 + 2, -4e12 + 2},
       {true, true, true}},
      {{2e6 - 0.25, 5e5, 3e4, 2e6 + 0.25, 5e5 + 2, 3e4 + 2},
       {2e6 - 1, 5e5, 3e4, 2e6, 5e5 + 1, 3e4 + 1},
       {true, true, true}},
  };
  std::mt19937_64 rng(7);
  for (const Case& k : cases) {
    const Point3 c = Boolean::frame_offset(k.a, k.b);
    const double offset[3] = {c.x, c.y, c.z};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(offset[i] != 0.0, k.moved[i]) << i;
      const double lo = std::fmin(k.a[i], k.b[i]);
      const double hi = std::fmax(k.a[i + 3], k.b[i + 3]);
      std::uniform_real_distribution<double> in(lo, hi);
      std::vector<double> xs = {lo, hi, std::nextafter(lo, hi), std::nextafter(hi, lo)};
      for (int n = 0; n < 1000; ++n) xs.push_back(in(rng));
      for (const double x : xs) {
        const double local = x - offset[i];
        EXPECT_EQ(local + offset[i], x);
        EXPECT_EQ(x - local, offset[i]);
        if (k.moved[i]) {
          EXPECT_LE(std::fabs(local), 32.0);
        }
      }
    }
  }
}

TEST(LocalFrame, MovedBackOnlyAlongTheOffset) {
  std::vector<Point3> ps = {{-0.0, -0.0, 0.25}, {1.0, -0.0, -0.0}};
  Boolean::move_back(ps, {1e6, 0.0, 0.0});
  EXPECT_EQ(ps[0].x, 1e6);
  EXPECT_TRUE(std::signbit(ps[0].y) && std::signbit(ps[1].y) && std::signbit(ps[1].z));
  EXPECT_EQ(ps[0].z, 0.25);
  EXPECT_EQ(ps[1].x, 1e6 + 1.0);
}

class LocalFrameBoolean : public SolidFixture {
 protected:
  // The result's vertices, in order.
  std::vector<Point3> points_of(CellHandle cell) {
    std::vector<Point3> out;
    for (const VertexHandle v : Cell::vertices(store, cell)) out.push_back(Vertex::point(store, v));
    return out;
  }
};

// A sphere united with its copy shifted by the merge step, 1e6 and 1.6e7
// from the origin: its cuts came out a few spacings of the doubles off and lost
// pieces (union and intersection summed short by a share of the whole). Far,
// each result is the result for the same operands moved to the origin, moved
// back: operand points bit for bit, new ones rounded once.
TEST_F(LocalFrameBoolean, FarOperandsAreCutAsAtTheOrigin) {
  for (const double far : {1e6, 1.6e7}) {
    const Point3 centre{far + 0.3, 0.2, -0.1};
    const CellHandle a = uv_sphere(store, centre, 1.0, 8, 16);
    const CellHandle b = uv_sphere(store, centre + Point3{1e-6, 1e-6, 0.0}, 1.0, 8, 16);
    const Point3 c =
        Boolean::frame_offset(Cell::bounding_box(store, a), Cell::bounding_box(store, b));
    ASSERT_NE(c.x, 0.0);
    const Matrix4 back = MatrixUtil::translation(-c.x, -c.y, -c.z);
    const CellHandle near_a = TopologyTransform::transform_cell(store, a, back);
    const CellHandle near_b = TopologyTransform::transform_cell(store, b, back);
    double sum[2] = {0.0, 0.0};
    for (const Boolean::BooleanOperation op :
         {Boolean::BooleanOperation::Union, Boolean::BooleanOperation::Intersection}) {
      const Boolean::BooleanResult r = Boolean::perform_operation(store, a, b, op);
      const Boolean::BooleanResult r0 = Boolean::perform_operation(store, near_a, near_b, op);
      ASSERT_TRUE(r.success && r0.success) << r.message;
      const CellHandle cell = r.topology->as<TopologyKind::Cell>();
      const CellHandle cell0 = r0.topology->as<TopologyKind::Cell>();
      EXPECT_TRUE(Shell::is_closed(store, Cell::outer_shell(store, cell)));
      const std::vector<Point3> got = points_of(cell);
      const std::vector<Point3> want = points_of(cell0);
      ASSERT_EQ(got.size(), want.size());
      const auto moved = [](double x, double by) { return by == 0.0 ? x : x + by; };
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, moved(want[i].x, c.x));
        EXPECT_EQ(got[i].y, moved(want[i].y, c.y));
        EXPECT_EQ(got[i].z, moved(want[i].z, c.z));
      }
      sum[0] += Cell::volume(store, cell0);
    }
    sum[1] = Cell::volume(store, near_a) + Cell::volume(store, near_b);
    EXPECT_NEAR(sum[0], sum[1], 1e-6 * (Cell::area(store, near_a) + Cell::area(store, near_b)));
  }
}

}  // namespace
}  // namespace quorvelid::testing
