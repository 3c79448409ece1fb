#include "clustering/dbscan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/cancel.h"
#include "base/errors.h"

namespace quorvelid::Cluster::dbscan {

namespace {

inline double squared_distance(Point3 a, Point3 b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return (dx * dx + dy * dy) + dz * dz;
}

inline bool finite(Point3 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Why the grid gives the scan's answer. Let u = 2^-53. A pair the scan accepts
// has a rounded squared distance <= the rounded eps*eps, so its true
// separation on each axis is at most |eps| (1 + 3u) (eps*eps is a normal
// number, kMinEps below). A point's cell on an axis is floor((x - min) / h)
// with two roundings, each off by at most u E / h cells for the extent E, so
// two points two cells apart are truly more than h - 4 u E apart. With
// h = |eps| (1 + 2^-20 + 2^-48 E / |eps|) that is more than |eps| (1 + 3u):
// every accepted pair lies in the same or adjacent cells, and the 27 cells
// around a point hold all its neighbours. The exact test then decides, with
// the scan's own expression.
constexpr double kMinEps = 0x1p-400;
// Beyond this many cells per axis the margin above would pass one cell: scan.
// (Below it cell indices stay far from where PointGrid saturates them.)
constexpr double kMaxCellsPerAxis = 0x1p47;

// Below kMinEps the grid is keyed coordinate by coordinate (tiny_key), after
// scaling by a power of two, which is exact. Let the squares be rounded
// products, eps2 = fl(eps * eps) <= 2^-800. An accepted pair has, on each axis,
// fl(d * d) <= eps2 for d = fl(x - y), so d * d < 2 eps2 + 2^-1073 and |d|
// < B = sqrt(2 eps2 + 2^-1073). With h = 2^s >= 2B (tiny_cell_exponent):
// - |x| >= T = 2^(s + 56), x != y: |x - y| >= 2^(s + 3) (opposite signs: at
//   least T; |y| < |x| / 2: at least T / 2; else both are multiples of the
//   spacing 2^(s + 3) of doubles above T / 2), so |d| >= 2^(s + 3) > B and
//   the pair is rejected. Such a coordinate is its own key: only exactly
//   equal coordinates can be neighbours.
// - |x| < T: the key is floor(x * 2^-s), below 2^56 in size; an accepted y is
//   small too and |x - y| < h (|d| < B, |x - y| <= |d| (1 + 2^-53)), so the two
//   keys differ by at most one.
// Large coordinates map to +-(2^57 + their bit distance from T), beyond every
// small key and its neighbours, and below 2^63.
int tiny_cell_exponent(double eps2) { return std::ilogb(std::sqrt(2.0 * eps2 + 0x1p-1073)) + 2; }

std::int64_t tiny_key(double v, int s) {
  const double large = std::ldexp(1.0, s + 56);
  if (std::fabs(v) < large) return static_cast<std::int64_t>(std::floor(std::ldexp(v, -s)));
  const auto offset = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(std::fabs(v)) -
                                                std::bit_cast<std::uint64_t>(large)) +
                      (std::int64_t{1} << 57);
  return v < 0.0 ? -offset : offset;
}

// Whether a key is a large coordinate's own (no neighbour key around it).
bool exact_key(std::int64_t k) {
  return k > (std::int64_t{1} << 57) - 1 || k < -((std::int64_t{1} << 57) - 1);
}

}  // namespace

Neighbours::Neighbours(const std::vector<Point3>& points, double eps, Search search)
    : points_(points), eps2_(eps * eps) {
  if (std::isnan(eps2_)) {
    none_ = true;
    return;
  }
  if (search == Search::Grid) grid_ = build_grid(eps);
}

bool Neighbours::build_grid(double eps) {
  const double reach = std::fabs(eps);
  if (!std::isfinite(eps2_)) return false;
  const std::size_t n = points_.size();
  on_grid_.assign(n, 0);
  constexpr double inf = std::numeric_limits<double>::infinity();
  Point3 lo{inf, inf, inf};
  Point3 hi{-inf, -inf, -inf};
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point3 p = points_[i];
    if (!finite(p)) continue;
    on_grid_[i] = 1;
    ++count;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  if (count == 0) return true;  // no point can have a neighbour
  if (!(reach >= kMinEps)) {
    build_tiny_grid(tiny_cell_exponent(eps2_));
    return true;
  }
  const double extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  if (!std::isfinite(extent)) return false;
  const double ratio = extent / reach;
  if (!(ratio <= kMaxCellsPerAxis)) return false;
  cell_size_ = reach * (1.0 + 0x1p-20 + 0x1p-48 * ratio);
  origin_ = lo;

  // Grid points by cell, ascending index within a cell.
  std::vector<std::pair<PointGrid::CellKey, std::uint32_t>> keyed;
  keyed.reserve(count);
  for (std::size_t i = 0; i < n; ++i) {
    if (on_grid_[i]) {
      keyed.push_back(
          {PointGrid::cell_of(points_[i], origin_, cell_size_), static_cast<std::uint32_t>(i)});
    }
  }
  cells_ = PointGrid::Grid(keyed);
  return true;
}

void Neighbours::build_tiny_grid(int exponent) {
  tiny_exponent_ = exponent;
  std::vector<std::pair<PointGrid::CellKey, std::uint32_t>> keyed;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    if (on_grid_[i]) keyed.push_back({tiny_cell(points_[i]), static_cast<std::uint32_t>(i)});
  }
  cells_ = PointGrid::Grid(keyed);
}

