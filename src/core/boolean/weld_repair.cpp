// Repair: an edge shorter than ten key steps that more than two rings walk is
// collapsed to one vertex; across an edge still walked by more than two rings,
// rings of nearly one plane walking it opposite ways are merged; the
// half-edges still unmatched are linked into loops, each filled with
// ear-clipped triangles or, when flat, put into the edge spanning it.
#include "boolean/weld_repair.h"

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/union_find.h"
#include "boolean/polygon.h"
#include "boolean/weld_detail.h"
#include "boolean/weld_edges.h"
#include "geometry/ring_normal.h"

namespace quorvelid::Boolean::weld_detail {

namespace {

// Puts c into the first face that walks from -> to, between the two.
// False when no face walks that edge. Reads every face up to that one.
bool insert_between(std::vector<std::vector<std::uint32_t>>& faces, std::uint32_t from,
                    std::uint32_t to, const std::vector<std::uint32_t>& inserted,
                    CancelPoll& poll) {
  for (auto& face : faces) {
    poll.tick(face.size());
    for (std::size_t i = 0; i < face.size(); ++i) {
      const std::size_t j = i + 1 == face.size() ? 0 : i + 1;
      if (face[i] != from || face[j] != to) continue;
      face.insert(face.begin() + static_cast<std::ptrdiff_t>(j), inserted.begin(), inserted.end());
      return true;
    }
  }
  return false;
}

// The half-edges left unmatched once every pair walked once each way is set
// aside: per undirected edge, |walks one way - walks the other| of them, in
// the majority direction, taken in face order. Every vertex has as many of
// them leaving as arriving (each ring is a cycle), so they form closed loops.
std::vector<std::pair<std::uint32_t, std::uint32_t>> open_half_edges(
    const std::vector<std::vector<std::uint32_t>>& faces, std::size_t vertex_count,
    CancelPoll& poll) {
  EdgeIndex excess(faces, vertex_count, poll);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> open;
  for (const auto& face : faces) {
    poll.tick(face.size());
    for (std::size_t i = 0; i < face.size(); ++i) {
      const std::uint32_t a = face[i];
      const std::uint32_t b = face[i + 1 == face.size() ? 0 : i + 1];
      Uses& u = excess.at(a, b);
      const std::int32_t way = a < b ? 1 : -1;
      if (u.balance * way <= 0) continue;
      u.balance -= way;
      open.emplace_back(a, b);
    }
  }
  return open;
}

// Links the open half-edges into simple loops (a vertex met twice on a walk
// closes the loop since its first visit).
std::vector<std::vector<std::uint32_t>> open_loops(
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& open, CancelPoll& poll) {
  // Leaving half-edges per vertex, in the order found.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> leaving;  // (from, index)
  leaving.reserve(open.size());
  for (std::uint32_t i = 0; i < open.size(); ++i) leaving.emplace_back(open[i].first, i);
  std::sort(leaving.begin(), leaving.end());
  std::vector<bool> used(open.size(), false);
  auto next_of = [&](std::uint32_t v) -> std::int64_t {
    auto it = std::lower_bound(leaving.begin(), leaving.end(), std::make_pair(v, 0u));
    for (; it != leaving.end() && it->first == v; ++it) {
      if (!used[it->second]) return it->second;
    }
    return -1;
  };
  std::vector<std::vector<std::uint32_t>> loops;
  std::vector<std::uint32_t> path;
  tsl::robin_map<std::uint32_t, std::size_t> on_path;
  for (std::uint32_t s = 0; s < open.size(); ++s) {
    if (used[s]) continue;
    path.clear();
    on_path.clear();
    std::int64_t h = s;
    while (h >= 0) {
      poll.tick();
      used[static_cast<std::size_t>(h)] = true;
      const auto [from, to] = open[static_cast<std::size_t>(h)];
      on_path.emplace(from, path.size());
      path.push_back(from);
      const auto seen = on_path.find(to);
      if (seen != on_path.end()) {
        const std::size_t at = seen->second;
        loops.emplace_back(path.begin() + static_cast<std::ptrdiff_t>(at), path.end());
        for (std::size_t k = at; k < path.size(); ++k) on_path.erase(path[k]);
        path.resize(at);
        if (path.empty()) break;
      }
      h = next_of(to);
    }
  }
  return loops;
}

// Ear clipping of one ring (welded indices) in the plane of the given normal:
// each step cuts the corner of best shape (twice its area over the sum of its
// squared sides) among the convex corners holding no other vertex of the
// ring; when none qualifies, the most convex corner. Appends the triangles.
void clip_ears(const std::vector<Point3>& positions, std::vector<std::uint32_t> ring, Point3 normal,
               std::vector<std::array<std::uint32_t, 3>>& out, CancelPoll& poll) {
  // Project by dropping the normal's largest axis, keeping the ring
  // counter-clockwise in the projection.
  const double ax = std::fabs(normal.x);
  const double ay = std::fabs(normal.y);
  const double az = std::fabs(normal.z);
  const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
  const double sign = (drop == 0 ? normal.x : (drop == 1 ? normal.y : normal.z)) < 0.0 ? -1.0 : 1.0;
  auto flat = [&](std::uint32_t v) {
    const Point3 p = positions[v];
    if (drop == 0) return std::array<double, 2>{p.y, p.z * sign};
    if (drop == 1) return std::array<double, 2>{p.z, p.x * sign};
    return std::array<double, 2>{p.x, p.y * sign};
  };
  auto turn = [](const std::array<double, 2>& a, const std::array<double, 2>& b,
                 const std::array<double, 2>& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  };
  while (ring.size() > 3) {
    const std::size_t n = ring.size();
    std::size_t best = n;
    double best_shape = 0.0;
    std::size_t most_convex = 0;
    double most_turn = -INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
      poll.tick(n);  // the corner, and the scan of the ring for a vertex inside it
      const auto p = flat(ring[i == 0 ? n - 1 : i - 1]);
      const auto c = flat(ring[i]);
      const auto q = flat(ring[i + 1 == n ? 0 : i + 1]);
      const double t = turn(p, c, q);
      if (t > most_turn) {
        most_turn = t;
        most_convex = i;
      }
      if (!(t > 0.0)) continue;
      bool empty = true;
      for (std::size_t k = 0; k < n && empty; ++k) {
        const std::uint32_t v = ring[k];
        if (v == ring[i] || v == ring[i == 0 ? n - 1 : i - 1] || v == ring[i + 1 == n ? 0 : i + 1])
          continue;
        const auto r = flat(v);
        empty = !(turn(p, c, r) >= 0.0 && turn(c, q, r) >= 0.0 && turn(q, p, r) >= 0.0);
      }
      if (!empty) continue;
      const auto sq = [](const std::array<double, 2>& a, const std::array<double, 2>& b) {
        return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
      };
      const double shape = t / (sq(p, c) + sq(c, q) + sq(q, p));
      if (best == n || shape > best_shape) {
        best = i;
        best_shape = shape;
      }
    }
    const std::size_t i = best == n ? most_convex : best;
    out.push_back({ring[i == 0 ? n - 1 : i - 1], ring[i], ring[i + 1 == n ? 0 : i + 1]});
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
  }
  out.push_back({ring[0], ring[1], ring[2]});
}

// How many times the loop's vector area its fill may cover before the fill
// counts as folded over itself. A fill of a loop that bends over the surface
// covers more than its vector area, but not many times more.
constexpr double kFoldedFill = 4.0;

// Twice the area the triangles cover, each counted by its size.
double fill_area(const std::vector<Point3>& positions,
                 const std::vector<std::array<std::uint32_t, 3>>& triangles) {
  double sum = 0.0;
  for (const auto& t : triangles) {
    sum += length(cross(positions[t[1]] - positions[t[0]], positions[t[2]] - positions[t[0]]));
  }
  return sum;
}

// A ladder of triangles across a thin loop: each step cuts the corner whose
// closing diagonal is shortest (the first such corner on a tie), so the
// diagonals run across the loop from one side to the other. Appends the
// triangles.
void clip_shortest(const std::vector<Point3>& positions, std::vector<std::uint32_t> ring,
                   std::vector<std::array<std::uint32_t, 3>>& out, CancelPoll& poll) {
  while (ring.size() > 3) {
    const std::size_t n = ring.size();
    poll.tick(n);
    std::size_t best = 0;
    double best_length = INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
      const Point3 d =
          positions[ring[i + 1 == n ? 0 : i + 1]] - positions[ring[i == 0 ? n - 1 : i - 1]];
      const double dd = dot(d, d);
      if (dd < best_length) {
        best = i;
        best_length = dd;
      }
    }
    out.push_back(
        {ring[best == 0 ? n - 1 : best - 1], ring[best], ring[best + 1 == n ? 0 : best + 1]});
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(best));
  }
  out.push_back({ring[0], ring[1], ring[2]});
}

}  // namespace

