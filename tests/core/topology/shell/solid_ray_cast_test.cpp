#include "topology/shell/solid_ray_cast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/solids.h"
#include "topology/cell/cell_measure.h"

namespace quorvelid::testing {
namespace {

// Convex cells built so that +X rays meet edges and vertices exactly, each
// face also kept as a plane for the half-space test the casts are checked
// against.
class SolidRayCastTest : public SolidFixture {
 protected:
  struct Plane {
    Point3 n;
    Point3 q;
  };

  // The cell's faces, each one polygon wound either way; the planes are
  // oriented outward about the centre of the corners.
  void add_faces(const std::vector<std::vector<Point3>>& polygons) {
    Point3 centre{0, 0, 0};
    double count = 0;
    for (const std::vector<Point3>& poly : polygons) {
      for (const Point3& p : poly) {
        centre = centre + p;
        count += 1;
      }
    }
    centre = centre * (1.0 / count);
    for (const std::vector<Point3>& poly : polygons) {
      std::vector<VertexHandle> ring;
      for (const Point3& p : poly) ring.push_back(vertex_at(p));
      faces_.push_back(Face::by_vertices(store, ring));
      add_plane(poly, centre);
    }
  }

  // The box's faces; its +X face as `plus_x` gives it (the plain square
  // when empty).
  void add_box(Point3 lo, Point3 hi, const std::vector<std::vector<Point3>>& plus_x = {}) {
    const double x[2] = {lo.x, hi.x};
    const double y[2] = {lo.y, hi.y};
    const double z[2] = {lo.z, hi.z};
    std::vector<std::vector<Point3>> polys = {
        {{x[0], y[0], z[0]}, {x[0], y[0], z[1]}, {x[0], y[1], z[1]}, {x[0], y[1], z[0]}},
        {{x[0], y[0], z[0]}, {x[1], y[0], z[0]}, {x[1], y[0], z[1]}, {x[0], y[0], z[1]}},
        {{x[0], y[1], z[0]}, {x[0], y[1], z[1]}, {x[1], y[1], z[1]}, {x[1], y[1], z[0]}},
        {{x[0], y[0], z[0]}, {x[0], y[1], z[0]}, {x[1], y[1], z[0]}, {x[1], y[0], z[0]}},
        {{x[0], y[0], z[1]}, {x[1], y[0], z[1]}, {x[1], y[1], z[1]}, {x[0], y[1], z[1]}}};
    if (plus_x.empty()) {
      polys.push_back(
          {{x[1], y[0], z[0]}, {x[1], y[1], z[0]}, {x[1], y[1], z[1]}, {x[1], y[0], z[1]}});
    } else {
      polys.insert(polys.end(), plus_x.begin(), plus_x.end());
    }
    add_faces(polys);
  }

  // The prism over a convex polygon in z = z0, `h` high.
  void add_prism(const std::vector<Point3>& base, double h) {
    std::vector<std::vector<Point3>> polys;
    std::vector<Point3> top;
    for (const Point3& p : base) top.push_back({p.x, p.y, p.z + h});
    polys.push_back(base);
    polys.push_back(top);
    for (std::size_t i = 0; i < base.size(); ++i) {
      const std::size_t j = (i + 1) % base.size();
      polys.push_back({base[i], base[j], top[j], top[i]});
    }
    add_faces(polys);
  }

  // Outside a plane by more than `margin`, inside every one by more, or none
  // (within `margin` of the surface).
  std::optional<bool> reference(Point3 p, double margin) const {
    bool inside = true;
    for (const Plane& pl : planes_) {
      const double s = dot(pl.n, p - pl.q);
      if (s > margin) return false;
      if (!(s < -margin)) inside = false;
    }
    if (!inside) return std::nullopt;
    return true;
  }

  std::vector<FaceHandle> faces_;
  std::vector<Point3> corners_;

 private:
  VertexHandle vertex_at(Point3 p) {
    for (std::size_t i = 0; i < corners_.size(); ++i) {
      if (corners_[i].x == p.x && corners_[i].y == p.y && corners_[i].z == p.z) {
        return handles_[i];
      }
    }
    corners_.push_back(p);
    handles_.push_back(store.add_vertex(p.x, p.y, p.z));
    return handles_.back();
  }

  void add_plane(const std::vector<Point3>& poly, Point3 centre) {
    Point3 n{0, 0, 0};
    for (std::size_t i = 0; i < poly.size(); ++i) {
      n = n + cross(poly[i] - poly[0], poly[(i + 1) % poly.size()] - poly[0]);
    }
    if (dot(n, n) == 0.0) return;  // a fan's sliver lies in a plane already listed
    n = n * (1.0 / std::sqrt(dot(n, n)));
    if (dot(n, centre - poly[0]) > 0) n = n * -1.0;
    planes_.push_back({n, poly[0]});
  }

