#include "graph/line_graph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/tolerances.h"
#include "base/worker_pool.h"
#include "geometry/point_grid.h"
#include "graph/graph.h"

namespace quorvelid::GraphUtil {

namespace {

// The ends as places: each distinct position once (equal coordinates give
// equal distances to everything, -0 and 0 included), with the edges that end
// there. Edges of a graph share their ends, so there are far fewer places
// than ends, and each place is looked up in the matcher once.
struct Places {
  std::vector<Point3> points;
  std::vector<std::uint32_t> of_end;  // end 2i is the start of edge i, 2i + 1 its end
  // The edges ending at place p, ascending (an edge twice for a loop):
  // edges[start[p], start[p + 1]).
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> edges;
};

struct ExactKey {
  std::uint64_t x, y, z;
  friend bool operator==(const ExactKey&, const ExactKey&) = default;
};

// Adding 0.0 turns -0 into 0 and keeps every other value (NaNs need not meet:
// a place of NaN touches nothing).
ExactKey exact_key(Point3 p) noexcept {
  return {std::bit_cast<std::uint64_t>(p.x + 0.0), std::bit_cast<std::uint64_t>(p.y + 0.0),
          std::bit_cast<std::uint64_t>(p.z + 0.0)};
}

std::size_t hash_of(const ExactKey& k) noexcept { return mix64(k.x ^ mix64(k.y ^ mix64(k.z))); }

// The place of each distinct position, numbered in order of first meeting:
// an open-addressing table of place numbers (at most half full), the
// positions compared through the places' own keys.
class PlaceIndex {
 public:
  // Room for about `expected` places; more double the table.
  explicit PlaceIndex(std::size_t expected) {
    rebuild(std::bit_ceil(2 * expected + 16));
    keys_.reserve(expected);
  }
  // The place of p; `fresh` is set when p is new (numbered keys_.size() - 1).
  std::uint32_t place_of(Point3 p, bool& fresh) {
    const ExactKey k = exact_key(p);
    std::size_t i = hash_of(k) & mask_;
    while (table_[i] != kEmpty) {
      if (keys_[table_[i]] == k) {
        fresh = false;
        return table_[i];
      }
      i = (i + 1) & mask_;
    }
    fresh = true;
    const auto place = static_cast<std::uint32_t>(keys_.size());
    keys_.push_back(k);
    if (2 * keys_.size() > table_.size()) {
      rebuild(2 * table_.size());
    } else {
      table_[i] = place;
    }
    return place;
  }
  [[nodiscard]] bool same(std::uint32_t place, Point3 p) const noexcept {
    return keys_[place] == exact_key(p);
  }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;

  // A table of `slots` (a power of two) holding every place.
  void rebuild(std::size_t slots) {
    table_.assign(slots, kEmpty);
    mask_ = slots - 1;
    for (std::size_t place = 0; place < keys_.size(); ++place) {
      std::size_t i = hash_of(keys_[place]) & mask_;
      while (table_[i] != kEmpty) i = (i + 1) & mask_;
      table_[i] = static_cast<std::uint32_t>(place);
    }
  }

  std::size_t mask_ = 0;
  std::vector<std::uint32_t> table_;
  std::vector<ExactKey> keys_;
};

// The rows of the ends' vertices when they span few enough rows for a flat
// array over them: an end whose row was met before at the same position takes
// that place without a lookup (ends of a graph's edges share their vertices).
// The positions are still compared: a row read twice may differ.
class RowPlaces {
 public:
  explicit RowPlaces(const std::vector<EdgeEnds>& ends) {
    if (ends.empty()) return;
    std::uint32_t low = UINT32_MAX;
    std::uint32_t high = 0;
    for (const EdgeEnds& e : ends) {
      low = std::min({low, e.start.index, e.end.index});
      high = std::max({high, e.start.index, e.end.index});
    }
    if (high - low > 4 * std::uint64_t{ends.size()} + 1024) return;
    low_ = low;
    place_.assign(std::size_t{high - low} + 1, kNone);
  }
  // The place last given for the row, or kNone (without the array: the place
  // last given for any row, which the position check treats alike).
  [[nodiscard]] std::uint32_t& operator[](std::uint32_t row) noexcept {
    return place_.empty() ? spare_ : place_[row - low_];
  }
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // The rows the array spans (without the array: as many as there could be).
  [[nodiscard]] std::size_t rows() const noexcept {
    return place_.empty() ? SIZE_MAX : place_.size();
  }

