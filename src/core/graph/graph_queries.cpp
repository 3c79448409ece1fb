#include "graph/graph_queries.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <bit>
#include <limits>

#include "base/cancel.h"

namespace quorvelid::GraphUtil {

std::optional<std::uint32_t> nearest_point(const std::vector<Point3>& points, Point3 target) {
  double best = std::numeric_limits<double>::max();
  std::optional<std::uint32_t> result;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double d = distance(points[k], target);
    if (best > d) {
      best = d;
      result = static_cast<std::uint32_t>(k);
    }
  }
  return result;
}

bool any_coincides(const std::vector<EdgeEnds>& ends, const EdgeEnds& e, double tolerance) {
  return std::any_of(ends.begin(), ends.end(),
                     [&](const EdgeEnds& f) { return coincide(f, e, tolerance); });
}

namespace {

// The index answers for the view's own tolerance only (same bits).
bool indexed_for(const GraphView& v, double tolerance) noexcept {
  return std::bit_cast<std::uint64_t>(tolerance) == std::bit_cast<std::uint64_t>(v.tolerance());
}

constexpr std::uint32_t kLoose = UINT32_MAX;

// The graph vertex each end is (kLoose: none), by end number.
std::vector<std::uint32_t> owners_of_ends(const GraphView& v, const EdgeIndex& index) {
  const auto owner = [&](VertexHandle end) {
    const auto it = index.position_of.find(end.index);
    if (it == index.position_of.end() || v.vertices[it->second].id != end.id) return kLoose;
    return it->second;
  };
  std::vector<std::uint32_t> out(2 * v.ends.size());
  CancelPoll poll;
  for (std::size_t k = 0; k < v.ends.size(); ++k) {
    poll.tick();
    out[2 * k] = owner(v.ends[k].start);
    out[2 * k + 1] = owner(v.ends[k].end);
  }
  return out;
}

// Calls on_vertex(i) for the graph vertices within tolerance of the target
// (in the matcher's order), then on_loose(end) for the loose ends within it.
// A target that is graph vertex `lone` (kNotInGraph: none known), the only
// graph vertex within tolerance of its own coordinates, needs no search.
template <class OnVertex, class OnLoose>
void visit_near(const GraphView& v, const EdgeIndex& index, Point3 target, std::uint32_t lone,
                OnVertex&& on_vertex, OnLoose&& on_loose) {
  const auto visit = [&](std::uint32_t i) {
    on_vertex(i);
    return false;
  };
  if (lone != EdgeIndex::kNotInGraph) {
    visit(lone);
  } else {
    (void)v.matcher.any_within(target, visit);
  }
  for (const std::uint32_t end : index.loose) {
    const EdgeEnds& e = v.ends[end / 2];
    if (within(end % 2 == 0 ? e.a : e.b, target, v.tolerance())) on_loose(end);
  }
}

// Calls f(end) for every end within tolerance of the target.
template <class F>
void for_each_end_near(const GraphView& v, const EdgeIndex& index, Point3 target,
                       std::uint32_t lone, F&& f) {
  visit_near(
      v, index, target, lone,
      [&](std::uint32_t i) {
        for (std::uint32_t q = index.offsets[i]; q < index.offsets[i + 1]; ++q) {
          f(index.entries[q]);
        }
      },
      f);
}

// The number of ends within tolerance of the target.
std::size_t ends_near_count(const GraphView& v, const EdgeIndex& index, Point3 target,
                            std::uint32_t lone) {
  std::size_t count = 0;
  visit_near(
      v, index, target, lone,
      [&](std::uint32_t i) { count += index.offsets[i + 1] - index.offsets[i]; },
      [&](std::uint32_t) { ++count; });
  return count;
}

// Calls f(k) for each graph edge k to test, ascending, each once: with the
// index, those with an end within tolerance of the target; every edge
// otherwise (an edge with no end within tolerance adds nothing). expect(n) is
// called first with the number of calls to come, or a bound of it.
template <class Expect, class F>
void for_each_edge_near(const GraphView& v, Point3 target, double tolerance,
                        const std::optional<VertexHandle>& entity, Expect&& expect, F&& f) {
  if (!indexed_for(v, tolerance)) {
    expect(v.ends.size());
    for (std::size_t k = 0; k < v.ends.size(); ++k) f(static_cast<std::uint32_t>(k));
    return;
  }
  const EdgeIndex& index = edge_index_of(v);
  const std::uint32_t lone = entity ? index.lone_vertex(v, *entity) : EdgeIndex::kNotInGraph;
  if (lone != EdgeIndex::kNotInGraph && index.loose.empty()) {
    // The lone vertex's ends alone, one ascending run: the two ends of a loop
    // there come one after the other.
    const std::uint32_t first = index.offsets[lone];
    const std::uint32_t stop = index.offsets[lone + 1];
    expect(stop - first);
    std::uint32_t last = UINT32_MAX;
    for (std::uint32_t q = first; q < stop; ++q) {
      const std::uint32_t k = index.entries[q] / 2;
      if (k != last) f(k);
      last = k;
    }
    return;
  }
  // Each run of ends (one graph vertex's, then the loose ones) ascends: a
  // single run needs no sort.
  std::vector<std::uint32_t> edges;
  std::size_t runs = 0;
  std::uint32_t last = 0;
  for_each_end_near(v, index, target, lone, [&](std::uint32_t end) {
    if (edges.empty() || end < last) ++runs;
    last = end;
    edges.push_back(end / 2);
  });
  if (runs > 1) std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  expect(edges.size());
  for (const std::uint32_t k : edges) f(k);
}

}  // namespace

