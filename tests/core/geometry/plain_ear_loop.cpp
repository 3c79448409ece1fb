#include "geometry/plain_ear_loop.h"

#include <cstddef>
#include <utility>

#include "geometry/ring_rules.h"
#include "geometry/stalled_ring.h"
#include "geometry/triangulate_index.h"

namespace quorvelid::Polygon::detail {

namespace {

// Whether some other entry of the ring (l, p) lies in the tip k's triangle by
// the test the ear loop gives that corner: the side test for a sliver when
// the ring takes it (slivers), the barycentric test otherwise (which, on a
// bridged ring, also counts an entry exactly on the cut side).
bool ear_holds_entry(const std::vector<std::uint32_t>& l, const std::vector<Point3>& p,
                     std::size_t prev, std::size_t k, std::size_t next, Point3 n, bool slivers,
                     bool bridged) {
  const double sine2 = squared_sine(make_corner(0, 0, 0, p[prev], p[k], p[next]));
  if ((slivers || bridged) && sine2 < kStraightSine2) return true;
  if (!slivers || !(sine2 < kSliverSine2)) return holds_other_entry(l, p, prev, k, next, bridged);
  const SideCorner c =
      make_side_corner(static_cast<std::uint32_t>(prev), static_cast<std::uint32_t>(k),
                       static_cast<std::uint32_t>(next), p[prev], p[k], p[next], n);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i == prev || i == k || i == next) continue;
    if (l[i] == l[prev] || l[i] == l[k] || l[i] == l[next]) continue;
    if (sides_hold(c, p[i])) return true;
  }
  return false;
}

}  // namespace

std::vector<Triangle> plain_clip_ears(std::vector<std::uint32_t> l, std::vector<Point3> p, Point3 n,
                                      bool cut_from_bridged) {
  std::vector<Triangle> out;
  if (l.size() < 3) return out;
  if (l.size() == 3) return {{l[0], l[1], l[2]}};
  const bool area = bounds_area(p, n);
  const bool slivers = l.size() >= kIndexMinimum;
  const bool bridged = cut_from_bridged || lists_a_vertex_twice(l);
  for (;;) {
    bool clipped = false;
    const std::size_t m = l.size();
    for (std::size_t k = 0; k < m && !clipped; ++k) {
      const std::size_t prev = (m - 1 + k) % m;
      const std::size_t next = k + 1 == m ? 0 : k + 1;
      if (!(corner_turn(p[prev], p[k], p[next], n) > 0.0)) continue;
      if (ear_holds_entry(l, p, prev, k, next, n, slivers, bridged)) continue;
      out.push_back({l[prev], l[k], l[next]});
      l.erase(l.begin() + static_cast<std::ptrdiff_t>(k));
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(k));
      if (l.size() == 3) {
        out.push_back({l[0], l[1], l[2]});
        return out;
      }
      clipped = true;
    }
    if (!clipped) {
      if (area) finish_ring(std::move(l), std::move(p), n, bridged, out);
      return out;
    }
  }
}

}  // namespace quorvelid::Polygon::detail
