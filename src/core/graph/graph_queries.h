// Read-only questions a graph answers about its own make-up: membership by
// position, degrees, neighbours, the adjacency matrix, density and completeness,
// and the nearest vertex, on views and lists (the store entry points are in
// topology_io).
#pragma once

#include <tsl/robin_map.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "graph/graph.h"
#include "graph/nearest_index.h"
#include "graph/view.h"

namespace quorvelid::GraphUtil {

// Position of the point nearest to the target (first of equals in list
// order), however far; nullopt for no points or when every distance is NaN or
// infinite. No tolerance takes part. One walk of the list: the view's
// nearest_index answers the same (NearestIndex::nearest_below with the largest
// finite double) without one.
[[nodiscard]] std::optional<std::uint32_t> nearest_point(const std::vector<Point3>& points,
                                                         Point3 target);
// The view's nearest-vertex index over its graph vertices, built at the
// second call on the view (O(n log n), polls) and kept with it; nullptr at the
// first, which a walk of view.points answers sooner.
[[nodiscard]] const NearestIndex* nearest_index(const GraphView& view);

// Some edge of the list coincides with the edge e (either direction).
[[nodiscard]] bool any_coincides(const std::vector<EdgeEnds>& ends, const EdgeEnds& e,
                                 double tolerance);

// The view's edge ends grouped by the graph vertex they are (the same entity,
// so the same coordinates): the ends within tolerance of a point are those of
// the graph vertices the view's matcher finds within tolerance of it, plus the
// loose ends (no graph vertex) that lie within it. End 2k is the start of graph
// edge k, end 2k + 1 its end. Built in O(n + m) and kept with the view.
struct EdgeIndex {
  explicit EdgeIndex(const GraphView& view);

  // The ends of graph vertex i at entries[offsets[i], offsets[i + 1]), ascending.
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint32_t> entries;
  std::vector<std::uint32_t> loose;  // ascending
  // The graph vertex index of each graph vertex entity, by row (id checked).
  tsl::robin_map<std::uint32_t, std::uint32_t> position_of;
  // The view's match of each graph vertex's own coordinates (kNoVertex: none).
  static constexpr std::uint32_t kNoVertex = UINT32_MAX;
  static constexpr std::uint32_t kNotInGraph = UINT32_MAX - 1;
  std::vector<std::uint32_t> first_match;
  // Whether graph vertex k is the only graph vertex within tolerance of its
  // own coordinates (0 where the matcher has no grid: unknown).
  std::vector<std::uint8_t> alone;

  // The graph vertex that the coordinates of the store vertex match when it is
  // itself a graph vertex (kNoVertex: none); kNotInGraph when it is not (ask
  // the view's matcher).
  [[nodiscard]] std::uint32_t known_match(const GraphView& view, VertexHandle vertex) const;
  // The graph vertex the store vertex is when it is alone, else kNotInGraph.
  [[nodiscard]] std::uint32_t lone_vertex(const GraphView& view, VertexHandle vertex) const;
};
// The view's edge index, built at the first call on the view (threads that
// race may each build one; the first published is kept).
[[nodiscard]] std::shared_ptr<const EdgeIndex> edge_index(const GraphView& view);
// The same for a caller that holds the view (which owns its index): after the
// first build, one load.
[[nodiscard]] const EdgeIndex& edge_index_of(const GraphView& view);

// Some edge of the view coincides with the edge e (whose handles are the
// vertices at its coordinates, as ends_of reads them): any_coincides over the
// view's ends; with the view's tolerance only the edges with an end near the
// end of e that fewer ends are near are tested (a hub costs its leaf's degree).
[[nodiscard]] bool any_coincides(const GraphView& view, const EdgeEnds& e, double tolerance);

// For each graph edge with one end within tolerance of the target (the start
// tested first): the graph vertex the other end matches, when it matches one.
// Repeats kept, in graph edge order. The view holds the vertex and edge sides;
// the ends' matches, when it holds them, are read instead of matched again,
// and with the view's tolerance only the edges its edge index lists near the
// target are tested. `entity`: the store vertex whose coordinates the target
// are, when there is one (a graph vertex alone at its place needs no search).
[[nodiscard]] std::vector<VertexHandle> adjacent_to(
    const GraphView& view, Point3 target, double tolerance,
    const std::optional<VertexHandle>& entity = std::nullopt);
// adjacent_to for a store vertex that is one of the view's graph vertices,
// alone within tolerance of its place, with the view's tolerance: the same
// list, found from the view alone (the same entity has the view's coordinates)
// in a walk of at most kMemberWalk ends that never polls. Only once the view's
// edge index is built and when the view has no loose ends; false, with out
// untouched, in any other case. 256 ends take about a microsecond, far below
// the time between polls; a larger hub takes the general way, which polls.
inline constexpr std::uint32_t kMemberWalk = 256;
[[nodiscard]] bool adjacent_to_member(const GraphView& view, VertexHandle vertex, double tolerance,
                                      std::vector<VertexHandle>& out);
// The degree of the graph vertex that a store vertex, one of the view's graph
// vertices, matches (0 for none), from the view alone: the match kept with the
// edge index. Only once the index is built and where it holds that match;
// nullopt in any other case. Constant cost, never polls.
[[nodiscard]] std::optional<std::size_t> member_degree(const GraphView& view, VertexHandle vertex);

// Degrees sorted from largest to smallest.
[[nodiscard]] std::vector<std::size_t> degree_sequence(const Adjacency& adjacency);
// The largest and smallest degree; 0 for no vertices.
[[nodiscard]] std::size_t maximum_degree(const Adjacency& adjacency);
[[nodiscard]] std::size_t minimum_degree(const Adjacency& adjacency);
// Graph vertex indices of degree 0, ascending.
[[nodiscard]] std::vector<std::uint32_t> isolated(const Adjacency& adjacency);
// n rows of n entries: 1 where j occurs in list i. Cost O(n^2) entries.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> adjacency_matrix(const Adjacency& adjacency);

// m / (n (n - 1) / 2) on member counts, 0.0 for n < 2; not capped at 1.
[[nodiscard]] double density(std::size_t vertex_members, std::size_t edge_members) noexcept;
// n < 2, or m equals n (n - 1) / 2: only the counts are compared.
[[nodiscard]] bool is_complete(std::size_t vertex_members, std::size_t edge_members) noexcept;

}  // namespace quorvelid::GraphUtil