EdgeIndex::EdgeIndex(const GraphView& view) {
  position_of.reserve(view.vertices.size());
  for (std::size_t k = 0; k < view.vertices.size(); ++k) {
    position_of.try_emplace(view.vertices[k].index, static_cast<std::uint32_t>(k));
  }
  // Each vertex's graph vertices within tolerance through the grid; without
  // one (a tolerance the grid cannot serve) that would be a scan per vertex,
  // so the matcher answers each query instead.
  first_match.assign(view.vertices.size(), kNotInGraph);
  alone.assign(view.vertices.size(), 0);
  if (view.matcher.indexed()) {
    CancelPoll poll(1024);
    for (std::size_t k = 0; k < view.vertices.size(); ++k) {
      poll.tick();
      std::uint32_t first = kNoVertex;
      std::size_t count = 0;
      (void)view.matcher.any_within(view.points[k], [&](std::uint32_t i) {
        first = std::min(first, i);
        ++count;
        return false;
      });
      first_match[k] = first;
      alone[k] = count == 1 && first == k;
    }
  }
  const std::vector<std::uint32_t> owner = owners_of_ends(view, *this);
  offsets.assign(static_cast<std::size_t>(view.vertex_count()) + 1, 0);
  for (const std::uint32_t i : owner) {
    if (i != kLoose) ++offsets[i + 1];
  }
  for (std::size_t i = 0; i < view.vertex_count(); ++i) offsets[i + 1] += offsets[i];
  entries.resize(offsets.back());
  std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
  for (std::size_t end = 0; end < owner.size(); ++end) {
    const auto e = static_cast<std::uint32_t>(end);
    if (owner[end] == kLoose) {
      loose.push_back(e);
    } else {
      entries[fill[owner[end]]++] = e;
    }
  }
}

std::uint32_t EdgeIndex::known_match(const GraphView& view, VertexHandle vertex) const {
  const auto it = position_of.find(vertex.index);
  if (it == position_of.end() || view.vertices[it->second].id != vertex.id) return kNotInGraph;
  return first_match[it->second];  // the same entity has the same coordinates
}