  std::vector<Plane> planes_;
  std::vector<VertexHandle> handles_;
};

enum class Shape { Box, SpikedBox, SliverFan, Prism, ThinSide, GlancingSide };

struct CastCase {
  Shape shape;
  double scale;
  std::uint32_t seed;
};

class SolidRayCastTable : public SolidRayCastTest, public ::testing::WithParamInterface<CastCase> {
 protected:
  void build(std::mt19937& gen, double s) {
    std::uniform_real_distribution<double> side(0.3 * s, 1.5 * s);
    const Point3 lo{-0.2 * s, 0.1 * s, -0.3 * s};
    const Point3 hi{lo.x + side(gen), lo.y + side(gen), lo.z + side(gen)};
    const auto yz = [&](double a, double b) {
      return Point3{hi.x, lo.y + a * (hi.y - lo.y), lo.z + b * (hi.z - lo.z)};
    };
    switch (GetParam().shape) {
      case Shape::Box:
        add_box(lo, hi);
        break;
      case Shape::SpikedBox: {
        // The +X face walks out to a spike's tip and back before its sides:
        // its walk visits the corner and the spike's middle twice.
        const Point3 c0 = yz(0, 0), m = yz(0.35, 0.3), tip = yz(0.8, 0.45);
        add_box(lo, hi, {{c0, m, tip, m, c0, yz(1, 0), yz(1, 1), yz(0, 1)}});
        break;
      }
      case Shape::SliverFan: {
        // The +X face as 300 slivers fanned from one corner.
        std::vector<std::vector<Point3>> fan;
        constexpr int kHalf = 150;
        for (int k = 0; k < 2 * kHalf; ++k) {
          const auto rim = [&](int i) {
            return i <= kHalf ? yz(1, 1.0 * i / kHalf) : yz(1.0 - 1.0 * (i - kHalf) / kHalf, 1);
          };
          fan.push_back({yz(0, 0), rim(k), rim(k + 1)});
        }
        add_box(lo, hi, fan);
        break;
      }
      case Shape::Prism:
      case Shape::ThinSide:
      case Shape::GlancingSide: {
        // A convex base: corners on an ellipse at increasing angles.
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const int n = 5 + static_cast<int>(unit(gen) * 5);
        std::vector<Point3> base;
        for (int i = 0; i < n; ++i) {
          const double a = 2 * M_PI * (i + 0.1 + 0.8 * unit(gen)) / n;
          base.push_back({s * 0.9 * std::cos(a), s * 0.6 * std::sin(a), -0.4 * s});
        }
        if (GetParam().shape == Shape::ThinSide) {
          // Two corners 1e-6 of the size apart along the ellipse.
          const double a = std::atan2(base[0].y / 0.6, base[0].x / 0.9) + 1e-6;
          base.insert(base.begin() + 1, {s * 0.9 * std::cos(a), s * 0.6 * std::sin(a), -0.4 * s});
        } else if (GetParam().shape == Shape::GlancingSide) {
          // A lowest side that rises 1e-7 of the size along +X.
          base = {{-0.7 * s, -0.5 * s, -0.4 * s},
                  {0.8 * s, -0.5 * s + 1.5e-7 * s, -0.4 * s},
                  {0.6 * s, 0.4 * s, -0.4 * s},
                  {-0.5 * s, 0.6 * s, -0.4 * s}};
        }
        add_prism(base, 0.9 * s);
        break;
      }
    }
  }
};

// Every answer equals the half-space test, at points whose +X ray passes
// exactly through corners and along edges (y and z taken from the corners),
// leaving out points within a hair of the surface.
TEST_P(SolidRayCastTable, AgreesWithTheHalfSpaces) {
  const CastCase c = GetParam();
  std::mt19937 gen(c.seed);
  build(gen, c.scale);
  const SolidRayCast cast(store, faces_);
  const Point3 lo = cast.lower();
  const Point3 hi = cast.upper();
  std::uniform_real_distribution<double> unit(-0.2, 1.2);
  std::uniform_int_distribution<std::size_t> corner(0, corners_.size() - 1);
  std::uniform_int_distribution<int> pick(0, 3);
  int checked = 0;
  for (int i = 0; i < 400; ++i) {
    Point3 p{lo.x + unit(gen) * (hi.x - lo.x), lo.y + unit(gen) * (hi.y - lo.y),
             lo.z + unit(gen) * (hi.z - lo.z)};
    const int how = pick(gen);
    const Point3 k = corners_[corner(gen)];
    if (how == 1 || how == 3) p.y = k.y;
    if (how == 2 || how == 3) p.z = k.z;
    const std::optional<bool> want = reference(p, 1e-9 * c.scale);
    if (!want) continue;
    ++checked;
    ASSERT_EQ(cast.inside(p), *want)
        << "point " << i << " (" << p.x << ", " << p.y << ", " << p.z << ")";
  }
  EXPECT_GT(checked, 150);
}

std::vector<CastCase> cast_cases() {
  std::vector<CastCase> out;
  for (Shape shape : {Shape::Box, Shape::SpikedBox, Shape::SliverFan, Shape::Prism, Shape::ThinSide,
                      Shape::GlancingSide}) {
    for (double scale : {1e-8, 1e-5, 1.0, 1e3}) {
      for (std::uint32_t seed = 1; seed <= 3; ++seed) out.push_back({shape, scale, seed});
    }
  }
  return out;
}

std::string case_name(const ::testing::TestParamInfo<CastCase>& param) {
  static const char* const kShapes[] = {"Box",   "SpikedBox", "SliverFan",
                                        "Prism", "ThinSide",  "Glancing"};
  return std::string(kShapes[static_cast<int>(param.param.shape)]) + "_" +
         std::to_string(param.index);
}

INSTANTIATE_TEST_SUITE_P(Cells, SolidRayCastTable, ::testing::ValuesIn(cast_cases()), case_name);

// The spiked face's walk bounds the square: keeping each vertex once folds
// the ring along the spike, and the fold cut a third of the face away, so
// points whose +X ray meets that third read as outside.
TEST_F(SolidRayCastTest, SpikedFaceCountsItsWholeSquare) {
  const auto at = [](double y, double z) { return Point3{1, y, z}; };
  add_box({0, 0, 0}, {1, 1, 1},
          {{at(0, 0), at(0.35, 0.3), at(0.8, 0.45), at(0.35, 0.3), at(0, 0), at(1, 0), at(1, 1),
            at(0, 1)}});
  const CellHandle cell = Cell::by_faces(store, faces_);
  for (const Point3 p : {Point3{0.5, 0.6, 0.2}, Point3{0.5, 0.9, 0.1}, Point3{0.5, 0.5, 0.5}}) {
    EXPECT_TRUE(Cell::contains_point(store, cell, p)) << p.y << ", " << p.z;
  }
  EXPECT_FALSE(Cell::contains_point(store, cell, {1.5, 0.6, 0.2}));
}

// A square prism (a diamond |x| + |y| < 1, z from 0 to 1, moved `offset`
// along x) whose side face from (0, -1) to (1, 0) is bent: its lower corner
// at (1, 0) slides `bend` along the next side, which stays flat. The bent
// face's plane leans from its vertices, so a +X ray from inside that passes
// that close to the edge at (1, 0) meets neither side on its plane.
struct BentCase {
  double bend;
  double offset;
};

class SolidRayCastBent : public SolidRayCastTest, public ::testing::WithParamInterface<BentCase> {};

TEST_P(SolidRayCastBent, PointsNearTheBentEdgeAreInside) {
  const double b = GetParam().bend;
  const double x0 = GetParam().offset;
  const double r = b / std::sqrt(2.0);
  const Point3 bottom[4] = {{x0, -1, 0}, {x0 + 1 - r, r, 0}, {x0, 1, 0}, {x0 - 1, 0, 0}};
  const Point3 top[4] = {{x0, -1, 1}, {x0 + 1, 0, 1}, {x0, 1, 1}, {x0 - 1, 0, 1}};
  std::vector<std::vector<Point3>> polys = {{bottom[3], bottom[2], bottom[1], bottom[0]},
                                            {top[0], top[1], top[2], top[3]}};
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    polys.push_back({bottom[i], bottom[j], top[j], top[i]});
  }
  add_faces(polys);
  const SolidRayCast cast(store, faces_);
  for (int k = -8; k <= 8; ++k) {
    for (double z : {0.05, 0.3, 0.6, 0.95}) {
      const Point3 p{x0 + 0.5, k * b / 8, z};
      EXPECT_TRUE(cast.inside(p)) << "y " << p.y << ", z " << z;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bends, SolidRayCastBent,
                         ::testing::Values(BentCase{1e-4, 0.0}, BentCase{1e-6, 0.0},
                                           BentCase{1e-4, 1e6}, BentCase{1e-5, 1e6}));

}  // namespace
}  // namespace quorvelid::testing
