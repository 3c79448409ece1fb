#include "graph/line_graph.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <bit>
#include <span>

#include "base/cancel.h"
#include "base/hash.h"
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

struct ExactKeyHash {
  std::size_t operator()(const ExactKey& k) const noexcept {
    return mix64(k.x ^ mix64(k.y ^ mix64(k.z)));
  }
};

// Adding 0.0 turns -0 into 0 and keeps every other value (NaNs need not meet:
// a place of NaN touches nothing).
ExactKey exact_key(Point3 p) noexcept {
  return {std::bit_cast<std::uint64_t>(p.x + 0.0), std::bit_cast<std::uint64_t>(p.y + 0.0),
          std::bit_cast<std::uint64_t>(p.z + 0.0)};
}

Places places_of(const std::vector<EdgeEnds>& ends, CancelPoll& poll) {
  Places out;
  const std::size_t count = 2 * ends.size();
  out.of_end.resize(count);
  tsl::robin_map<ExactKey, std::uint32_t, ExactKeyHash> index;
  index.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    poll.tick();
    const Point3 p = k % 2 == 0 ? ends[k / 2].a : ends[k / 2].b;
    const auto [it, fresh] =
        index.try_emplace(exact_key(p), static_cast<std::uint32_t>(out.points.size()));
    if (fresh) out.points.push_back(p);
    out.of_end[k] = it->second;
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

Nearby nearby_places(const std::vector<Point3>& points, double tolerance, CancelPoll& poll) {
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

}  // namespace

std::vector<std::pair<std::uint32_t, std::uint32_t>> touching_edge_pairs(
    const std::vector<EdgeEnds>& ends, double tolerance) {
  // A distance is never negative (or is NaN): nothing lies strictly within a
  // tolerance of 0 or less, or NaN, and the matcher would scan for it.
  if (!(tolerance > 0.0)) return {};
  CancelPoll poll(1024);
  const Places places = places_of(ends, poll);
  const Nearby nearby = nearby_places(places.points, tolerance, poll);
  // The distance is symmetric, so "place q within tolerance of place p" is
  // the pairwise test either way round; edge j touches edge i when one of its
  // places is near one of i's. The edges of each place near an end of i,
  // those after i, are ascending runs: one run is the answer as it stands,
  // two (the common case: each end near its own place only) merge, more are
  // gathered and sorted.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  std::vector<std::span<const std::uint32_t>> runs;
  std::vector<std::uint32_t> gathered;
  const auto emit = [&](std::uint32_t i, std::uint32_t j) {
    if (out.empty() || out.back() != std::pair{i, j}) out.emplace_back(i, j);
  };
  for (std::uint32_t i = 0; i < ends.size(); ++i) {
    poll.tick();
    runs.clear();
    for (const std::uint32_t end : {2 * i, 2 * i + 1}) {
      const std::uint32_t p = places.of_end[end];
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
