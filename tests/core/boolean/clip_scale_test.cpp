// Clipping big polygons through long convex chains: the linked walk against
// the plain walk of every plane, and a slab through a 16,384-segment cylinder.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "boolean/boolean.h"
#include "boolean/bsp_tree.h"
#include "boolean/clip.h"
#include "boolean/operand.h"
#include "boolean/operand_support.h"
#include "support/solids.h"
#include "topology/cell/cell_measure.h"
#include "topology/cell/cell_round_shapes.h"
#include "topology/shell/shell.h"

namespace quorvelid::testing {
namespace {

using Boolean::BooleanOperation;

// The ring and its plane.
Boolean::Polygon polygon_of(std::vector<Point3> ring) {
  const std::optional<Boolean::Plane> plane = Boolean::ring_plane(ring);
  EXPECT_TRUE(plane.has_value());
  return Boolean::Polygon{std::move(ring), plane.value_or(Boolean::Plane{})};
}

// A star of `tips` points at radius `outer` between valleys at `inner`, about
// (0, 0, z), counter-clockwise seen from +z (inner == outer: a regular polygon).
Boolean::Polygon star(int tips, double outer, double inner, double z) {
  std::vector<Point3> ring;
  for (int k = 0; k < 2 * tips; ++k) {
    const double a = M_PI * k / tips;
    const double r = k % 2 == 0 ? outer : inner;
    ring.push_back({r * std::cos(a), r * std::sin(a), z + 0.05 * r * std::cos(a)});
  }
  return polygon_of(std::move(ring));
}

// A regular polygon of `corners` points at radius 1.6 in the plane z = 2 + 2e-8 x, facing +z
// (or -z): across the cylinder's top by more than the plane tolerance, and within the
// near-plane tolerance of it, so classify_piece takes it as lying on the top.
Boolean::Polygon tilted_disc(int corners, bool up) {
  std::vector<Point3> ring;
  for (int k = 0; k < corners; ++k) {
    const double a = 2.0 * M_PI * (up ? k : -k) / corners;
    const double x = 1.6 * std::cos(a);
    ring.push_back({x, 1.6 * std::sin(a), 2.0 + 2e-8 * x});
  }
  return polygon_of(std::move(ring));
}

// Probes over the unit-radius solids below, most of them crossing every side:
// their rings grow by a point a plane.
std::vector<Boolean::Polygon> probes() {
  return {
      polygon_of({{-2, -2, 0.7}, {2, -2, 0.7}, {2, 2, 0.7}, {-2, 2, 0.7}}),
      polygon_of({{-2, -2, 0.2}, {2, -2, 0.6}, {2, 2, 1.4}, {-2, 2, 1.0}}),  // tilted
      polygon_of({{-2, 0.1, -1}, {2, 0.1, -1}, {2, 0.1, 3}, {-2, 0.1, 3}}),  // through the axis
      star(150, 1.6, 1.6, 1.1),  // a long ring from the start
      star(60, 1.8, 0.6, 0.9),   // not convex: a plane cuts several tips at once
      // On the cylinder's top, facing out and in (the coplanar table).
      polygon_of({{-2, -2, 2}, {2, -2, 2}, {2, 2, 2}, {-2, 2, 2}}),
      polygon_of({{-2, 2, 2}, {2, 2, 2}, {2, -2, 2}, {-2, -2, 2}}),
      // Nearly on it: long rings the linked walk reads.
      tilted_disc(150, true),
      tilted_disc(150, false),
  };
}

// Clipped pieces as one coordinate list, ring sizes between rings.
std::vector<double> coordinates(const std::vector<std::vector<Point3>>& pieces) {
  std::vector<double> out;
  for (const auto& ring : pieces) {
    out.push_back(static_cast<double>(ring.size()));
    for (const Point3& p : ring) out.insert(out.end(), {p.x, p.y, p.z});
  }
  return out;
}

struct ChainCase {
  const char* name;
  bool cone;      // a 400-sided cone, else a 512-sided cylinder (radius 1, height 2)
  bool shuffled;  // the chain takes the faces in a scattered order
  bool boxed;     // the tree is restricted to a box
};

class LinkedWalk : public SolidFixture, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(LinkedWalk, ClipsLikeEveryPlaneWalkedInTurn) {
  // The chain route (pruned, linked once rings grow long) against
  // clip_polygon's walk of every node: the same inside pieces; outside, the
  // same pieces, or the polygon whole when it has no inside piece.
  const ChainCase& c = GetParam();
  Boolean::Operand op = operand_of(store, c.cone ? Cell::cone(store, {0, 0, 0}, 400, 1.0, 2.0)
                                                 : Cell::cylinder(store, {0, 0, 0}, 1.0, 2.0, 512));
  ASSERT_TRUE(op.convex);
  if (c.shuffled) {
    std::vector<Boolean::Polygon> scattered;
    const std::size_t n = op.polygons.size();
    for (std::size_t k = 0; k < n; ++k) scattered.push_back(op.polygons[(k * 97) % n]);
    op.polygons = std::move(scattered);
  }
  const std::optional<Boolean::Box> box =
      c.boxed ? std::optional<Boolean::Box>(Boolean::Box{-1.5, -1.5, 0.3, 1.5, 1.5, 1.7})
              : std::nullopt;
  const std::optional<Boolean::BspTree> tree = Boolean::build_tree(op.polygons, box, true);
  ASSERT_TRUE(tree);
  const std::optional<Boolean::ChainIndex> index = Boolean::chain_index(*tree);
  ASSERT_TRUE(index);
  std::size_t long_rings = 0;
  for (const Boolean::Polygon& p : probes()) {
    for (const bool inside : {true, false}) {
      std::vector<std::vector<Point3>> full;
      std::vector<std::vector<Point3>> chained;
      std::vector<std::uint32_t> scratch;
      Boolean::clip_polygon(p, *tree, {true, false}, inside, full);
      Boolean::clip_chain_polygon(p, *index, {true, false}, inside, chained, scratch);
      if (inside) {
        EXPECT_EQ(coordinates(full), coordinates(chained));
        for (const auto& ring : chained) long_rings += ring.size() > 200 ? 1 : 0;
      } else if (coordinates(full) != coordinates(chained)) {
        std::vector<std::vector<Point3>> in;
        Boolean::clip_polygon(p, *tree, {true, false}, true, in);
        EXPECT_TRUE(in.empty());
        EXPECT_EQ(coordinates({p.points}), coordinates(chained));
      }
    }
  }
  EXPECT_GT(long_rings, 0u);
}

INSTANTIATE_TEST_SUITE_P(Boolean, LinkedWalk,
                         ::testing::Values(ChainCase{"Cylinder", false, false, false},
                                           ChainCase{"ScatteredCylinder", false, true, false},
                                           ChainCase{"CylinderInABox", false, false, true},
                                           ChainCase{"Cone", true, false, false}),
                         [](const ::testing::TestParamInfo<ChainCase>& p) {
                           return std::string(p.param.name);
                         });

// Tall thin polygons against tall and flat cylinders: the side faces of an
// offset cylinder of the same height, slivers of random direction grazing the
// sides, and slivers standing just off a side plane (within the cull's margin
// of it, and just past it). A side face's box is thin across the planes it
// stands near and long along them: the cull by the box's reach along each
// normal keeps the planes the walk needs and no others.
struct TallCase {
  const char* name;
  double height;
};

class TallThinPolygons : public SolidFixture, public ::testing::WithParamInterface<TallCase> {};

TEST_P(TallThinPolygons, ClipLikeEveryPlaneWalkedInTurn) {
  const double h = GetParam().height;
  constexpr int kSides = 256;
  const Boolean::Operand op = operand_of(store, Cell::cylinder(store, {0, 0, 0}, 1.0, h, kSides));
  ASSERT_TRUE(op.convex);
  std::vector<Boolean::Polygon> probe =
      operand_of(store, Cell::cylinder(store, {0.3, 0, 0.3 * h}, 1.0, h, kSides)).polygons;
  std::mt19937 rng(37);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double step = 2.0 * M_PI / kSides;
  for (int k = 0; k < 200; ++k) {
    // A sliver from near the axis's foot to near its head, leaning by a random
    // angle, a random width across.
    const double a = 2.0 * M_PI * unit(rng);
    const double r = 0.9 + 0.2 * unit(rng);
    const double w = 1e-4 + 0.05 * unit(rng);
    const double lean = 0.3 * (unit(rng) - 0.5);
    const Point3 foot{r * std::cos(a), r * std::sin(a), -0.1 * h};
    const Point3 head{(r + lean) * std::cos(a + lean), (r + lean) * std::sin(a + lean), 1.1 * h};
    const Point3 across{-std::sin(a) * w, std::cos(a) * w, 0.0};
    probe.push_back(polygon_of({foot, foot + across, head + across, head}));
  }
  for (int k = 0; k < kSides; k += 17) {
    // Standing off side k's plane by a few plane tolerances, outward and in.
    const double mid = step * (k + 0.5);
    const Point3 n{std::cos(mid), std::sin(mid), 0.0};
    const Point3 t{-std::sin(mid), std::cos(mid), 0.0};
    const double apothem = std::cos(step / 2);
    for (const double off : {-5e-8, -2e-8, 2e-8, 5e-8}) {
      const Point3 c = n * (apothem + off);
      probe.push_back(polygon_of({c - t * 0.001, c + t * 0.001, c + t * 0.001 + Point3{0, 0, h},
                                  c - t * 0.001 + Point3{0, 0, h}}));
    }
  }
  for (const bool boxed : {false, true}) {
    const std::optional<Boolean::Box> box =
        boxed ? std::optional<Boolean::Box>(Boolean::Box{-1.5, -1.5, 0.2 * h, 1.5, 1.5, 0.8 * h})
              : std::nullopt;
    const std::optional<Boolean::BspTree> tree = Boolean::build_tree(op.polygons, box, true);
    ASSERT_TRUE(tree);
    const std::optional<Boolean::ChainIndex> index = Boolean::chain_index(*tree);
    ASSERT_TRUE(index);
    std::size_t split = 0;
    for (const Boolean::Polygon& p : probe) {
      for (const bool inside : {true, false}) {
        std::vector<std::vector<Point3>> full;
        std::vector<std::vector<Point3>> chained;
        std::vector<std::uint32_t> scratch;
        Boolean::clip_polygon(p, *tree, {true, false}, inside, full);
        Boolean::clip_chain_polygon(p, *index, {true, false}, inside, chained, scratch);
        if (inside) {
          ASSERT_EQ(coordinates(full), coordinates(chained));
          split += chained.size() == 1 && chained[0].size() != p.points.size() ? 1 : 0;
        } else if (coordinates(full) != coordinates(chained)) {
          std::vector<std::vector<Point3>> in;
          Boolean::clip_polygon(p, *tree, {true, false}, true, in);
          EXPECT_TRUE(in.empty());
          EXPECT_EQ(coordinates({p.points}), coordinates(chained));
        }
      }
    }
    EXPECT_GT(split, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Boolean, TallThinPolygons,
                         ::testing::Values(TallCase{"Tall", 40.0}, TallCase{"Flat", 0.01}),
                         [](const ::testing::TestParamInfo<TallCase>& p) {
                           return std::string(p.param.name);
                         });

// The walk without rejoining: every piece a leaf keeps, as it comes.
void plain_walk(const Boolean::Polygon& polygon, const Boolean::BspTree& tree, bool keep_inside,
                std::vector<std::vector<Point3>>& kept) {
  std::vector<std::pair<std::vector<Point3>, std::int32_t>> stack{{polygon.points, tree.start()}};
  while (!stack.empty()) {
    auto [ring, at] = std::move(stack.back());
    stack.pop_back();
    if (at < 0) {
      if ((at == Boolean::kInsideLeaf) == keep_inside) kept.push_back(std::move(ring));
      continue;
    }
    const Boolean::BspNode& node = tree.nodes[static_cast<std::size_t>(at)];
    std::vector<Point3> front;
    std::vector<Point3> back;
    switch (Boolean::classify(node.plane, ring)) {
      case Boolean::Side::Front:
        stack.push_back({std::move(ring), node.front});
        break;
      case Boolean::Side::Back:
        stack.push_back({std::move(ring), node.back});
        break;
      case Boolean::Side::Coplanar:
        stack.push_back({std::move(ring), node.front});  // the rule {true, true}
        break;
      case Boolean::Side::Spanning:
        Boolean::split_ring(node.plane, ring, front, back);
        if (!back.empty()) stack.push_back({std::move(back), node.back});
        if (!front.empty()) stack.push_back({std::move(front), node.front});
        break;
    }
  }
}

double area(const std::vector<Point3>& ring) {
  Point3 twice{0, 0, 0};
  for (std::size_t i = 0; i < ring.size(); ++i) {
    twice = twice + cross(ring[i], ring[(i + 1) % ring.size()]);
  }
  return 0.5 * length(twice);
}

TEST_F(SolidFixture, GeneralWalkRejoinsPiecesAllKeptBelowASplit) {
  // Random quads through a torus's tree (not a chain) against the plain walk:
  // the same area kept, in no more rings; a polygon the plain walk keeps
  // every part of comes back whole.
  const Boolean::Operand op =
      operand_of(store, Cell::torus(store, {0, 0, 0}, 1.2, 0.5, 24, 12, {}));
  const std::optional<Boolean::BspTree> tree = Boolean::build_tree(op.polygons, std::nullopt);
  ASSERT_TRUE(tree);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  std::size_t rejoined = 0;
  std::size_t whole = 0;
  for (int k = 0; k < 400; ++k) {
    const Point3 c{u(rng), u(rng), 0.4 * u(rng)};
    const Point3 e1 = Point3{u(rng), u(rng), u(rng)} * 0.3;
    const Point3 e2 = Point3{u(rng), u(rng), u(rng)} * 0.3;
    const Boolean::Polygon p = polygon_of({c - e1 - e2, c + e1 - e2, c + e1 + e2, c - e1 + e2});
    for (const bool inside : {true, false}) {
      std::vector<std::vector<Point3>> plain;
      std::vector<std::vector<Point3>> joined;
      plain_walk(p, *tree, inside, plain);
      Boolean::clip_polygon(p, *tree, {true, true}, inside, joined);
      double a = 0.0;
      double b = 0.0;
      for (const auto& r : plain) a += area(r);
      for (const auto& r : joined) b += area(r);
      ASSERT_NEAR(a, b, 1e-12 * (1.0 + a));
      ASSERT_LE(joined.size(), plain.size());
      if (std::fabs(a - area(p.points)) < 1e-12 && plain.size() > 1) {
        ASSERT_EQ(joined.size(), 1u);
        EXPECT_EQ(coordinates(joined), coordinates({p.points}));
        ++whole;
      } else if (joined.size() < plain.size()) {
        ++rejoined;
      }
    }
  }
  EXPECT_GT(whole, 0u);
  EXPECT_GT(rejoined, 0u);
}

class FlatPieces : public SolidFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(FlatPieces, ListEveryPolygonsPiecesInOrderLeavingWholePolygonsUncopied) {
  // clip_pieces against the per-polygon walks, through a chain tree (a
  // cylinder) and a general one (a torus), restricted to a box and not: the
  // same pieces, polygon by polygon; a polygon kept whole is an empty ring
  // naming it.
  const bool convex = GetParam();
  const Boolean::Operand op =
      operand_of(store, convex ? Cell::cylinder(store, {0, 0, 0}, 1.0, 2.0, 64)
                               : Cell::torus(store, {0, 0, 1}, 1.2, 0.5, 16, 8, {}));
  const std::vector<Boolean::Polygon> probe =
      operand_of(store, Cell::sphere(store, {0.6, 0.3, 1.2}, 0.6, 16, 12)).polygons;
  for (const std::optional<Boolean::Box>& region :
       {std::optional<Boolean::Box>(Boolean::Box{-0.1, -0.4, 0.5, 1.0, 1.0, 1.9}),
        std::optional<Boolean::Box>()}) {
    const std::optional<Boolean::BspTree> tree = Boolean::build_tree(op.polygons, region, convex);
    ASSERT_TRUE(tree);
    const std::optional<Boolean::ChainIndex> index = Boolean::chain_index(*tree);
    ASSERT_EQ(index.has_value(), convex);
    for (const bool inside : {true, false}) {
      std::vector<std::vector<Point3>> expected;
      std::vector<std::uint32_t> owner;
      std::vector<std::uint32_t> scratch;
      for (std::size_t i = 0; i < probe.size(); ++i) {
        if (region && !Boolean::boxes_meet(Boolean::ring_box(probe[i].points), *region)) {
          if (!inside) expected.push_back(probe[i].points);
        } else if (convex) {
          Boolean::clip_chain_polygon(probe[i], *index, {true, false}, inside, expected, scratch);
        } else {
          Boolean::clip_polygon(probe[i], *tree, {true, false}, inside, expected);
        }
        owner.resize(expected.size(), static_cast<std::uint32_t>(i));
      }
      Boolean::Pieces pieces = Boolean::clip_pieces(probe, *tree, {true, false}, inside, region);
      ASSERT_EQ(pieces.polygon, owner);
      std::size_t whole = 0;
      for (std::size_t k = 0; k < pieces.rings.size(); ++k) {
        if (!pieces.rings[k].empty()) continue;
        pieces.rings[k] = probe[pieces.polygon[k]].points;
        ++whole;
      }
      EXPECT_EQ(coordinates(pieces.rings), coordinates(expected));
      // The general walk copies every piece; only polygons off the box stay whole.
      if (convex || (region && !inside)) {
        EXPECT_GT(whole, 0u);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boolean, FlatPieces, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "Chain" : "General");
                         });

class SlabThroughCylinder : public SolidFixture,
                            public ::testing::WithParamInterface<BooleanOperation> {};

TEST_P(SlabThroughCylinder, OfFineSidesIsClosedWithItsVolume) {
  // The slab's faces cross all 16,384 sides: walked plane by plane with a
  // copy of the ring each time, this takes seconds. In the union the slab's
  // faces keep a square less the polygon, cut along chords far finer than
  // the weld's tolerance.
  constexpr int kSegments = 16384;
  const CellHandle cyl = Cell::cylinder(store, {0, 0, 0}, 1.0, 2.0, kSegments);
  const CellHandle slab = Cell::box_cell(store, {-2, -2, 0.5}, 4, 4, 1);
  const Boolean::BooleanResult r = Boolean::perform_operation(store, cyl, slab, GetParam());
  ASSERT_TRUE(r.success) << r.message;
  const CellHandle c = r.topology->as<TopologyKind::Cell>();
  for (const ShellHandle& s : Cell::shells(store, c)) EXPECT_TRUE(Shell::is_closed(store, s));
  // One unit of height of the regular polygon remains, below and above; the
  // union adds the slab less that unit.
  const double section = 0.5 * kSegments * std::sin(2.0 * M_PI / kSegments);
  const double expected = GetParam() == BooleanOperation::Union ? 16.0 + section : section;
  EXPECT_NEAR(Cell::volume(store, c), expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Boolean, SlabThroughCylinder,
                         ::testing::Values(BooleanOperation::Difference, BooleanOperation::Union),
                         [](const ::testing::TestParamInfo<BooleanOperation>& p) {
                           return std::string(p.param == BooleanOperation::Union ? "Union"
                                                                                 : "Difference");
                         });

}  // namespace
}  // namespace quorvelid::testing
