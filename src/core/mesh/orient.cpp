// Phases of orient_outward, on plain data:
//  - weld (position_weld.h): each mesh vertex gets the number of its position
//    (first come, first numbered). Faces that share a store vertex carry its
//    position bit for bit, so equal positions are exactly the shared corners:
//    no tolerance.
//  - links: each triangle's three edges filed under their lower position
//    number and sorted there by the upper one (edge_file.h); an edge met
//    exactly twice links its two triangles across it, noting whether they
//    walk it the same way.
//  - walk: breadth first from the lowest triangle not yet reached, each linked
//    triangle is given the winding that walks the shared edge against its
//    neighbour's; the triangles reached form one piece.
//  - volumes: six times each piece's signed volume, about the first corner of
//    its lowest triangle (so that a piece far from the origin keeps its
//    digits), summed in triangle order.
//  - nesting (only with two or more pieces): a piece lies inside another when
//    a point of it has an odd winding number about the other's surface.
//  - turn: a piece whose volume has the wrong sign for its nesting is turned
//    whole; then each null triangle follows its neighbour in the list.
#include "mesh/orient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/errors.h"
#include "base/hash.h"
#include "base/tolerances.h"
#include "mesh/edge_file.h"
#include "mesh/position_weld.h"

namespace quorvelid::MeshOrient {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

using MeshWeld::Welded;

// The neighbour across one edge of a triangle, where only the two of them use
// it (else kNone); `same` when both walk it the same way, so that one of them
// must turn.
struct Link {
  std::uint32_t triangle = kNone;
  bool same = false;
};

// The links of triangle t across its three edges: links[3 t + side]. A
// non-null triangle has three distinct edges, so an edge used exactly twice
// is used by two distinct triangles; null triangles link nothing.
std::vector<Link> link_triangles(const MeshEdges::Filed& f, CancelPoll& poll) {
  std::vector<Link> links(3 * f.null.size());
  for (std::size_t lower = 0; lower + 1 < f.bucket.size(); ++lower) {
    const auto first = f.uses.begin() + static_cast<std::ptrdiff_t>(f.bucket[lower]);
    const auto last = f.uses.begin() + static_cast<std::ptrdiff_t>(f.bucket[lower + 1]);
    poll.tick(static_cast<std::uint64_t>(last - first) + 1);
    for (auto run = first; run != last;) {
      auto end = run + 1;
      while (end != last && end->upper == run->upper) ++end;
      if (end - run == 2) {
        const MeshEdges::EdgeUse& u = *run;
        const MeshEdges::EdgeUse& v = *(run + 1);
        const bool same = u.forward == v.forward;
        links[3 * std::size_t{u.triangle} + u.side] = {v.triangle, same};
        links[3 * std::size_t{v.triangle} + v.side] = {u.triangle, same};
      }
      run = end;
    }
  }
  return links;
}

// The pieces, each listed from its lowest triangle in the order the walk
// reached them: piece k is members[start[k], start[k + 1]).
struct Pieces {
  std::vector<std::uint32_t> of;  // kNone for a null triangle
  std::vector<std::uint32_t> members;
  std::vector<std::size_t> start{0};
  std::vector<std::uint8_t> turned;  // against the stored winding
  [[nodiscard]] std::size_t count() const noexcept { return start.size() - 1; }
};

Pieces walk(const std::vector<Link>& links, const std::vector<std::uint8_t>& null,
            CancelPoll& poll) {
  const std::size_t n = null.size();
  Pieces pieces;
  pieces.of.assign(n, kNone);
  pieces.turned.assign(n, 0);
  pieces.members.reserve(n);
  // members doubles as the queue: a piece's triangles are appended as they
  // are reached and read from `head` on.
  for (std::size_t seed = 0; seed < n; ++seed) {
    if (null[seed] || pieces.of[seed] != kNone) continue;
    const auto piece = static_cast<std::uint32_t>(pieces.count());
    pieces.of[seed] = piece;
    pieces.members.push_back(static_cast<std::uint32_t>(seed));
    for (std::size_t head = pieces.start.back(); head < pieces.members.size(); ++head) {
      poll.tick();
      const std::uint32_t t = pieces.members[head];
      for (std::size_t k = 3 * std::size_t{t}; k < 3 * std::size_t{t} + 3; ++k) {
        const Link& l = links[k];
        if (l.triangle == kNone || pieces.of[l.triangle] != kNone) continue;
        pieces.of[l.triangle] = piece;
        pieces.turned[l.triangle] = pieces.turned[t] ^ (l.same ? 1 : 0);
        pieces.members.push_back(l.triangle);
      }
    }
    pieces.start.push_back(pieces.members.size());
  }
  return pieces;
}

void turn(TriangleMesh& mesh, std::size_t t) {
  std::swap(mesh.triangles[t][1], mesh.triangles[t][2]);
}

// Six times each piece's signed volume as the mesh is now wound.
std::vector<double> six_volumes(const TriangleMesh& mesh, const Pieces& pieces, CancelPoll& poll) {
  std::vector<double> sum(pieces.count(), 0.0);
  std::vector<Point3> origin(pieces.count());
  for (std::size_t k = 0; k < pieces.count(); ++k) {
    origin[k] = mesh.vertices[mesh.triangles[pieces.members[pieces.start[k]]][0]];
  }
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    poll.tick();
    const std::uint32_t k = pieces.of[t];
    if (k == kNone) continue;
    const std::array<std::uint32_t, 3>& c = mesh.triangles[t];
    const Point3 o = origin[k];
    const Point3 a = mesh.vertices[c[0]] - o;
    sum[k] += dot(a, triangle_cross(a, mesh.vertices[c[1]] - o, mesh.vertices[c[2]] - o));
  }
  return sum;
}