PointGrid::CellKey Neighbours::tiny_cell(Point3 p) const {
  return {tiny_key(p.x, *tiny_exponent_), tiny_key(p.y, *tiny_exponent_),
          tiny_key(p.z, *tiny_exponent_)};
}

void Neighbours::find(std::uint32_t i, std::vector<std::uint32_t>& out) const {
  out.clear();
  if (none_) return;
  const Point3 p = points_[i];
  if (!grid_) {
    const auto n = static_cast<std::uint32_t>(points_.size());
    for (std::uint32_t j = 0; j < n; ++j) {
      if (j != i && squared_distance(p, points_[j]) <= eps2_) out.push_back(j);
    }
    return;
  }
  if (!on_grid_[i]) return;
  const auto visit = [&](std::span<const std::uint32_t> cell) {
    for (const std::uint32_t j : cell) {
      if (j != i && squared_distance(p, points_[j]) <= eps2_) out.push_back(j);
    }
  };
  if (!tiny_exponent_) {
    cells_.for_each_neighbour_cell(PointGrid::cell_of(p, origin_, cell_size_), visit);
  } else {
    // Keys of large coordinates have no neighbour: read that axis' own key only.
    const PointGrid::CellKey home = tiny_cell(p);
    const auto reach = [](std::int64_t k) -> std::int64_t { return exact_key(k) ? 0 : 1; };
    cells_.for_each_cell({home.x - reach(home.x), home.y - reach(home.y), home.z - reach(home.z)},
                         {home.x + reach(home.x), home.y + reach(home.y), home.z + reach(home.z)},
                         visit);
  }
  std::sort(out.begin(), out.end());
}

std::vector<std::int32_t> labels(const std::vector<Point3>& points, double eps,
                                 std::uint64_t min_samples, Search search) {
  const std::size_t n = points.size();
  if (n == 0) return {};
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw OverflowError("DBSCAN takes at most 2147483647 points");
  }
  constexpr std::int32_t kUnvisited = -2;
  constexpr std::int32_t kNoise = -1;
  const Neighbours neighbours(points, eps, search);
  std::vector<std::int32_t> label(n, kUnvisited);
  std::vector<std::uint32_t> found;
  std::vector<std::uint32_t> queue;
  CancelPoll poll;
  // A scan visits every point; a grid query about as many as it finds.
  const std::uint64_t query_cost = neighbours.uses_grid() ? 1 : n;
  std::int32_t cluster = 0;

  // The neighbours of a core point join the cluster: noise becomes border (it
  // was found not to be core, so it is not queued), unvisited points are
  // queued once each, labelled as they enter the queue.
  const auto take = [&](const std::vector<std::uint32_t>& list) {
    for (const std::uint32_t j : list) {
      if (label[j] == kNoise) {
        label[j] = cluster;
      } else if (label[j] == kUnvisited) {
        label[j] = cluster;
        queue.push_back(j);
      }
    }
  };

  for (std::uint32_t i = 0; i < n; ++i) {
    if (label[i] != kUnvisited) continue;
    neighbours.find(i, found);
    poll.tick(query_cost + found.size());
    if (found.size() < min_samples) {
      label[i] = kNoise;
      continue;
    }
    label[i] = cluster;
    queue.clear();
    take(found);
    for (std::size_t head = 0; head < queue.size(); ++head) {
      neighbours.find(queue[head], found);
      poll.tick(query_cost + found.size());
      if (found.size() >= min_samples) take(found);
    }
    ++cluster;
  }
  return label;
}

}  // namespace quorvelid::Cluster::dbscan