bool close_open_loops(const std::vector<Point3>& positions,
                      std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                      CancelPoll& poll) {
  const auto open = open_half_edges(faces, positions.size(), poll);
  if (open.empty()) return false;
  const auto loops = open_loops(open, poll);
  std::vector<Point3> points;
  std::vector<std::array<std::uint32_t, 3>> triangles;
  // The undirected edges of the rings, read when a loop's fill is laddered.
  tsl::robin_set<std::uint64_t, Mix64Hash> edges;
  // Puts into the spanning edge(s) the vertices of a flat ring (walked by the
  // faces as given) that lie strictly between their ends.
  auto thread_flat = [&](const std::vector<std::uint32_t>& ring) {
    std::vector<std::pair<double, std::uint32_t>> between;
    std::vector<std::uint32_t> inserted;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      poll.tick(ring.size());  // the scan for points between a and b
      const std::uint32_t a = ring[i];
      const std::uint32_t b = ring[i + 1 == ring.size() ? 0 : i + 1];
      const Point3 pa = positions[a];
      const Point3 e = positions[b] - pa;
      const double ee = dot(e, e);
      if (!(ee > 0.0)) continue;
      between.clear();
      for (std::uint32_t c : ring) {
        if (c == a || c == b) continue;
        const double t = dot(positions[c] - pa, e) / ee;
        if (t > 0.0 && t < 1.0) between.emplace_back(t, c);
      }
      if (between.empty()) continue;
      std::sort(between.begin(), between.end());
      inserted.clear();
      for (const auto& [t, c] : between) {
        (void)t;
        inserted.push_back(c);
      }
      insert_between(faces, a, b, inserted, poll);
    }
  };
  for (const auto& loop : loops) {
    poll.tick(loop.size());
    points.clear();
    for (std::uint32_t v : loop) points.push_back(positions[v]);
    const std::optional<Plane> plane = ring_plane(points);
    if (!plane) {
      thread_flat(loop);
      continue;
    }
    // The fill walks the loop the other way.
    std::vector<std::uint32_t> fill(loop.rbegin(), loop.rend());
    triangles.clear();
    clip_ears(positions, fill, plane->normal * -1.0, triangles, poll);
    // A thin loop along a bent chain (a sliver beside the edge of a column of
    // faces on a curved surface) can lie nearly in one plane with its two
    // sides over one another there: the clipping then fans chords across the
    // bend, triangles far larger than the loop that cut through the solid. The
    // ladder across it covers less and is taken instead, unless a rung of it
    // is an edge a ring walks already (it would then be walked four times).
    const double clipped = fill_area(positions, triangles);
    if (clipped > kFoldedFill * length(detail::newell_vector(points, points[0]))) {
      std::vector<std::array<std::uint32_t, 3>> ladder;
      clip_shortest(positions, fill, ladder, poll);
      if (edges.empty()) {
        for (const auto& ring : faces) {
          for (std::size_t i = 0; i < ring.size(); ++i) {
            edges.insert(pair_key(ring[i], ring[i + 1 == ring.size() ? 0 : i + 1]));
          }
        }
      }
      const bool fresh = std::none_of(ladder.begin(), ladder.end() - 1, [&](const auto& t) {
        return edges.count(pair_key(t[0], t[2])) != 0;
      });
      if (fresh && fill_area(positions, ladder) < clipped) {
        for (const auto& t : ladder) edges.insert(pair_key(t[0], t[2]));
        triangles = std::move(ladder);
      }
    }
    // Flat triangles last: the edge spanning one may be another triangle's.
    std::vector<std::vector<std::uint32_t>> flat;
    for (const auto& t : triangles) {
      const std::array<Point3, 3> corners{positions[t[0]], positions[t[1]], positions[t[2]]};
      if (ring_plane(corners)) {
        faces.push_back({t[0], t[1], t[2]});
        source.push_back(kNoSource);
      } else {
        // The faces walk this flat triangle the other way.
        flat.push_back({t[2], t[1], t[0]});
      }
    }
    for (const auto& ring : flat) thread_flat(ring);
  }
  return true;
}

