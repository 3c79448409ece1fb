#include "topology/face/face_derived.h"

#include <cmath>

#include "base/errors.h"
#include "support/shapes.h"
#include "topology/face/face_links.h"
#include "topology/face/face_measure.h"
#include "topology/wire/wire_measure.h"

namespace quorvelid::testing {
namespace {

using FaceDerived = FaceFixture;

// The first point of the outer wire of every face made from row `first` on.
std::vector<Point3> first_points_from(const TopologyStore& store, std::uint32_t first) {
  std::vector<Point3> out;
  for (std::uint32_t i = first; i < store.faces.size(); ++i) {
    out.push_back(Wire::vertex_points(store, Face::external_boundary(
                                                 store, handle_at<TopologyKind::Face>(store, i)))
                      .front());
  }
  return out;
}

// Bisection over [0, 0.5] for the unit square and target 0.5: the sixth trial
// is the first within 0.01, whichever way the outer wire runs.
TEST_F(FaceDerived, OffsetAreaTrialSequenceForEitherWinding) {
  const double trials[] = {0.25, 0.125, 0.1875, 0.15625, 0.140625, 0.1484375};
  for (const bool clockwise : {true, false}) {
    const FaceHandle f =
        clockwise ? face({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}) : unit_square_face();
    const std::uint32_t first = static_cast<std::uint32_t>(store.faces.size());
    const std::optional<FaceHandle> r = Face::by_offset_area(store, f, 0.5, 0.01);
    ASSERT_TRUE(r.has_value());
    const std::vector<Point3> p = first_points_from(store, first);
    ASSERT_EQ(p.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(p[k].x, trials[k]) << k;
      EXPECT_EQ(p[k].y, trials[k]) << k;
    }
    EXPECT_EQ(r->index, store.faces.size() - 1);
    EXPECT_EQ(Face::area(store, *r), 0.494384765625);
  }
}

TEST_F(FaceDerived, OffsetAreaRefusesEdgesWithoutXYExtent) {
  const FaceHandle vertical = face({{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {2, 2, 1}, {0, 2, 0}});
  const auto before = store.stats();
  EXPECT_FALSE(Face::by_offset_area(store, vertical, 1.0, 0.01).has_value());
  EXPECT_EQ(store.stats(), before);
}

TEST_F(FaceDerived, ScaleToAreaMapsSharedVerticesOnce) {
  // A triangular hole touching the outer ring at (2, 0): the shared vertex gets
  // one new vertex used by both rebuilt wires.
  const auto o = vs({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  const auto h = vs({{1, 1, 0}, {3, 1, 0}});
  const WireHandle outer = Wire::by_vertices(store, o, true);
  const WireHandle hole = Wire::by_vertices(store, {o[1], h[1], h[0]}, true);
  const FaceHandle f = face(outer, {hole});
  const double a = Face::area(store, f);
  const auto before = store.stats();
  const FaceHandle r = Face::scale_to_area(store, f, a / 4.0);
  EXPECT_EQ(store.stats()[0] - before[0], 7u);  // one per distinct vertex
  EXPECT_EQ(store.stats()[2] - before[2], 2u);
  const auto rings = Face::vertex_rings(store, r);
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0][1], rings[1][0]);
  EXPECT_NEAR(Face::area(store, r), a / 4.0, 1e-12);
}

TEST_F(FaceDerived, ScaleToAreaLeavesOutHolesThatAreNoWire) {
  const WireHandle outer = unit_square();
  const VertexHandle p = v(0.5, 0.5);
  const WireHandle point_hole = Wire::by_vertices(store, {p, v(0.6, 0.5)}, true);  // one edge
  ASSERT_EQ(Wire::vertices(store, point_hole).size(), 1u);
  const FaceHandle f = face(outer, {point_hole});
  const FaceHandle r = Face::scale_to_area(store, f, 4.0);
  EXPECT_TRUE(Face::internal_boundaries(store, r).empty());
  EXPECT_DOUBLE_EQ(Face::area(store, r), 4.0);
}

TEST_F(FaceDerived, ScaleToAreaRefusesBadTargetsFirst) {
  const FaceHandle f = unit_square_face();
  const auto before = store.stats();
  for (const double t : {-1.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_THROW((void)Face::scale_to_area(store, f, t), DomainError);
  }
  EXPECT_EQ(store.stats(), before);
}

// A direction so close to the plane that only points off the plane fly off to
// infinity: the outer wire (in the plane) could land, the hole cannot. Nothing
// is made.
TEST_F(FaceDerived, ProjectIsAllOrNothing) {
  const FaceHandle target = unit_square_face();
  const WireHandle outer = wire({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  const WireHandle hole = wire({{1, 1, 1}, {3, 1, 1}, {3, 3, 1}});
  const FaceHandle f = face(outer, {hole});
  const Point3 grazing{1.0, 0.0, 1e-310};
  ASSERT_TRUE(Wire::projection(store, outer, target, grazing).has_value());
  const auto before = store.stats();
  EXPECT_FALSE(Face::project(store, f, target, grazing).has_value());
  EXPECT_EQ(store.stats(), before);
  const std::optional<FaceHandle> r = Face::project(store, f, target, {});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(Face::internal_boundaries(store, *r).size(), 1u);
  for (const Point3& q : Wire::vertex_points(store, Face::internal_boundaries(store, *r)[0])) {
    EXPECT_EQ(q.z, 0.0);
  }
}

TEST_F(FaceDerived, VertexByParametersUsesWorldExtents) {
  const FaceHandle f = face({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
  const VertexHandle p = Face::vertex_by_parameters(store, f, 0.0, 0.5);
  EXPECT_TRUE(near(at(p), {1.0, 1.5, 0.0}));
  const VertexHandle c = Face::internal_vertex(store, f);
  EXPECT_TRUE(near(at(c), {1.0, 0.5, 0.0}));
}

}  // namespace
}  // namespace quorvelid::testing
