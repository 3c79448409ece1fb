#include "clustering/dbscan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/cancel.h"
#include "base/errors.h"
#include "base/hash.h"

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
constexpr double kMaxCellsPerAxis = 0x1p47;

}  // namespace

Neighbours::Neighbours(const std::vector<Point3>& points, double eps, Search search)
    : points_(points), eps2_(eps * eps) {
  if (std::isnan(eps2_)) {
    none_ = true;
    return;
  }
  if (search == Search::Grid) grid_ = build_grid(eps);
}

std::uint64_t Neighbours::hash(const CellKey& k) noexcept {
  std::uint64_t h = mix64(static_cast<std::uint64_t>(k.x));
  h = mix64(h ^ static_cast<std::uint64_t>(k.y));
  return mix64(h ^ static_cast<std::uint64_t>(k.z));
}

Neighbours::CellKey Neighbours::cell_of(Point3 p) const {
  return {static_cast<std::int64_t>(std::floor((p.x - origin_.x) / cell_size_)),
          static_cast<std::int64_t>(std::floor((p.y - origin_.y) / cell_size_)),
          static_cast<std::int64_t>(std::floor((p.z - origin_.z) / cell_size_))};
}

bool Neighbours::build_grid(double eps) {
  const double reach = std::fabs(eps);
  if (!(reach >= kMinEps) || !std::isfinite(eps2_)) return false;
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
  const double extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  if (!std::isfinite(extent)) return false;
  const double ratio = extent / reach;
  if (!(ratio <= kMaxCellsPerAxis)) return false;
  cell_size_ = reach * (1.0 + 0x1p-20 + 0x1p-48 * ratio);
  origin_ = lo;

  // Grid points sorted by cell, ascending index within a cell.
  std::vector<std::pair<CellKey, std::uint32_t>> keyed;
  keyed.reserve(count);
  for (std::size_t i = 0; i < n; ++i) {
    if (on_grid_[i]) keyed.push_back({cell_of(points_[i]), static_cast<std::uint32_t>(i)});
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first.x != b.first.x) return a.first.x < b.first.x;
    if (a.first.y != b.first.y) return a.first.y < b.first.y;
    if (a.first.z != b.first.z) return a.first.z < b.first.z;
    return a.second < b.second;
  });
  order_.reserve(count);
  for (std::size_t k = 0; k < keyed.size(); ++k) {
    if (k == 0 || !(keyed[k].first == keyed[k - 1].first)) {
      starts_.push_back(static_cast<std::uint32_t>(k));
      keys_.push_back(keyed[k].first);
    }
    order_.push_back(keyed[k].second);
  }
  starts_.push_back(static_cast<std::uint32_t>(keyed.size()));

  // At most half full, so a probe sequence stays short.
  const std::uint64_t size = std::bit_ceil(2 * static_cast<std::uint64_t>(keys_.size()));
  table_.assign(size, 0);
  table_mask_ = size - 1;
  for (std::size_t c = 0; c < keys_.size(); ++c) {
    std::uint64_t slot = hash(keys_[c]) & table_mask_;
    while (table_[slot] != 0) slot = (slot + 1) & table_mask_;
    table_[slot] = static_cast<std::uint32_t>(c + 1);
  }
  return true;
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
  const CellKey home = cell_of(p);
  for (std::int64_t dx = -1; dx <= 1; ++dx) {
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dz = -1; dz <= 1; ++dz) {
        const CellKey key{home.x + dx, home.y + dy, home.z + dz};
        std::uint64_t slot = hash(key) & table_mask_;
        for (; table_[slot] != 0; slot = (slot + 1) & table_mask_) {
          const std::uint32_t c = table_[slot] - 1;
          if (!(keys_[c] == key)) continue;
          for (std::uint32_t k = starts_[c]; k < starts_[c + 1]; ++k) {
            const std::uint32_t j = order_[k];
            if (j != i && squared_distance(p, points_[j]) <= eps2_) out.push_back(j);
          }
          break;
        }
      }
    }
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