namespace {

// Least cosine between the normals of two rings merged across a crowded
// edge, either facing: pieces of nearly one plane (neighbouring thin faces of
// one fan, about 1e-3 apart), never the faces of the other operand that meet
// them along the seam.
constexpr double kFoldCosine = 0.99;

// How far the smaller of two rings merged across a crowded edge may lie from
// the larger one's plane. An angle alone says nothing of that distance, which
// grows with the rings: two whole faces of a coarse fan (or of a cylinder's
// sides) are within kFoldCosine, and merged they made one face bent across
// their crease, the solid's volume off by their area times the bend.
// Rings facing the same way lie side by side, and the merged ring bends by
// that distance: a tip a tenth long, at the fan's 1e-3, bends by 1e-4.
// Rings facing opposite ways lie over one another, and the merge drops the
// layer between them: only a layer thinner than ten key steps (the copies of
// one seam that collapse_crowded_edges joins) is the weld's to drop; a
// thicker one is a solid's thin wedge (a cap and its copy turned a little).
constexpr double kFoldBend = 1e-4;
constexpr double kFoldLayer = 1e-5;

// The greatest distance of the points of the ring of smaller area (x or y)
// from the plane of the other, read about its first point so that it holds
// far from the origin; infinite when the larger has no area.
double fold_distance(const std::vector<Point3>& positions, const std::vector<std::uint32_t>& x,
                     const std::vector<std::uint32_t>& y, std::vector<Point3>& points) {
  const auto cross_sum = [&](const std::vector<std::uint32_t>& ring) {
    points.clear();
    for (std::uint32_t v : ring) points.push_back(positions[v]);
    return ring_cross_sum(points);
  };
  const Point3 sx = cross_sum(x);
  const Point3 sy = cross_sum(y);
  const bool x_larger = dot(sx, sx) >= dot(sy, sy);
  const Point3 s = x_larger ? sx : sy;
  const double twice_area = length(s);
  if (!(twice_area > 0.0)) return HUGE_VAL;
  const Point3 n = s * (1.0 / twice_area);
  const Point3 origin = positions[(x_larger ? x : y)[0]];
  double far = 0.0;
  for (std::uint32_t v : x_larger ? y : x) {
    far = std::fmax(far, std::fabs(dot(n, positions[v] - origin)));
  }
  return far;
}

}  // namespace

