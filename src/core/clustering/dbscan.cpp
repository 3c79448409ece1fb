#include "clustering/dbscan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "base/cancel.h"
#include "base/errors.h"
#include "base/union_find.h"

namespace quorvelid::Cluster::dbscan {

namespace {

inline double squared_distance(Point3 a, Point3 b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return (dx * dx + dy * dy) + dz * dz;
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

namespace {

// ---- Cells that settle density a block at a time ----
//
// Notation: h is the side of a fine cell, a little under |eps| / sqrt(3), so
// that any two points of one cell are neighbours; a "core cell" holds at least
// one core point. With these cells the labels follow without listing any
// point's neighbours:
// - core: a cell of more than min_samples points makes all of them core (each
//   has the others as neighbours); any other point counts its neighbours only
//   until it has min_samples.
// - clusters: the core points of one cell are neighbours, so they are one
//   cluster; two core cells are one cluster when some pair of their core
//   points are neighbours (the first pair found settles it, and a pair of
//   cells already joined is not tested). The walk of the reference numbers a
//   cluster by its lowest core point, which is the point that starts it.
// - border: the reference gives a non-core point the first cluster (lowest
//   number) whose expansion reaches it, that is the lowest cluster among its
//   core neighbours, whether or not it was called noise before.
//
// Why one cell's points are neighbours. Let u = 2^-53, E the extent of the
// points (the largest axis span), r = |eps|. A point's cell on an axis is
// floor(fl(fl(x - o) / h)), within (2 + u) u E / h of (x - o) / h, so two
// points of one cell are less than D = h + (4 + 2u) u E apart on each axis.
// The scan's squared distance is then at most 3 D^2 (1 + u)^5, which is below
// fl(eps * eps) >= r^2 (1 - u) when D <= r / sqrt(3) (1 - 3u); the margins of
// h below (2^-20, and 2^-46 per unit of E / r against the 4 sqrt(3) u E / r of
// the rounding) give that with room. Why a neighbour lies within two cells:
// an accepted pair is at most r (1 + 3u) apart on each axis (see above), that
// is below 1.77 h with E / r <= 2^40, and the roundings of the two cells move
// that by under 0.001 cell: fewer than 2 cells, so the cell indices differ by
// at most 2.
constexpr double kInvSqrt3 = 0.57735026918962576451;
constexpr double kMaxFineRatio = 0x1p40;
constexpr std::int64_t kReachCells = 2;
constexpr std::uint32_t kOffGrid = PointGrid::Grid::kNoCell;

// The fine cells of the points with finite coordinates, or nullopt when the
// argument above does not hold (eps not a normal finite reach, extent beyond
// 2^40 eps, no finite point).
struct FineCells {
  PointGrid::Grid grid;
  std::vector<std::uint32_t> cell_of;  // by point; kNoCell for a non-finite point
};

std::optional<FineCells> fine_cells(const std::vector<Point3>& points, double eps) {
  const double reach = std::fabs(eps);
  if (!(reach >= kMinEps) || !std::isfinite(eps * eps)) return std::nullopt;
  constexpr double inf = std::numeric_limits<double>::infinity();
  Point3 lo{inf, inf, inf};
  Point3 hi{-inf, -inf, -inf};
  std::size_t count = 0;
  for (const Point3& p : points) {
    if (!finite(p)) continue;
    ++count;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  if (count == 0) return std::nullopt;
  const double extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  if (!std::isfinite(extent)) return std::nullopt;
  const double ratio = extent / reach;
  if (!(ratio <= kMaxFineRatio)) return std::nullopt;
  const double size = reach * kInvSqrt3 * (1.0 - 0x1p-20 - 0x1p-46 * ratio);

  std::vector<std::pair<PointGrid::CellKey, std::uint32_t>> keyed;
  keyed.reserve(count);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (finite(points[i])) {
      keyed.push_back({PointGrid::cell_of(points[i], lo, size), static_cast<std::uint32_t>(i)});
    }
  }
  FineCells out{PointGrid::Grid(keyed), std::vector<std::uint32_t>(points.size(), kOffGrid)};
  for (std::uint32_t c = 0; c < out.grid.cell_count(); ++c) {
    for (const std::uint32_t i : out.grid.members(c)) out.cell_of[i] = c;
  }
  return out;
}

// The other non-empty cells within kReachCells of cell c on every axis, in
// key order, replacing the content of out.
void cells_around(const PointGrid::Grid& grid, std::uint32_t c, std::vector<std::uint32_t>& out) {
  out.clear();
  const PointGrid::CellKey k = grid.key(c);
  for (std::int64_t x = k.x - kReachCells; x <= k.x + kReachCells; ++x) {
    for (std::int64_t y = k.y - kReachCells; y <= k.y + kReachCells; ++y) {
      for (std::int64_t z = k.z - kReachCells; z <= k.z + kReachCells; ++z) {
        const std::uint32_t d = grid.number_of({x, y, z});
        if (d != PointGrid::Grid::kNoCell && d != c) out.push_back(d);
      }
    }
  }
}

class CellLabels {
 public:
  CellLabels(const std::vector<Point3>& points, double eps, std::uint64_t min_samples,
             FineCells cells)
      : points_(points),
        eps2_(eps * eps),
        min_samples_(min_samples),
        cells_(std::move(cells)),
        core_(points.size(), 0) {}

  std::vector<std::int32_t> run() {
    mark_core();
    collect_core_members();
    join_core_cells();
    std::vector<std::int32_t> label = number_clusters();
    assign_borders(label);
    return label;
  }

 private:
  [[nodiscard]] bool neighbours(std::uint32_t i, std::uint32_t j) const {
    return squared_distance(points_[i], points_[j]) <= eps2_;
  }

  // core_[i] for every point: a non-finite point has no neighbour.
  void mark_core() {
    const PointGrid::Grid& grid = cells_.grid;
    const bool all = min_samples_ == 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
      if (cells_.cell_of[i] == kOffGrid) core_[i] = all ? 1 : 0;
    }
    for (std::uint32_t c = 0; c < grid.cell_count(); ++c) {
      const std::span<const std::uint32_t> own = grid.members(c);
      poll_.tick(own.size());
      // Every point has the rest of its cell as neighbours.
      const std::uint64_t in_cell = own.size() - 1;
      if (in_cell >= min_samples_) {
        for (const std::uint32_t i : own) core_[i] = 1;
        continue;
      }
      cells_around(grid, c, around_);
      for (const std::uint32_t i : own) core_[i] = counts_to_core(i, in_cell) ? 1 : 0;
    }
  }

  // Whether point i reaches min_samples neighbours, given `found` in its own
  // cell, looking through the cells in around_ and stopping once it does.
  bool counts_to_core(std::uint32_t i, std::uint64_t found) {
    for (const std::uint32_t d : around_) {
      const std::span<const std::uint32_t> other = cells_.grid.members(d);
      poll_.tick(other.size());
      for (const std::uint32_t j : other) {
        if (neighbours(i, j) && ++found >= min_samples_) return true;
      }
    }
    return found >= min_samples_;
  }

  // The core points of each cell, ascending: core_members_[core_start_[c],
  // core_start_[c + 1]).
  void collect_core_members() {
    const PointGrid::Grid& grid = cells_.grid;
    core_start_.assign(grid.cell_count() + 1, 0);
    for (std::uint32_t c = 0; c < grid.cell_count(); ++c) {
      std::uint32_t count = 0;
      for (const std::uint32_t i : grid.members(c)) count += core_[i] != 0 ? 1U : 0U;
      core_start_[c + 1] = core_start_[c] + count;
    }
    core_members_.resize(core_start_.back());
    std::uint32_t at = 0;
    for (std::uint32_t c = 0; c < grid.cell_count(); ++c) {
      for (const std::uint32_t i : grid.members(c)) {
        if (core_[i]) core_members_[at++] = i;
      }
    }
  }

  [[nodiscard]] std::span<const std::uint32_t> core_of(std::uint32_t c) const {
    return {core_members_.data() + core_start_[c], core_members_.data() + core_start_[c + 1]};
  }

  // Union-find over cells: core cells joined when a pair of their core points
  // are neighbours. Each pair of cells is looked at once, from the lower.
  void join_core_cells() {
    const PointGrid::Grid& grid = cells_.grid;
    union_find::reset(parent_, grid.cell_count());
    for (std::uint32_t c = 0; c < grid.cell_count(); ++c) {
      const std::span<const std::uint32_t> mine = core_of(c);
      if (mine.empty()) continue;
      cells_around(grid, c, around_);
      poll_.tick(around_.size());
      for (const std::uint32_t d : around_) {
        if (d < c || core_of(d).empty()) continue;
        if (union_find::find_root(parent_, c) == union_find::find_root(parent_, d)) continue;
        if (any_pair(mine, core_of(d))) {
          (void)union_find::unite_by_rank(parent_, c, d, [](std::uint32_t r) { return r; });
        }
      }
    }
  }

  bool any_pair(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    for (const std::uint32_t i : a) {
      poll_.tick(b.size());
      for (const std::uint32_t j : b) {
        if (neighbours(i, j)) return true;
      }
    }
    return false;
  }

  // Core points labelled by cluster, numbered in order of their lowest point;
  // the others left -1. A core point off the grid (min_samples 0) is a
  // cluster of its own.
  std::vector<std::int32_t> number_clusters() {
    std::vector<std::int32_t> label(points_.size(), -1);
    std::vector<std::int32_t> number(parent_.size(), -1);
    std::int32_t next = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
      if (!core_[i]) continue;
      const std::uint32_t c = cells_.cell_of[i];
      if (c == kOffGrid) {
        label[i] = next++;
        continue;
      }
      std::int32_t& n = number[union_find::find_root(parent_, c)];
      if (n < 0) n = next++;
      label[i] = n;
    }
    return label;
  }

  // Every non-core point takes the lowest cluster among its core neighbours.
  void assign_borders(std::vector<std::int32_t>& label) {
    const PointGrid::Grid& grid = cells_.grid;
    for (std::uint32_t c = 0; c < grid.cell_count(); ++c) {
      const std::span<const std::uint32_t> own = grid.members(c);
      if (core_of(c).size() == own.size()) continue;
      cells_around(grid, c, around_);
      // The core points of the own cell are neighbours of all its points.
      const std::span<const std::uint32_t> mine = core_of(c);
      const std::int32_t own_cluster = mine.empty() ? kNone : label[mine.front()];
      for (const std::uint32_t i : own) {
        if (core_[i]) continue;
        std::int32_t best = own_cluster;
        for (const std::uint32_t d : around_) {
          const std::span<const std::uint32_t> theirs = core_of(d);
          if (theirs.empty() || label[theirs.front()] >= best) continue;
          poll_.tick(theirs.size());
          for (const std::uint32_t j : theirs) {
            if (neighbours(i, j)) {
              best = label[j];
              break;
            }
          }
        }
        if (best != kNone) label[i] = best;
      }
    }
  }

  static constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();

  const std::vector<Point3>& points_;
  double eps2_;
  std::uint64_t min_samples_;
  FineCells cells_;
  std::vector<char> core_;
  std::vector<std::uint32_t> core_start_;
  std::vector<std::uint32_t> core_members_;
  std::vector<std::uint32_t> parent_;
  std::vector<std::uint32_t> around_;
  CancelPoll poll_;
};

// The reference walk over neighbour lists (see the header).
std::vector<std::int32_t> walk_labels(const std::vector<Point3>& points, double eps,
                                      std::uint64_t min_samples, Search search) {
  const std::size_t n = points.size();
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

}  // namespace

std::vector<std::int32_t> labels(const std::vector<Point3>& points, double eps,
                                 std::uint64_t min_samples, Search search) {
  const std::size_t n = points.size();
  if (n == 0) return {};
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw OverflowError("DBSCAN takes at most 2147483647 points");
  }
  if (search == Search::Grid) {
    if (std::optional<FineCells> cells = fine_cells(points, eps)) {
      return CellLabels(points, eps, min_samples, std::move(*cells)).run();
    }
  }
  return walk_labels(points, eps, min_samples, search);
}

}  // namespace quorvelid::Cluster::dbscan