 private:
  std::uint32_t low_ = 0;
  std::vector<std::uint32_t> place_;
  std::uint32_t spare_ = kNone;
};

Places places_of(const std::vector<EdgeEnds>& ends, CancelPoll& poll) {
  Places out;
  const std::size_t count = 2 * ends.size();
  out.of_end.resize(count);
  RowPlaces by_row(ends);
  // Ends of one row share a place but where a row is read at two positions.
  PlaceIndex index(std::min(count, by_row.rows()));
  for (std::size_t k = 0; k < count; ++k) {
    poll.tick();
    const EdgeEnds& e = ends[k / 2];
    const Point3 p = k % 2 == 0 ? e.a : e.b;
    std::uint32_t& known = by_row[k % 2 == 0 ? e.start.index : e.end.index];
    if (known == RowPlaces::kNone || !index.same(known, p)) {
      bool fresh = false;
      known = index.place_of(p, fresh);
      if (fresh) out.points.push_back(p);
    }
    out.of_end[k] = known;
  }
  out.start.assign(out.points.size() + 1, 0);
  for (const std::uint32_t p : out.of_end) ++out.start[p + 1];
  for (std::size_t p = 0; p < out.points.size(); ++p) out.start[p + 1] += out.start[p];
  out.edges.resize(count);
  std::vector<std::uint32_t> fill(out.start.begin(), out.start.end() - 1);
  for (std::size_t k = 0; k < count; ++k) {
    out.edges[fill[out.of_end[k]]++] = static_cast<std::uint32_t>(k / 2);
  }
  return out;
}

// The places within tolerance of each place (itself included when it is
// within tolerance of itself): near[start[p], start[p + 1]).
struct Nearby {
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> near;
};

// Through the matcher: any tolerance, any coordinates.
Nearby nearby_by_matcher(const std::vector<Point3>& points, double tolerance, CancelPoll& poll) {
  const VertexMatcher matcher(points, tolerance);
  Nearby out;
  out.start.reserve(points.size() + 1);
  out.start.push_back(0);
  for (const Point3& p : points) {
    poll.tick();
    (void)matcher.any_within(p, [&](std::uint32_t q) {
      poll.tick();
      out.near.push_back(q);
      return false;  // visit every place within tolerance
    });
    out.start.push_back(static_cast<std::uint32_t>(out.near.size()));
  }
  return out;
}

// A finite place in its grid cell (cells of twice the tolerance), the cell
// as a key whose order is that of the cells (x, then y, then z).
template <class Key>
struct CellPlace {
  Key cell;
  std::uint32_t place;
};

// Cell keys as the cells themselves: any cell of the grid's exact range.
struct WideCells {
  using Key = PointGrid::CellKey;
  static bool before(const Key& a, const Key& b) noexcept {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
  }
  // The cells (x + dx, y + dy, z - 1) and (x + dx, y + dy, z + 1), c = 3 * (dx + 1) + dy + 1.
  std::pair<Key, Key> column(const Key& k, int c) const noexcept {
    const Key lo{k.x + c / 3 - 1, k.y + c % 3 - 1, k.z - 1};
    return {lo, Key{lo.x, lo.y, k.z + 1}};
  }
  Key key(const PointGrid::CellKey& cell) const noexcept { return cell; }
  // By cell, then place.
  static void sort(std::vector<CellPlace<Key>>& items, CancelPoll&) {
    std::sort(items.begin(), items.end(), [](const CellPlace<Key>& a, const CellPlace<Key>& b) {
      return before(a.cell, b.cell) || (a.cell == b.cell && a.place < b.place);
    });
  }
};

// Cell keys packed into one word, 21 bits an axis counted from one below the
// least cell, when every axis spans few enough cells that its neighbours fit
// too: the word order is the cells' order, and a comparison is one compare.
struct PackedCells {
  using Key = std::uint64_t;
  static constexpr int kBits = 21;
  static constexpr std::int64_t kSpan = (std::int64_t{1} << kBits) - 3;
  PointGrid::CellKey low;  // one below the least cell on each axis