bool merge_crowded_folds(const std::vector<Point3>& positions,
                         std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                         CancelPoll& poll) {
  const EdgeIndex uses(faces, positions.size(), poll);
  tsl::robin_map<std::uint64_t, std::vector<std::uint32_t>, Mix64Hash> walkers;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    const auto& face = faces[f];
    for (std::size_t i = 0; i < face.size(); ++i) {
      poll.tick();
      const std::uint32_t a = face[i];
      const std::uint32_t b = face[i + 1 == face.size() ? 0 : i + 1];
      if (uses.at(a, b).count > 2) walkers[pair_key(a, b)].push_back(f);
    }
  }
  if (walkers.empty()) return false;
  std::vector<Point3> points;
  auto normal_of = [&](const std::vector<std::uint32_t>& ring) {
    points.clear();
    for (std::uint32_t v : ring) points.push_back(positions[v]);
    return ring_plane(points);
  };
  // The position of the step from -> to in the ring, or its size when absent.
  auto step_at = [](const std::vector<std::uint32_t>& ring, std::uint32_t from, std::uint32_t to) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      if (ring[i] == from && ring[i + 1 == ring.size() ? 0 : i + 1] == to) return i;
    }
    return ring.size();
  };
  std::vector<bool> touched(faces.size(), false);
  bool any = false;
  std::vector<std::uint32_t> merged;
  std::vector<std::vector<std::uint32_t>> split;
  Sources split_source;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    poll.tick();
    if (touched[f]) continue;
    const std::vector<std::uint32_t>& x = faces[f];
    std::optional<Plane> px;
    for (std::size_t i = 0; i < x.size() && !touched[f]; ++i) {
      const std::uint32_t a = x[i];
      const std::uint32_t b = x[i + 1 == x.size() ? 0 : i + 1];
      const auto it = walkers.find(pair_key(a, b));
      if (it == walkers.end()) continue;
      const std::size_t back = step_at(x, b, a);
      if (back != x.size()) {
        std::vector<std::uint32_t> rest;
        for (std::size_t k = (back + 1) % x.size(); k != i; k = (k + 1) % x.size()) {
          rest.push_back(x[k]);
        }
        merged.clear();
        for (std::size_t k = (i + 1) % x.size(); k != back; k = (k + 1) % x.size()) {
          merged.push_back(x[k]);
        }
        faces[f] = merged;
        split.push_back(std::move(rest));
        split_source.push_back(source[f]);
        touched[f] = true;
        any = true;
        break;
      }
      if (!px) px = normal_of(x);
      if (!px) break;
      for (std::uint32_t g : it->second) {
        poll.tick();
        if (g == f || touched[g]) continue;
        const std::vector<std::uint32_t>& y = faces[g];
        const std::size_t j = step_at(y, b, a);
        if (j == y.size()) continue;
        const std::optional<Plane> py = normal_of(y);
        if (!py || !(std::fabs(dot(px->normal, py->normal)) > kFoldCosine)) continue;
        const double limit = dot(px->normal, py->normal) > 0.0 ? kFoldBend : kFoldLayer;
        if (!(fold_distance(positions, x, y, points) <= limit)) continue;
        merged.clear();
        for (std::size_t k = 1; k <= x.size(); ++k) merged.push_back(x[(i + k) % x.size()]);
        for (std::size_t k = 2; k < y.size(); ++k) merged.push_back(y[(j + k) % y.size()]);
        faces[f] = merged;
        faces[g].clear();
        // A fold of two polygons is neither's piece.
        if (source[g] != source[f]) source[f] = kNoSource;
        touched[f] = true;
        touched[g] = true;
        any = true;
        break;
      }
    }
  }
  if (!any) return false;
  for (auto& ring : split) faces.push_back(std::move(ring));
  source.insert(source.end(), split_source.begin(), split_source.end());
  drop_empty_rings(faces, source, poll);
  return true;
}

