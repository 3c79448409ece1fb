// Rings whose fan triangles are slivers: a corner's angle so small that the
// rounded barycentric test divides by rounding noise. Such corners take the
// side test about the ring's normal, and the run tree answers it; every other
// ring keeps the barycentric test's triangles, pinned below by fingerprint.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "geometry/plain_ear_loop.h"
#include "geometry/polygon_triangulate.h"
#include "geometry/polygons.h"

namespace quorvelid::testing {
namespace {

using Triangles = std::vector<Polygon::Triangle>;
using Polygon::EmptinessTest;

// A frame for the normal n (unit), as a face's plane has one.
Polygon::Plane plane_for(Point3 n) {
  // Picks a helper axis far from parallel to n (x, unless |n.x| is 0.9 or more, then y), so the
  // cross product below is not near zero; u is that cross product made unit and v = n × u
  // completes the frame, unit because n and u are unit and at right angles. For n = (0, 0, 1): u =
  // (0, -1, 0), v = (1, 0, 0).
  const Point3 a = std::fabs(n.x) < 0.9 ? Point3{1, 0, 0} : Point3{0, 1, 0};
  const Point3 c = cross(a, n);
  const Point3 u = c * (1.0 / length(c));
  return {n, u, cross(n, u)};
}

// Hashes every label of triangles first to end - 1 in order with the 64-bit FNV-1a offset basis
// and prime, then folds in the run's length, so an empty run and runs that differ only in length
// still get distinct values.
std::uint64_t fingerprint(const Triangles& t, std::size_t first, std::size_t end) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t k = first; k < end; ++k) {
    for (const std::uint32_t x : t[k]) h = (h ^ x) * 1099511628211ull;
  }
  return h ^ (end - first);
}

// The triangles are pinned in eight runs of (nearly) equal length, each by its
// fingerprint: a changed triangulation names the run where it first differs
// and prints that run's opening triangles, not one opaque number.
constexpr std::size_t kRuns = 8;

// Integer division spreads the leftover triangles over the runs: 58 triangles (the 60-entry star)
// start runs at 0, 7, 14, 21, 29, 36, 43, 50 and end at 58, lengths 7 or 8.
std::size_t run_start(std::size_t count, std::size_t run) { return count * run / kRuns; }

// At most the run's first four triangles, each as " (a b c)"; an empty run gives an empty string.
std::string opening(const Triangles& t, std::size_t first, std::size_t end) {
  std::string s;
  for (std::size_t k = first; k < std::min(end, first + 4); ++k) {
    s += " (" + std::to_string(t[k][0]) + " " + std::to_string(t[k][1]) + " " +
         std::to_string(t[k][2]) + ")";
  }
  return s;
}

// ---- rings whose triangles are pinned by fingerprint ---------------------------

struct KnownRing {
  // Selects the generator in known_ring; n is the size asked for, not always the entry count.
  const char* name;
  std::size_t n;
  // One expected fingerprint per run, compared in order with run_start's split.
  std::array<std::uint64_t, kRuns> runs;
};

// The generator is seeded with n, so each size is its own ring. Counts can differ from n: comb 400
// gets 100 teeth, 4 · 100 + 4 = 404 entries, hence the test counts pts; a spiral of n / 128 turns
// takes n / 2 steps on each arm, 1500 entries for n = 1500.
std::vector<Point3> known_ring(const std::string& name, std::size_t n) {
  std::mt19937_64 rng(n);
  if (name == "star") return star_polygon(rng, n, 0.7);
  if (name == "convex star") return star_polygon(rng, n, 0.0);
  if (name == "snapped star") {
    std::vector<Point3> p = star_polygon(rng, n, 0.7);
    for (Point3& q : p) q = {std::round(q.x * 16) / 16, std::round(q.y * 16) / 16, 0.0};
    return p;
  }
  if (name == "comb") return random_comb(rng, n / 4);
  if (name == "spiral") return random_spiral(rng, static_cast<double>(n) / 128.0);
  return large_ring(name, n);
}