std::uint32_t EdgeIndex::lone_vertex(const GraphView& view, VertexHandle vertex) const {
  const auto it = position_of.find(vertex.index);
  if (it == position_of.end() || view.vertices[it->second].id != vertex.id) return kNotInGraph;
  return alone[it->second] ? it->second : kNotInGraph;
}

std::shared_ptr<const EdgeIndex> edge_index(const GraphView& v) {
  return on_demand(*v.edge_slot, [&] { return std::make_shared<const EdgeIndex>(v); });
}

const EdgeIndex& edge_index_of(const GraphView& v) {
  return on_demand_ref(*v.edge_slot, [&] { return std::make_shared<const EdgeIndex>(v); });
}

const NearestIndex* nearest_index(const GraphView& v) {
  NearestSlot& slot = *v.nearest_slot;
  if (const NearestIndex* index = slot.published.load(std::memory_order_acquire)) return index;
  if (slot.queries.fetch_add(1, std::memory_order_relaxed) == 0) return nullptr;
  return &on_demand_ref(slot,
                        [&] { return std::make_shared<const NearestIndex>(v.points, v.vertices); });
}

bool any_coincides(const GraphView& v, const EdgeEnds& e, double tolerance) {
  if (!indexed_for(v, tolerance)) return any_coincides(v.ends, e, tolerance);
  // A coinciding edge has an end near each end of e, so the ends near either
  // end of e list every candidate. Past kFewEnds near the start, the end of e
  // with fewer near ends is walked (an edge from a hub to a leaf costs the
  // leaf's degree).
  constexpr std::size_t kFewEnds = 64;
  const EdgeIndex& index = edge_index_of(v);
  const std::uint32_t lone_a = index.lone_vertex(v, e.start);
  const std::uint32_t lone_b = index.lone_vertex(v, e.end);
  Point3 walked = e.a;
  std::uint32_t lone = lone_a;
  const std::size_t near_a = ends_near_count(v, index, e.a, lone_a);
  if (near_a > kFewEnds && ends_near_count(v, index, e.b, lone_b) < near_a) {
    walked = e.b;
    lone = lone_b;
  }
  bool found = false;
  for_each_end_near(v, index, walked, lone, [&](std::uint32_t end) {
    found = found || coincide(v.ends[end / 2], e, tolerance);
  });
  return found;
}

namespace {

// The graph vertex the other end of graph edge k matches when one end of it
// is within tolerance of the target (the start tested first).
std::optional<std::uint32_t> other_end(const GraphView& v, std::uint32_t k, Point3 target,
                                       double tolerance, bool matched) {
  const EdgeEnds& e = v.ends[k];
  if (within(e.a, target, tolerance)) return matched ? v.end_match[k] : v.match(e.b);
  if (within(e.b, target, tolerance)) return matched ? v.start_match[k] : v.match(e.a);
  return std::nullopt;
}

}  // namespace

std::vector<VertexHandle> adjacent_to(const GraphView& v, Point3 target, double tolerance,
                                      const std::optional<VertexHandle>& entity) {
  std::vector<VertexHandle> out;
  CancelPoll poll(1024);
  const bool matched = v.end_match.size() == v.ends.size();
  // A few candidates are room reserved at once; past that the list grows as
  // matches are found (most of a full scan's edges add nothing).
  constexpr std::size_t kReserved = 64;
  const auto expect = [&](std::size_t n) {
    if (n > 0) out.reserve(std::min(n, kReserved));
  };
  for_each_edge_near(v, target, tolerance, entity, expect, [&](std::uint32_t k) {
    poll.tick();
    if (const std::optional<std::uint32_t> other = other_end(v, k, target, tolerance, matched)) {
      out.push_back(v.vertices[*other]);
    }
  });
  return out;
}