namespace {

// Length below which an edge used by more than two faces is collapsed: the
// sheets that meet there are copies of one seam a few key steps apart (cuts of
// nearly parallel planes), not two solids touching along an edge, which are
// always much longer at the scale of these operands.
constexpr double kCollapse = 1e-5;

}  // namespace

bool collapse_crowded_edges(const std::vector<Point3>& positions,
                            const std::vector<std::optional<VertexHandle>>& existing,
                            std::vector<std::vector<std::uint32_t>>& faces, bool& crowded,
                            CancelPoll& poll) {
  const EdgeIndex uses(faces, positions.size(), poll);
  crowded = false;
  std::vector<std::uint32_t> parent;
  auto rank = [&](std::uint32_t i) {
    return (static_cast<std::uint64_t>(existing[i] ? 0 : 1) << 32) | i;
  };
  for (const auto& face : faces) {
    for (std::size_t i = 0; i < face.size(); ++i) {
      poll.tick();
      const std::uint32_t a = face[i];
      const std::uint32_t b = face[i + 1 == face.size() ? 0 : i + 1];
      if (uses.at(a, b).count <= 2) continue;
      crowded = true;
      const Point3 d = positions[a] - positions[b];
      if (!(dot(d, d) < kCollapse * kCollapse)) continue;
      if (parent.empty()) {
        union_find::reset(parent, positions.size());
      }
      union_find::unite_by_rank(parent, a, b, rank);
    }
  }
  if (parent.empty()) return false;
  for (auto& face : faces) {
    poll.tick(face.size());
    for (std::uint32_t& v : face) v = union_find::find_root(parent, v);
  }
  return true;
}

