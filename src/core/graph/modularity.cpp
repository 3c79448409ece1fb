/*
 * Computes the modularity of a labelling and runs one level of Louvain local moves, both from the
 * adjacency lists alone, with each adjacency entry as one unit of weight. modularity turns
 * arbitrary 64-bit labels into dense community numbers, then sums inner entries and degrees per
 * community in one pass. louvain keeps the community degree totals current move by move and hands
 * its result to renumber_by_first_appearance. Both poll cancellation once per vertex, weighted by
 * its entry count.
 */
#include "graph/modularity.h"

#include <tsl/robin_map.h>

#include <numeric>

#include "base/cancel.h"
#include "base/hash.h"
#include "graph/partition.h"

namespace quorvelid::GraphUtil {

namespace {

struct LabelHash {
  std::size_t operator()(std::uint64_t k) const noexcept { return mix64(k); }
};

}  // namespace

double edge_weight(const Adjacency& adj) {
  double sum = 0.0;
  for (std::uint32_t i = 0; i < adj.vertex_count(); ++i) sum += static_cast<double>(adj.degree(i));
  return sum * 0.5;
}

double modularity(const Adjacency& adj, std::span<const std::uint64_t> partition,
                  double resolution) {
  const std::uint32_t n = adj.vertex_count();
  if (n == 0 || partition.size() != n) return 0.0;
  const double m = edge_weight(adj);
  // m below 1 means no edge, so returning here keeps the divisions by m and 2m below away from
  // zero.
  if (m < 1.0) return 0.0;
  // Community numbers in the order of each community's first vertex (the map
  // only numbers labels; its own order reaches nothing).
  tsl::robin_map<std::uint64_t, std::uint32_t, LabelHash> number;
  std::vector<std::uint32_t> community(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    // try_emplace stores the current map size only for a new label, so labels 7, 3, 7 become
    // communities 0, 1, 0.
    community[i] =
        number.try_emplace(partition[i], static_cast<std::uint32_t>(number.size())).first->second;
  }
  std::vector<double> inner(number.size(), 0.0);   // adjacency entries inside: 2 L_c
  std::vector<double> degree(number.size(), 0.0);  // d_c
  CancelPoll poll;
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto nb = adj.neighbours(i);
    poll.tick(nb.size() + 1);
    degree[community[i]] += static_cast<double>(nb.size());
    for (const std::uint32_t j : nb) {
      // Each inner edge is met from both ends, so inner holds 2 L_c, halved below. For a triangle
      // in one community, inner is 6, degree 6 and m 3, giving 3/3 - (6/6)^2 = 0.
      if (community[j] == community[i]) inner[community[i]] += 1.0;
    }
  }
  const double two_m = 2.0 * m;
  double q = 0.0;
  for (std::size_t c = 0; c < inner.size(); ++c) {
    const double share = degree[c] / two_m;
    q += (inner[c] * 0.5) / m - resolution * (share * share);
  }
  return q;
}

std::vector<std::uint32_t> louvain(const Adjacency& adj, double resolution,
                                   std::uint64_t max_iterations) {
  const std::uint32_t n = adj.vertex_count();
  std::vector<std::uint32_t> community(n);
  std::iota(community.begin(), community.end(), 0U);
  const double m = edge_weight(adj);
  if (n == 0 || m < 1.0 || max_iterations == 0) return community;

  std::vector<double> total(n);  // T, by community
  for (std::uint32_t i = 0; i < n; ++i) total[i] = static_cast<double>(adj.degree(i));
  // L for the visited vertex: a dense array by community, with the communities
  // met listed in the order of their first entry in the vertex's list.
  std::vector<double> links(n, 0.0);
  std::vector<std::uint32_t> met;
  const double two_m_squared = 2.0 * m * m;
  CancelPoll poll;
  std::uint64_t sweeps = 0;
  bool moved = true;
  while (moved && sweeps < max_iterations) {
    moved = false;
    ++sweeps;
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto nb = adj.neighbours(i);
      poll.tick(nb.size() + 1);
      const std::uint32_t own = community[i];
      const double k = static_cast<double>(nb.size());
      met.clear();
      for (const std::uint32_t j : nb) {
        const std::uint32_t c = community[j];
        // links is all zero between vertices, so a zero entry marks a community's first meeting.
        // met keeps first-entry order, which decides ties.
        if (links[c] == 0.0) met.push_back(c);
        links[c] += 1.0;
      }
      const double own_links = links[own];
      // Taking i out of its own total makes staying put the zero-gain baseline.
      const double own_rest = total[own] - k;  // T[own] without i
      std::uint32_t best = own;
      // Starting at 0 moves a vertex only on a strictly positive gain, and a NaN gain never
      // compares greater.
      double best_gain = 0.0;
      for (const std::uint32_t c : met) {
        if (c == own) continue;
        const double gain =
            (links[c] - own_links) / m - resolution * k * (total[c] - own_rest) / two_m_squared;
        if (gain > best_gain) {
          best = c;
          best_gain = gain;
        }
      }
      // Clearing only the touched entries keeps each visit proportional to the vertex's degree and
      // leaves links zero for the next vertex.
      for (const std::uint32_t c : met) links[c] = 0.0;
      if (best != own) {
        community[i] = best;
        // T changes at once, so later vertices in the same sweep see this move.
        total[own] -= k;
        total[best] += k;
        moved = true;
      }
    }
  }
  return renumber_by_first_appearance(community);
}

}  // namespace quorvelid::GraphUtil