double along(Point3 p, int axis) noexcept { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

struct Box {
  Point3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity()};
  Point3 hi{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity()};

  // fmin and fmax pass over a NaN coordinate; a box of none is empty.
  void add(Point3 p) noexcept {
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
  }
  [[nodiscard]] bool contains(const Box& b) const noexcept {
    return lo.x <= b.lo.x && lo.y <= b.lo.y && lo.z <= b.lo.z && b.hi.x <= hi.x && b.hi.y <= hi.y &&
           b.hi.z <= hi.z;
  }
};

// Points at which a piece is tested against the others: the centres of its
// largest triangles, largest first. A centre can fall on another piece only
// where the two share that triangle's plane; the next one is then tried.
constexpr std::size_t kTestPoints = 4;

struct PieceShape {
  Box box;
  std::vector<Point3> points;
};

std::vector<PieceShape> shapes(const TriangleMesh& mesh, const Pieces& pieces, CancelPoll& poll) {
  std::vector<PieceShape> out(pieces.count());
  for (std::size_t k = 0; k < pieces.count(); ++k) {
    std::array<std::pair<double, std::uint32_t>, kTestPoints> largest;
    largest.fill({-1.0, kNone});
    for (std::size_t m = pieces.start[k]; m < pieces.start[k + 1]; ++m) {
      poll.tick();
      const std::uint32_t t = pieces.members[m];
      const std::array<std::uint32_t, 3>& c = mesh.triangles[t];
      const Point3 a = mesh.vertices[c[0]], b = mesh.vertices[c[1]], d = mesh.vertices[c[2]];
      out[k].box.add(a);
      out[k].box.add(b);
      out[k].box.add(d);
      const Point3 n = triangle_cross(a, b, d);
      // A NaN area compares false and is never kept.
      const std::pair<double, std::uint32_t> entry{dot(n, n), t};
      if (entry.first > largest.back().first) {
        largest.back() = entry;
        std::sort(largest.begin(), largest.end(),
                  [](const auto& x, const auto& y) { return x.first > y.first; });
      }
    }
    for (const auto& [area, t] : largest) {
      if (t == kNone) break;
      const std::array<std::uint32_t, 3>& c = mesh.triangles[t];
      out[k].points.push_back((mesh.vertices[c[0]] + mesh.vertices[c[1]] + mesh.vertices[c[2]]) *
                              (1.0 / 3.0));
    }
  }
  return out;
}

using tol::kOnSurface;

// The winding number of the piece's surface about q: the sum of the solid
// angles its triangles subtend at q, over 4 pi. Each angle is taken as
//   omega = 2 atan2(a . (b x c), |a||b||c| + (a . b)|c| + (b . c)|a| + (c . a)|b|)
// with a, b, c the corners less q, which holds its precision for triangles of
// any shape seen from any distance. About a closed surface the sum is an
// integer wherever q is off the surface, with no special case where a ray
// would graze an edge or a corner. Where q lies on the surface (the first
// term small against |a||b||c| and the second not above it), nullopt: q
// tests nothing.
std::optional<double> winding_number(const TriangleMesh& mesh, const Pieces& pieces,
                                     std::size_t piece, Point3 q, CancelPoll& poll) {
  double sum = 0.0;
  for (std::size_t m = pieces.start[piece]; m < pieces.start[piece + 1]; ++m) {
    poll.tick();
    const std::array<std::uint32_t, 3>& c = mesh.triangles[pieces.members[m]];
    const Point3 a = mesh.vertices[c[0]] - q;
    const Point3 b = mesh.vertices[c[1]] - q;
    const Point3 d = mesh.vertices[c[2]] - q;
    const double la = length(a), lb = length(b), ld = length(d);
    const double scale = la * lb * ld;
    const double above = dot(a, cross(b, d));
    const double below = ((scale + dot(a, b) * ld) + dot(b, d) * la) + dot(d, a) * lb;
    if (std::fabs(above) <= kOnSurface * scale && below <= kOnSurface * scale) return std::nullopt;
    sum += 2.0 * std::atan2(above, below);
  }
  return sum / (4.0 * std::numbers::pi);
}