  static bool before(Key a, Key b) noexcept { return a < b; }
  std::pair<Key, Key> column(Key k, int c) const noexcept {
    const Key lo = k + (static_cast<Key>(c / 3) << (2 * kBits)) +
                   (static_cast<Key>(c % 3) << kBits) -
                   ((Key{1} << (2 * kBits)) + (Key{1} << kBits) + 1);
    return {lo, lo + 2};
  }
  Key key(const PointGrid::CellKey& cell) const noexcept {
    return (static_cast<Key>(cell.x - low.x) << (2 * kBits)) |
           (static_cast<Key>(cell.y - low.y) << kBits) | static_cast<Key>(cell.z - low.z);
  }
  // By cell, then place, for items listed by ascending place: a stable radix
  // sort of the keys, 11 bits a pass, passing over the digits every key
  // shares (a flat model's z, the high bits of a small one).
  static void sort(std::vector<CellPlace<Key>>& items, CancelPoll& poll) {
    constexpr int kDigit = 11;
    constexpr Key kMask = (Key{1} << kDigit) - 1;
    Key any = 0;
    Key every = ~Key{0};
    for (const CellPlace<Key>& item : items) {
      any |= item.cell;
      every &= item.cell;
    }
    std::vector<CellPlace<Key>> spare(items.size());
    std::array<std::uint32_t, std::size_t{1} << kDigit> start{};
    for (int shift = 0; shift < 3 * kBits; shift += kDigit) {
      if ((((any ^ every) >> shift) & kMask) == 0) continue;
      poll.tick(items.size());
      start.fill(0);
      for (const CellPlace<Key>& item : items) ++start[(item.cell >> shift) & kMask];
      std::uint32_t sum = 0;
      for (std::uint32_t& s : start) sum += std::exchange(s, sum);
      for (const CellPlace<Key>& item : items) spare[start[(item.cell >> shift) & kMask]++] = item;
      items.swap(spare);
    }
  }
};

// The places within tolerance of each place, by one sweep over the places in
// cell order. Two places within tolerance lie in cells at most one apart on
// every axis (a cell is twice the tolerance), so each place's candidates are
// the places of the nine columns (x + dx, y + dy) at z - 1 to z + 1: ranges of
// the sorted list whose starts only move forward as the sweep does, so the
// sweep costs a pass per column instead of a hash probe per cell and place.
template <class Cells>
Nearby sweep_cells(const std::vector<Point3>& points,
                   const std::vector<CellPlace<PointGrid::CellKey>>& cells, const Cells& keys,
                   double tolerance, CancelPoll& poll) {
  using Key = typename Cells::Key;
  std::vector<CellPlace<Key>> sorted;
  sorted.reserve(cells.size());
  for (const auto& c : cells) sorted.push_back({keys.key(c.cell), c.place});
  Cells::sort(sorted, poll);
  // The pairs (place, near place), then grouped by place.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
  found.reserve(sorted.size());
  std::array<std::size_t, 9> column{};
  for (const CellPlace<Key>& item : sorted) {
    poll.tick();
    const Point3 p = points[item.place];
    for (int c = 0; c < 9; ++c) {
      const auto [lo, hi] = keys.column(item.cell, c);
      std::size_t& k = column[c];
      while (k < sorted.size() && Cells::before(sorted[k].cell, lo)) ++k;
      for (std::size_t q = k; q < sorted.size() && !Cells::before(hi, sorted[q].cell); ++q) {
        poll.tick();
        if (within(points[sorted[q].place], p, tolerance)) {
          found.emplace_back(item.place, sorted[q].place);
        }
      }
    }
  }
  Nearby out;
  out.start.assign(points.size() + 1, 0);
  for (const auto& f : found) ++out.start[f.first + 1];
  for (std::size_t k = 0; k < points.size(); ++k) out.start[k + 1] += out.start[k];
  out.near.resize(found.size());
  std::vector<std::uint32_t> fill(out.start.begin(), out.start.end() - 1);
  for (const auto& [place, near] : found) out.near[fill[place]++] = near;
  return out;
}

// The sweep over the finite places' cells: packed keys where the cells allow.
// Non-finite places are near nothing; nullopt when the tolerance or a
// coordinate is outside the grid's exact range (the matcher then decides).
std::optional<Nearby> nearby_by_sweep(const std::vector<Point3>& points, double tolerance,
                                      CancelPoll& poll) {
  if (!(tolerance >= tol::kMinIndexedTolerance && tolerance <= tol::kMaxIndexedTolerance)) {
    return std::nullopt;
  }
  const double size = 2.0 * tolerance;
  std::vector<CellPlace<PointGrid::CellKey>> cells;
  cells.reserve(points.size());
  PointGrid::CellKey low{INT64_MAX, INT64_MAX, INT64_MAX};
  PointGrid::CellKey high{INT64_MIN, INT64_MIN, INT64_MIN};
  for (std::size_t k = 0; k < points.size(); ++k) {
    poll.tick();
    const Point3 p = points[k];
    if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) continue;
    if (!(std::fabs(p.x / size) < tol::kMaxCellCoordinate &&
          std::fabs(p.y / size) < tol::kMaxCellCoordinate &&
          std::fabs(p.z / size) < tol::kMaxCellCoordinate)) {
      return std::nullopt;
    }
    const PointGrid::CellKey cell = PointGrid::cell_of(p, {0.0, 0.0, 0.0}, size);
    low = {std::min(low.x, cell.x), std::min(low.y, cell.y), std::min(low.z, cell.z)};
    high = {std::max(high.x, cell.x), std::max(high.y, cell.y), std::max(high.z, cell.z)};
    cells.push_back({cell, static_cast<std::uint32_t>(k)});
  }
  if (cells.empty()) return Nearby{std::vector<std::uint32_t>(points.size() + 1, 0), {}};
  if (high.x - low.x <= PackedCells::kSpan && high.y - low.y <= PackedCells::kSpan &&
      high.z - low.z <= PackedCells::kSpan) {
    const PackedCells packed{{low.x - 1, low.y - 1, low.z - 1}};
    return sweep_cells(points, cells, packed, tolerance, poll);
  }
  return sweep_cells(points, cells, WideCells{}, tolerance, poll);
}

Nearby nearby_places(const std::vector<Point3>& points, double tolerance, CancelPoll& poll) {
  if (std::optional<Nearby> swept = nearby_by_sweep(points, tolerance, poll)) {
    return std::move(*swept);
  }
  return nearby_by_matcher(points, tolerance, poll);
}

// Room for the touching pairs, so that a list is allocated once: a pair
// touches through two places near each other, so it is counted among the
// edges at a place times the edges at the places near it, halved (each near
// pair of places is seen from both sides). That count may exceed the pairs
// several times over where many places crowd together, so at most eight pairs
// an edge are reserved; a denser result grows as it goes.
std::size_t pair_room(const Places& places, const Nearby& nearby, std::size_t m) {
  std::uint64_t bound = 0;
  for (std::size_t p = 0; p + 1 < places.start.size(); ++p) {
    std::uint64_t near_edges = 0;
    for (std::uint32_t n = nearby.start[p]; n < nearby.start[p + 1]; ++n) {
      const std::uint32_t q = nearby.near[n];
      near_edges += places.start[q + 1] - places.start[q];
    }
    bound += (places.start[p + 1] - places.start[p]) * near_edges;
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(bound / 2, 8 * std::uint64_t{m}));
}

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The touching pairs (i, j) of the edges i in [begin, end), appended to out.
// The distance is symmetric, so "place q within tolerance of place p" is the
// pairwise test either way round; edge j touches edge i when one of its places
// is near one of i's. The edges of each place near an end of i, those after
// i, are ascending runs: one run is the answer as it stands, two (the common
// case: each end near its own place only) merge, more are gathered and sorted.
void pairs_of_edges(const Places& places, const Nearby& nearby, std::uint32_t begin,
                    std::uint32_t end, Pairs& out) {
  CancelPoll poll(1024);
  std::vector<std::span<const std::uint32_t>> runs;
  std::vector<std::uint32_t> gathered;
  const auto emit = [&](std::uint32_t i, std::uint32_t j) {
    if (out.empty() || out.back() != std::pair{i, j}) out.emplace_back(i, j);
  };
  for (std::uint32_t i = begin; i < end; ++i) {
    poll.tick();
    runs.clear();
    for (const std::uint32_t e : {2 * i, 2 * i + 1}) {
      const std::uint32_t p = places.of_end[e];
      for (std::uint32_t n = nearby.start[p]; n < nearby.start[p + 1]; ++n) {
        const std::uint32_t q = nearby.near[n];
        const auto first = places.edges.begin() + places.start[q];
        const auto last = places.edges.begin() + places.start[q + 1];
        const auto after = std::upper_bound(first, last, i);
        if (after != last) runs.emplace_back(&*after, static_cast<std::size_t>(last - after));
      }
    }
    if (runs.size() == 1) {
      poll.tick(runs[0].size());
      for (const std::uint32_t j : runs[0]) emit(i, j);
    } else if (runs.size() == 2) {
      poll.tick(runs[0].size() + runs[1].size());
      std::size_t x = 0;
      std::size_t y = 0;
      while (x < runs[0].size() || y < runs[1].size()) {
        const bool take_x = y == runs[1].size() || (x < runs[0].size() && runs[0][x] <= runs[1][y]);
        emit(i, take_x ? runs[0][x++] : runs[1][y++]);
      }
    } else if (runs.size() > 2) {
      gathered.clear();
      for (const std::span<const std::uint32_t> run : runs) {
        poll.tick(run.size());
        gathered.insert(gathered.end(), run.begin(), run.end());
      }
      std::sort(gathered.begin(), gathered.end());
      for (const std::uint32_t j : gathered) emit(i, j);
    }
  }
}

}  // namespace