// The tilt in large_ring sends (x, y) to (x, 0.6y, 0.8y + 3), the plane spanned by (1, 0, 0) and
// (0, 0.6, 0.8), whose cross product is this normal; every other ring lies in z = 0.
Point3 known_normal(const std::string& name) {
  return name == "tilted circle" ? Point3{0.0, -0.8, 0.6} : Point3{0.0, 0.0, 1.0};
}

class KnownRings : public ::testing::TestWithParam<KnownRing> {};

TEST_P(KnownRings, KeepTheirTriangles) {
  const KnownRing& r = GetParam();
  const std::vector<Point3> pts = known_ring(r.name, r.n);
  const Triangles t =
      Polygon::clip_ears(distinct_labels(pts.size()), pts, plane_for(known_normal(r.name)));
  // Cutting a simple ring of m entries leaves m - 2 triangles; the assert also stops the run loop
  // from reading past the end.
  ASSERT_EQ(t.size(), pts.size() - 2);
  for (std::size_t run = 0; run < kRuns; ++run) {
    const std::size_t first = run_start(t.size(), run);
    const std::size_t end = run_start(t.size(), run + 1);
    // A failure names the run and prints its opening triangles, so the first changed stretch of
    // the triangulation can be found.
    EXPECT_EQ(fingerprint(t, first, end), r.runs[run])
        << r.name << " " << r.n << ": triangles " << first << " to " << end
        << " differ; they open with" << opening(t, first, end);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rings, KnownRings,
    ::testing::Values(
        KnownRing{"star",
                  60,
                  {0x1ea6a2be513d3edeull, 0x9a839ee7999737fbull, 0x50dac8712a0ab4c9ull,
                   0x9aa899ccfcba46f2ull, 0x2a467bd32477669full, 0x4f06f4b7abed7f98ull,
                   0xfa5825651286da2bull, 0xc46d93507556b1c9ull}},
        KnownRing{"star",
                  1000,
                  {0x5b45c352ed72d9a0ull, 0x23b1b2db15c1c93dull, 0x96f13e8a51a6659eull,
                   0x4b98b54b80ecd1a2ull, 0xe827e47094f32f92ull, 0xa4d4606029508fbdull,
                   0x3f26ee122bfe3be2ull, 0x93b639c580be6018ull}},
        KnownRing{"star",
                  20000,
                  {0xe77813fae3911f3eull, 0x3c9e3b70242b0becull, 0x22da91b358f3ab41ull,
                   0xd2cb8ec874593fc4ull, 0x55adcd5302268662ull, 0xf253ace4e25502f8ull,
                   0x0a7e356ce542fe1bull, 0xf81c0d11c126fe34ull}},
        KnownRing{"convex star",
                  5000,
                  {0x3ab1c32b5ac59cf3ull, 0x2551c10a9b1bf86eull, 0x5d87082de8c2cf9eull,
                   0xd98110de1003811aull, 0x842650e4a27fc933ull, 0x76376c989a95282aull,
                   0x2cf13b5ad68d31b6ull, 0x770f6abb399e6cd0ull}},
        KnownRing{"snapped star",
                  3000,
                  {0xf6c0f3ee13002dd5ull, 0xc804009a60771b78ull, 0x8009f5f86b0c9233ull,
                   0x0d8a0dbaf5912dbbull, 0x21333dd93902463bull, 0xbbf898bffa1b78f8ull,
                   0xeb1780ed197fca1aull, 0x9d2457a9576ec12bull}},
        KnownRing{"comb",
                  400,
                  {0xdaa627d81579471full, 0x60e1252ec15fffb1ull, 0x8a60a59ab977358full,
                   0x5f96a2ecb8f456f0ull, 0xa1e98757c2463277ull, 0xded8bde706089b19ull,
                   0xb14a786e983c1a43ull, 0x1a627e9a3360efb2ull}},
        KnownRing{"spiral",
                  1500,
                  {0x94f0e244f9888bf8ull, 0xbb73e70b044c2f99ull, 0x06146ab969bfa66dull,
                   0xe4430263c6fae98full, 0x8cc6e2c88bd604afull, 0x4497663ff064c1feull,
                   0xa89b8b9a561e38aaull, 0xb7cd378c85755129ull}},
        KnownRing{"circle",
                  50000,
                  {0xad054f40a0d4254eull, 0x7477e51019e389ddull, 0xaf309ac54c2e67c5ull,
                   0xdb729c6dc6bd07e5ull, 0xd382b999900b0f9aull, 0xf443f6263716e5c1ull,
                   0x56cea4033828b929ull, 0x228d40a59773b12full}},
        KnownRing{"tilted circle",
                  20000,
                  {0x1e9be36e5ee26dd8ull, 0x8313e512c7cbea2full, 0x5ace5f390d394dcfull,
                   0x1bfa4d7349f8efffull, 0xdb0331f498ab4f68ull, 0x074a2c148911387full,
                   0x64719c2abcf3632full, 0xfc226c16edab3d81ull}},
        KnownRing{"strip",
                  4000,
                  {0x713c1a8d0b6956a8ull, 0xe06819f83578363full, 0x096788164832927full,
                   0x483a63f79b4adb4full, 0x7b9737c2bc5ba4d8ull, 0x734464fc1025c73full,
                   0xfbde43316657e59full, 0x7f7616e299aa78cfull}},
        KnownRing{"even star",
                  20000,
                  {0x02cbafb91d80ab2eull, 0x3fd9cb18a5b91ea0ull, 0x6e4264868d96964eull,
                   0x9e83cdd3db696cf7ull, 0xf801e897ca6b7f07ull, 0xcb229d239bc59a8cull,
                   0x795f965ad58b7219ull, 0xd7d2e4d9fb6b0ee4ull}},
        KnownRing{"rayed star",
                  20000,
                  {0x6721bae3384ebd6dull, 0x8c6df5a7371cfd4dull, 0x63d076c2b457646dull,
                   0xa5595d0c987d1a50ull, 0x4048b52040f4681aull, 0x8eb5912a3ef825fdull,
                   0xca467dc977b53c05ull, 0x058539799d5e1f6dull}}));

// ---- sliver rings ---------------------------------------------------------------

struct SliverRing {
  // Selects the shape in sliver_ring; any name it does not list gets the flat strip.
  const char* name;
  std::size_t n;
  double turn;  // rotation in the plane, radians
  bool tilted;  // onto the plane with normal (0, -0.8, 0.6)
};

// Builds the flat shape in z = 0, then turns it in its plane and optionally tilts it, so the same
// shape is cut at several orientations.
std::vector<Point3> sliver_ring(const SliverRing& r) {
  const std::string name = r.name;
  std::vector<Point3> p;
  const double n = static_cast<double>(r.n);
  if (name == "flat ellipse") {
    for (std::size_t i = 0; i < r.n; ++i) {
      const double a = 6.283185307179586 * static_cast<double>(i) / n;
      // Semi-axes 0.5 and 0.5e-6: area 0.25e-6 π, the value the long test checks.
      p.push_back({0.5 * std::cos(a), 0.5e-6 * std::sin(a), 0.0});
    }
  } else if (name == "flat arc") {
    // Sag 1e-6, closed by the chord between its ends.
    for (std::size_t i = r.n; i-- > 0;) {
      // i runs down from n - 1, so x runs from exactly 1 to exactly 0 along the arc (peak 4e-6 ·
      // 0.25 = 1e-6 at x = 0.5); the ring then closes by the chord back to x = 1,
      // counter-clockwise.
      const double x = static_cast<double>(i) / (n - 1.0);
      p.push_back({x, 4e-6 * x * (1.0 - x), 0.0});
    }
  } else if (name == "flat star") {
    std::mt19937_64 rng(r.n);
    p = star_polygon(rng, r.n, 0.7);
    // A positive factor keeps the star simple and counter-clockwise while flattening it to
    // slivers.
    for (Point3& q : p) q.y *= 1e-7;
  } else if (name == "comb") {
    // Fans from its right end to the far base row have angles under 1e-6.
    std::mt19937_64 rng(r.n);
    // 6000 / 4 = 1500 teeth, 6004 entries.
    p = random_comb(rng, r.n / 4);
  } else if (name == "tooth comb" || name == "thin comb") {
    // Fans from the base's right end across the tooth feet: their angles
    // fall under 1e-6 a thousand teeth along a base 1 deep, at once on a
    // base 1e-3 deep.
    p = tooth_comb(r.n / 4, name == "tooth comb" ? 1.0 : 1e-3, [](std::size_t) { return 10.0; });
  } else if (name == "stepped comb") {
    // Heights 1 + (7j mod 10): 1, 8, 5, 2 for j = 0 to 3, so neighbouring tips differ.
    p = tooth_comb(r.n / 4, 1e-3,
                   [](std::size_t j) { return 1.0 + static_cast<double>(j * 7 % 10); });
  } else if (name == "double comb") {
    // With below, each of the n / 8 teeth adds four entries above and four below: 200 teeth, 1600
    // entries, heights cycling 2, 3, 4.
    p = tooth_comb(
        r.n / 8, 1e-3, [](std::size_t j) { return 2.0 + static_cast<double>(j % 3); }, true);
  } else if (name == "spiral") {
    std::mt19937_64 rng(r.n);
    p = random_spiral(rng, static_cast<double>(r.n) / 128.0);
  } else {
    // Two rows of n / 2 entries 1e-6 apart.
    p = large_ring("flat strip", r.n);
  }
  const double c = std::cos(r.turn);
  const double s = std::sin(r.turn);
  for (Point3& q : p) {
    // A rotation about z keeps orientation and area.
    q = {c * q.x - s * q.y, s * q.x + c * q.y, 0.0};
    // The tilt keeps lengths in y (0.6² + 0.8² = 1), so areas measured about sliver_normal match
    // the flat ring's.
    if (r.tilted) q = {q.x, q.y * 0.6, q.y * 0.8 + 3.0};
  }
  return p;
}

Point3 sliver_normal(const SliverRing& r) {
  return r.tilted ? Point3{0.0, -0.8, 0.6} : Point3{0.0, 0.0, 1.0};
}

// Twice the signed area of abc seen along n, positive when a, b, c turn counter-clockwise about
// unit n.
double twice_area(Point3 a, Point3 b, Point3 c, Point3 n) { return dot(n, cross(b - a, c - a)); }

class SliverRings : public ::testing::TestWithParam<SliverRing> {};

// Every emptiness route gives the plain loop's triangles, and they cut the
// ring completely: m - 2 triangles of ring entries, none turned over, adding
// up to the ring's area, none holding another entry by more than rounding.
TEST_P(SliverRings, AreCutCompletelyAndAlikeByEveryRoute) {
  const SliverRing& r = GetParam();
  const std::vector<Point3> pts = sliver_ring(r);
  const Point3 n = sliver_normal(r);
  const Polygon::Plane plane = plane_for(n);
  const std::vector<std::uint32_t> labels = distinct_labels(pts.size());
  const Triangles fast = Polygon::clip_ears(labels, pts, plane);
  // The plain loop, the scan, grid-first and the default route must give identical triangle lists,
  // not just equivalent cuts.
  EXPECT_EQ(fast, Polygon::detail::plain_clip_ears(labels, pts, n));
  EXPECT_EQ(fast, Polygon::clip_ears(labels, pts, plane, EmptinessTest::Scan));
  EXPECT_EQ(fast, Polygon::clip_ears(labels, pts, plane, EmptinessTest::GridFirst));
  ASSERT_EQ(fast.size(), pts.size() - 2);

  double extent = 0.0;
  // Largest distance from the first entry, the scale for the rounding bound below.
  for (const Point3& q : pts) extent = std::max(extent, length(q - pts[0]));
  // Rounding of one cross product of vectors up to the ring's extent long.
  const double noise = 1e-14 * extent * extent;
  double ring = 0.0;
  // A fan from pts[0] sums to twice the ring's area for any simple ring, convex or not, as the
  // shoelace sum does.
  for (std::size_t i = 1; i + 1 < pts.size(); ++i)
    ring += twice_area(pts[0], pts[i], pts[i + 1], n);
  double sum = 0.0;
  std::size_t turned = 0;
  std::size_t holding = 0;
  for (const Polygon::Triangle& t : fast) {
    ASSERT_TRUE(t[0] < pts.size() && t[1] < pts.size() && t[2] < pts.size());
    ASSERT_TRUE(t[0] != t[1] && t[1] != t[2] && t[2] != t[0]);
    const Point3 a = pts[t[0]], b = pts[t[1]], c = pts[t[2]];
    const double twice = twice_area(a, b, c, n);
    sum += twice;
    // Only triangles clockwise by more than rounding count as turned over.
    if (twice < -noise) ++turned;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (i == t[0] || i == t[1] || i == t[2]) continue;
      const Point3 x = pts[i];
      // An entry counts as held only when it lies inside all three sides by more than noise;
      // entries on a side or within rounding of it pass. This check is quadratic in the ring size.
      if (twice_area(a, b, x, n) > noise && twice_area(b, c, x, n) > noise &&
          twice_area(c, a, x, n) > noise) {
        ++holding;
      }
    }
  }
  EXPECT_EQ(turned, 0u);
  EXPECT_EQ(holding, 0u);
  // One noise allowance per triangle, since each adds its own rounding.
  EXPECT_NEAR(sum, ring, noise * static_cast<double>(pts.size()));
  // A positive area confirms the ring runs counter-clockwise about its normal.
  EXPECT_GT(ring, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Rings, SliverRings,
    ::testing::Values(
        SliverRing{"flat ellipse", 3000, 0.0, false}, SliverRing{"flat ellipse", 2000, 0.7, false},
        SliverRing{"flat ellipse", 2000, 0.0, true}, SliverRing{"flat arc", 3000, 0.0, false},
        SliverRing{"flat arc", 2000, 2.1, true}, SliverRing{"flat star", 1500, 0.0, false},
        SliverRing{"flat star", 1500, 0.4, false}, SliverRing{"flat star", 1000, 1.3, true},
        SliverRing{"flat strip", 2000, 0.7, false}, SliverRing{"comb", 6000, 0.0, false},
        SliverRing{"tooth comb", 4800, 0.0, false},
        SliverRing{"tooth comb", 4800, 0.5235987755982988, false},
        SliverRing{"thin comb", 1200, 0.0, false},
        SliverRing{"thin comb", 1200, 0.5235987755982988, false},
        SliverRing{"thin comb", 1200, 1.1, true}, SliverRing{"stepped comb", 1200, 0.0, false},
        SliverRing{"stepped comb", 1200, 2.6, false}, SliverRing{"double comb", 1600, 0.0, false},
        SliverRing{"double comb", 1600, 0.3, true}, SliverRing{"spiral", 1500, 0.9, false}));

// Too long for the plain loop: the count and the area stand in.
TEST(SliverRingsLong, LongFlatEllipseIsCutCompletely) {
  // 200000 entries: only the default route runs, with no plain-loop comparison or holding check.
  const std::vector<Point3> pts = sliver_ring({"flat ellipse", 200000, 0.0, false});
  const Point3 n{0.0, 0.0, 1.0};
  const Triangles t = Polygon::clip_ears(distinct_labels(pts.size()), pts, plane_for(n));
  ASSERT_EQ(t.size(), pts.size() - 2);
  double sum = 0.0;
  for (const Polygon::Triangle& tri : t)
    sum += twice_area(pts[tri[0]], pts[tri[1]], pts[tri[2]], n);
  // The inscribed ring falls short of the ellipse by about (2π / 200000)² / 6 ≈ 1.6e-10 of
  // 1.57e-6, about 2.6e-16, far inside the 1e-12 allowed.
  EXPECT_NEAR(sum, 2.0 * 0.25e-6 * 3.141592653589793, 1e-12);
}

}  // namespace
}  // namespace quorvelid::testing