bool adjacent_to_member(const GraphView& v, VertexHandle vertex, double tolerance,
                        std::vector<VertexHandle>& out) {
  const EdgeIndex* index = v.edge_slot->published.load(std::memory_order_acquire);
  if (index == nullptr || !indexed_for(v, tolerance) || !index->loose.empty()) return false;
  const std::uint32_t lone = index->lone_vertex(v, vertex);
  if (lone == EdgeIndex::kNotInGraph) return false;
  const std::uint32_t first = index->offsets[lone];
  const std::uint32_t stop = index->offsets[lone + 1];
  if (stop - first > kMemberWalk || v.end_match.size() != v.ends.size()) return false;
  // The walk of for_each_edge_near for a lone vertex, with its coordinates.
  const Point3 target = v.points[lone];
  out.clear();
  out.reserve(stop - first);
  std::uint32_t last = UINT32_MAX;
  for (std::uint32_t q = first; q < stop; ++q) {
    const std::uint32_t k = index->entries[q] / 2;
    if (k == last) continue;
    last = k;
    if (const std::optional<std::uint32_t> other = other_end(v, k, target, tolerance, true)) {
      out.push_back(v.vertices[*other]);
    }
  }
  return true;
}

std::optional<std::size_t> member_degree(const GraphView& v, VertexHandle vertex) {
  const EdgeIndex* index = v.edge_slot->published.load(std::memory_order_acquire);
  if (index == nullptr) return std::nullopt;
  const std::uint32_t known = index->known_match(v, vertex);
  if (known == EdgeIndex::kNotInGraph) return std::nullopt;
  if (known == EdgeIndex::kNoVertex) return 0;
  return v.adjacency.degree(known);
}

std::vector<std::size_t> degree_sequence(const Adjacency& adjacency) {
  // Degrees are integers below the entry count: counted, then written from the
  // largest down (the order a descending sort gives, in O(n + max degree)).
  std::vector<std::size_t> count(maximum_degree(adjacency) + 1, 0);
  for (std::uint32_t v = 0; v < adjacency.vertex_count(); ++v) ++count[adjacency.degree(v)];
  std::vector<std::size_t> out;
  out.reserve(adjacency.vertex_count());
  for (std::size_t d = count.size(); d-- > 0;) out.insert(out.end(), count[d], d);
  return out;
}

std::size_t maximum_degree(const Adjacency& adjacency) {
  std::size_t best = 0;
  for (std::uint32_t v = 0; v < adjacency.vertex_count(); ++v) {
    best = std::max(best, adjacency.degree(v));
  }
  return best;
}

std::size_t minimum_degree(const Adjacency& adjacency) {
  if (adjacency.vertex_count() == 0) return 0;
  std::size_t best = adjacency.degree(0);
  for (std::uint32_t v = 1; v < adjacency.vertex_count(); ++v) {
    best = std::min(best, adjacency.degree(v));
  }
  return best;
}

std::vector<std::uint32_t> isolated(const Adjacency& adjacency) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t v = 0; v < adjacency.vertex_count(); ++v) {
    if (adjacency.degree(v) == 0) out.push_back(v);
  }
  return out;
}

std::vector<std::vector<std::uint8_t>> adjacency_matrix(const Adjacency& adjacency) {
  const std::uint32_t n = adjacency.vertex_count();
  std::vector<std::vector<std::uint8_t>> out(n);
  CancelPoll poll(64);
  for (std::uint32_t i = 0; i < n; ++i) {
    poll.tick();
    out[i].assign(n, 0);
    for (const std::uint32_t j : adjacency.neighbours(i)) out[i][j] = 1;
  }
  return out;
}

double density(std::size_t vertex_members, std::size_t edge_members) noexcept {
  const std::uint64_t n = vertex_members;
  if (n < 2) return 0.0;
  const std::uint64_t pairs = n * (n - 1) / 2;
  return static_cast<double>(edge_members) / static_cast<double>(pairs);
}

bool is_complete(std::size_t vertex_members, std::size_t edge_members) noexcept {
  const std::uint64_t n = vertex_members;
  if (n < 2) return true;
  return edge_members == n * (n - 1) / 2;
}

}  // namespace quorvelid::GraphUtil