Pairs touching_edge_pairs(const std::vector<EdgeEnds>& ends, double tolerance,
                          std::size_t edges_per_piece) {
  // A distance is never negative (or is NaN): nothing lies strictly within a
  // tolerance of 0 or less, or NaN, and the matcher would scan for it.
  if (!(tolerance > 0.0)) return {};
  CancelPoll poll(1024);
  const Places places = places_of(ends, poll);
  const Nearby nearby = nearby_places(places.points, tolerance, poll);
  const std::size_t m = ends.size();
  const std::size_t room = pair_room(places, nearby, m);
  const std::size_t step = std::max<std::size_t>(edges_per_piece, 1);
  Pairs out;
  if (m <= step) {
    out.reserve(room);
    pairs_of_edges(places, nearby, 0, static_cast<std::uint32_t>(m), out);
    return out;
  }
  // Each piece of edges finds its own pairs (a pair belongs to the piece of
  // its first edge), and the pieces are joined in order: the list the serial
  // loop gives, whatever the number of threads.
  std::vector<Pairs> found((m - 1) / step + 1);
  WorkerPool::parallel_pieces(m, step, [&](std::size_t begin, std::size_t end) {
    Pairs& piece = found[begin / step];
    piece.reserve(room / m * (end - begin) + (end - begin));
    pairs_of_edges(places, nearby, static_cast<std::uint32_t>(begin),
                   static_cast<std::uint32_t>(end), piece);
  });
  std::size_t total = 0;
  for (const Pairs& piece : found) total += piece.size();
  out.reserve(total);
  for (Pairs& piece : found) {
    poll.tick(piece.size());
    out.insert(out.end(), piece.begin(), piece.end());
    Pairs().swap(piece);
  }
  return out;
}

NewGraph line_graph_of(const std::vector<EdgeEnds>& ends, double tolerance) {
  NewGraph g;
  g.pairs = touching_edge_pairs(ends, tolerance);
  g.points.reserve(ends.size());
  for (const EdgeEnds& e : ends) g.points.push_back((e.a + e.b) * 0.5);
  return g;
}

}  // namespace quorvelid::GraphUtil
