#include "geometry/unfold.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/hash.h"

namespace quorvelid::Polygon {

namespace {

// A triangle is wound against the face when its corner turns right by a sine
// above this: the straight runs of a welded face scatter about zero by
// rounding (the ear loop's finish takes tips bent in by up to 1e-9), a fold
// is far beyond it.
constexpr double kFoldSine = 1e-9;
// Flip passes over the folded triangles; each flip removes a fold or lifts
// the worse of two turns, and a fold rarely needs more than one.
constexpr int kFlipPasses = 8;

// The turn at the middle corner of the triangle over the product of its two
// sides there: the sine of its winding about n.
double winding(const Triangle& t, const std::vector<Point3>& at, Point3 n) {
  const Point3 e = at[t[1]] - at[t[0]];
  const Point3 f = at[t[2]] - at[t[1]];
  const double scale = length(e) * length(f);
  return scale > 0.0 ? dot(n, cross(e, f)) / scale : 0.0;
}

}  // namespace

void unfold(std::vector<Triangle>& tris, const std::vector<Point3>& at, Point3 n,
            std::size_t ears) {
  // Most triangles turn left: their sides are measured only when one does not.
  const auto folded = [&](const Triangle& t) {
    const Point3 e = at[t[1]] - at[t[0]];
    const Point3 f = at[t[2]] - at[t[1]];
    const double turn = dot(n, cross(e, f));
    return turn < 0.0 && turn < -kFoldSine * length(e) * length(f);
  };
  const std::size_t skip = std::min(ears, tris.size());
  if (std::none_of(tris.begin() + static_cast<std::ptrdiff_t>(skip), tris.end(), folded)) return;
  tsl::robin_map<std::uint64_t, std::uint32_t, Mix64Hash> side;
  side.reserve(3 * tris.size());
  const auto enter = [&](std::uint32_t k, bool add) {
    for (std::size_t e = 0; e < 3; ++e) {
      const std::uint64_t key = step_key(tris[k][e], tris[k][(e + 1) % 3]);
      if (add) {
        side[key] = k;
      } else {
        side.erase(key);
      }
    }
  };
  for (std::uint32_t k = 0; k < tris.size(); ++k) enter(k, true);
  for (int pass = 0; pass < kFlipPasses; ++pass) {
    bool flipped = false;
    for (std::uint32_t k = 0; k < tris.size(); ++k) {
      for (std::size_t e = 0; e < 3 && folded(tris[k]); ++e) {
        const std::uint32_t a = tris[k][e];
        const std::uint32_t b = tris[k][(e + 1) % 3];
        const std::uint32_t c = tris[k][(e + 2) % 3];
        const auto across = side.find(step_key(b, a));
        if (across == side.end()) continue;
        const std::uint32_t j = across->second;
        std::uint32_t d = tris[j][0];
        for (std::uint32_t v : tris[j]) {
          if (v != a && v != b) d = v;
        }
        if (d == c || side.count(step_key(c, d)) != 0 || side.count(step_key(d, c)) != 0) continue;
        const Triangle x{c, a, d};
        const Triangle y{d, b, c};
        const double before = std::fmin(winding(tris[k], at, n), winding(tris[j], at, n));
        if (!(std::fmin(winding(x, at, n), winding(y, at, n)) > before)) continue;
        enter(k, false);
        enter(j, false);
        tris[k] = x;
        tris[j] = y;
        enter(k, true);
        enter(j, true);
        flipped = true;
      }
    }
    if (!flipped) break;
  }
}

}  // namespace quorvelid::Polygon