bool is_odd(double whole) noexcept { return std::fabs(std::fmod(whole, 2.0)) == 1.0; }

// Whether piece p lies inside piece q: the first of p's test points off q
// whose winding number about q is within a quarter of a whole number (off an
// open piece it need not be) decides by that number's parity. When none does
// (p lies on q), p counts as outside q.
bool inside(const TriangleMesh& mesh, const Pieces& pieces, const std::vector<PieceShape>& shape,
            std::size_t p, std::size_t q, CancelPoll& poll) {
  for (const Point3& point : shape[p].points) {
    const std::optional<double> w = winding_number(mesh, pieces, q, point, poll);
    if (!w) continue;
    const double whole = std::nearbyint(*w);
    if (std::fabs(*w - whole) <= 0.25) return is_odd(whole);
  }
  return false;
}

// Whether each piece lies inside an odd number of the others. A piece can lie
// inside another only where its box lies inside the other's; the boxes are
// swept along the axis of the pieces' largest extent, in order of their low
// ends, with those still open at the current low end in `open`: each piece
// is compared with the few boxes that span its low end, not with all.
std::vector<std::uint8_t> voids(const TriangleMesh& mesh, const Pieces& pieces, CancelPoll& poll) {
  const std::vector<PieceShape> shape = shapes(mesh, pieces, poll);
  Box all;
  for (const PieceShape& s : shape) {
    all.add(s.box.lo);
    all.add(s.box.hi);
  }
  int axis = 0;
  for (int k = 1; k < 3; ++k) {
    if (along(all.hi, k) - along(all.lo, k) > along(all.hi, axis) - along(all.lo, axis)) axis = k;
  }
  // A box's low end is never NaN: an empty box has +inf.
  auto low = [&](std::size_t k) { return along(shape[k].box.lo, axis); };
  std::vector<std::uint32_t> order(pieces.count());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return low(a) != low(b) ? low(a) < low(b) : a < b;
  });
  std::vector<std::uint8_t> odd(pieces.count(), 0);
  std::vector<std::uint32_t> open;
  std::size_t next = 0;
  for (const std::uint32_t p : order) {
    while (next < order.size() && low(order[next]) <= low(p)) open.push_back(order[next++]);
    std::size_t kept = 0;
    for (const std::uint32_t q : open) {
      poll.tick();
      // Ends below this low end, so below every later one too.
      if (along(shape[q].box.hi, axis) < low(p)) continue;
      open[kept++] = q;
      if (q != p && shape[q].box.contains(shape[p].box) &&
          inside(mesh, pieces, shape, p, q, poll)) {
        odd[p] ^= 1;
      }
    }
    open.resize(kept);
  }
  return odd;
}

void check_size(const TriangleMesh& mesh) {
  if (mesh.triangles.size() >= kNone || mesh.vertices.size() >= kNone) {
    throw OverflowError("cannot orient a mesh of more than 4294967294 vertices or triangles");
  }
}

}  // namespace

void orient_outward(TriangleMesh& mesh) {
  check_size(mesh);
  CancelPoll poll;
  const Welded w = MeshWeld::weld(mesh.vertices, poll);
  orient_outward(mesh, MeshEdges::file(mesh, w, poll));
}

void orient_outward(TriangleMesh& mesh, const MeshEdges::Filed& edges) {
  check_size(mesh);
  const std::size_t n = mesh.triangles.size();
  CancelPoll poll;
  const std::vector<std::uint8_t>& null = edges.null;
  Pieces pieces = walk(link_triangles(edges, poll), null, poll);
  for (std::size_t t = 0; t < n; ++t) {
    if (pieces.turned[t]) turn(mesh, t);
  }
  const std::vector<double> six = six_volumes(mesh, pieces, poll);
  const std::vector<std::uint8_t> in_void =
      pieces.count() > 1 ? voids(mesh, pieces, poll) : std::vector<std::uint8_t>(pieces.count(), 0);
  for (std::size_t k = 0; k < pieces.count(); ++k) {
    if (in_void[k] ? !(six[k] > 0.0) : !(six[k] < 0.0)) continue;
    for (std::size_t m = pieces.start[k]; m < pieces.start[k + 1]; ++m) {
      poll.tick();
      const std::uint32_t t = pieces.members[m];
      turn(mesh, t);
      pieces.turned[t] ^= 1;
    }
  }
  // Null triangles follow the triangle before them, those that lead the list
  // the first triangle that is not null.
  std::size_t lead = 0;
  while (lead < n && null[lead]) ++lead;
  if (lead == n) return;
  bool turned = pieces.turned[lead] != 0;
  for (std::size_t t = 0; t < n; ++t) {
    if (!null[t]) {
      turned = pieces.turned[t] != 0;
    } else if (turned) {
      turn(mesh, t);
    }
  }
}

}  // namespace quorvelid::MeshOrient
