/*
 * Turns a graph view and one label per graph vertex into the rows of a quotient graph without
 * touching the store. Member positions are summed per label first; then the adjacency is walked
 * once, and a hash set drops label pairs already seen while a vector keeps their first-found
 * order. Last, one averaged point is emitted per label value and one pair per joined label couple,
 * in a NewGraph for the caller to create.
 */
#include "graph/quotient.h"

#include <tsl/robin_set.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/errors.h"
#include "base/hash.h"

namespace quorvelid::GraphUtil {

namespace {

struct LabelPairHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const noexcept {
    // The second value is mixed before the xor, so (a, b) and (b, a) hash apart; keys are stored
    // as (min, max), so each unordered pair has one key.
    return mix64(p.first ^ mix64(p.second));
  }
};

}  // namespace

std::string quotient_label_message(std::uint64_t label, std::size_t n) {
  return "Graph.Quotient - Error: partition label " + std::to_string(label) +
         " is beyond the number of graph vertices (" + std::to_string(n) + ").";
}

NewGraph quotient_of(const GraphView& v, std::span<const std::uint64_t> partition) {
  const std::size_t n = v.vertices.size();
  if (n == 0 || partition.size() != n) return {};
  // The partition has n > 0 entries here, so max_element has an element to read.
  const std::uint64_t top = *std::max_element(partition.begin(), partition.end());
  // With n = 4, label 5 throws and label 4 passes, giving 5 labels, at least one of them without
  // members.
  if (top > n) throw DomainError(quotient_label_message(top, n));
  const std::size_t labels = static_cast<std::size_t>(top) + 1;

  // Everything is computed before the first row is appended.
  std::vector<Point3> sum(labels, Point3{0.0, 0.0, 0.0});
  std::vector<std::size_t> count(labels, 0);
  for (std::size_t i = 0; i < n; ++i) {
    Point3& s = sum[partition[i]];
    s.x += v.points[i].x;
    s.y += v.points[i].y;
    s.z += v.points[i].z;
    ++count[partition[i]];
  }
  // Label pairs in the order first found; the set only answers membership.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> joins;
  tsl::robin_set<std::pair<std::uint64_t, std::uint64_t>, LabelPairHash> joined;
  CancelPoll poll;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t a = partition[i];
    for (const std::uint32_t j : v.adjacency.neighbours(i)) {
      poll.tick();
      const std::uint64_t b = partition[j];
      if (a == b) continue;
      // An entry from part 2 to part 0 stores key (0, 2) and emits (2, 0); a later entry from part
      // 0 to part 2 finds the key and adds nothing.
      if (joined.insert({std::min(a, b), std::max(a, b)}).second) joins.emplace_back(a, b);
    }
  }

  NewGraph g;
  g.points.reserve(labels);
  for (std::size_t c = 0; c < labels; ++c) {
    if (count[c] != 0) {
      const double k = static_cast<double>(count[c]);
      g.points.push_back({sum[c].x / k, sum[c].y / k, sum[c].z / k});
    } else {
      // A label without members has no mean to take, so label 3 is placed at (3, 0, 0).
      g.points.push_back({static_cast<double>(c), 0.0, 0.0});
    }
  }
  // Labels are at most n, a graph vertex count: they fit the index type.
  g.pairs.reserve(joins.size());
  for (const auto& [a, b] : joins) {
    g.pairs.emplace_back(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
  }
  return g;
}

}  // namespace quorvelid::GraphUtil