namespace {

// The ring read from its least vertex (the first of them, should it repeat),
// forwards or backwards.
std::vector<std::uint32_t> from_least(const std::vector<std::uint32_t>& ring, bool backwards) {
  const std::size_t m = ring.size();
  const auto at =
      static_cast<std::size_t>(std::min_element(ring.begin(), ring.end()) - ring.begin());
  std::vector<std::uint32_t> out(m);
  for (std::size_t i = 0; i < m; ++i) out[i] = ring[backwards ? (at + m - i) % m : (at + i) % m];
  return out;
}

struct RingHash {
  std::size_t operator()(const std::vector<std::uint32_t>& r) const noexcept {
    std::uint64_t h = r.size();
    for (std::uint32_t v : r) h = mix64(h * 31 + v);
    return static_cast<std::size_t>(h);
  }
};

}  // namespace

bool drop_reversed_pairs(std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                         CancelPoll& poll) {
  // A ring and its reverse hold the same vertices: only rings whose sum of
  // mixed vertex numbers (the same in any order) another ring shares are read
  // in order, so a result without pairs costs one pass.
  std::vector<std::uint64_t> sums(faces.size());
  tsl::robin_map<std::uint64_t, std::uint32_t> count;
  count.reserve(faces.size());
  for (std::size_t f = 0; f < faces.size(); ++f) {
    poll.tick(faces[f].size());
    std::uint64_t sum = faces[f].size();
    for (std::uint32_t v : faces[f]) sum += mix64(v);
    sums[f] = sum;
    ++count[sum];
  }
  // Rings read from their least vertex, to the faces that walk them and wait
  // for a partner walking them the other way.
  tsl::robin_map<std::vector<std::uint32_t>, std::vector<std::uint32_t>, RingHash> waiting;
  bool dropped = false;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    if (faces[f].size() < 3 || count[sums[f]] < 2) continue;
    poll.tick(faces[f].size());
    const auto partner = waiting.find(from_least(faces[f], true));
    if (partner != waiting.end() && !partner->second.empty()) {
      faces[partner->second.back()].clear();
      waiting[partner->first].pop_back();
      faces[f].clear();
      dropped = true;
      continue;
    }
    waiting[from_least(faces[f], false)].push_back(f);
  }
  if (dropped) drop_empty_rings(faces, source, poll);
  return dropped;
}

}  // namespace quorvelid::Boolean::weld_detail
