#include "graph/partition.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/cancel.h"
#include "graph/brandes.h"

namespace quorvelid::GraphUtil {

namespace {

std::vector<std::uint32_t> identity_labels(std::uint32_t n) {
  std::vector<std::uint32_t> labels(n);
  std::iota(labels.begin(), labels.end(), 0U);
  return labels;
}

// ---- Girvan-Newman ----

// The simple graph under edge removal. Each vertex keeps its neighbours in
// ascending order with the id of the joining pair; pair ids follow the pairs
// (lower, higher) in ascending order, which is the walk order of the
// betweenness values.
struct SimpleGraph {
  std::vector<std::vector<std::uint32_t>> neighbours;
  std::vector<std::vector<std::uint32_t>> pair_ids;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  std::vector<bool> alive;
  std::size_t alive_count = 0;

  explicit SimpleGraph(const Adjacency& adj) {
    const std::uint32_t n = adj.vertex_count();
    neighbours.resize(n);
    pair_ids.resize(n);
    for (std::uint32_t v = 0; v < n; ++v) {
      const auto nb = adj.neighbours(v);
      neighbours[v].assign(nb.begin(), nb.end());
      std::sort(neighbours[v].begin(), neighbours[v].end());
      neighbours[v].erase(std::unique(neighbours[v].begin(), neighbours[v].end()),
                          neighbours[v].end());
      pair_ids[v].resize(neighbours[v].size());
    }
    // Ids in ascending (lower, higher) order: lower vertices first, each one's
    // higher neighbours ascending.
    for (std::uint32_t v = 0; v < n; ++v) {
      for (std::size_t p = 0; p < neighbours[v].size(); ++p) {
        const std::uint32_t w = neighbours[v][p];
        if (w < v) continue;
        const auto id = static_cast<std::uint32_t>(pairs.size());
        pairs.emplace_back(v, w);
        pair_ids[v][p] = id;
        const auto it = std::lower_bound(neighbours[w].begin(), neighbours[w].end(), v);
        pair_ids[w][static_cast<std::size_t>(it - neighbours[w].begin())] = id;
      }
    }
    alive.assign(pairs.size(), true);
    alive_count = pairs.size();
  }

  void remove(std::uint32_t id) {
    const auto [v, w] = pairs[id];
    for (const auto& [a, b] : {std::pair{v, w}, std::pair{w, v}}) {
      const auto it = std::lower_bound(neighbours[a].begin(), neighbours[a].end(), b);
      const auto pos = it - neighbours[a].begin();
      neighbours[a].erase(it);
      pair_ids[a].erase(pair_ids[a].begin() + pos);
    }
    alive[id] = false;
    --alive_count;
  }

  // Component numbers by breadth-first walks from each unlabelled vertex in
  // index order; the number of components.
  std::uint32_t components(std::vector<std::uint32_t>& labels, CancelPoll& poll) const {
    const auto n = static_cast<std::uint32_t>(neighbours.size());
    constexpr std::uint32_t kNone = UINT32_MAX;
    labels.assign(n, kNone);
    std::vector<std::uint32_t> queue;
    std::uint32_t count = 0;
    for (std::uint32_t s = 0; s < n; ++s) {
      if (labels[s] != kNone) continue;
      labels[s] = count;
      queue.assign(1, s);
      for (std::size_t head = 0; head < queue.size(); ++head) {
        for (const std::uint32_t w : neighbours[queue[head]]) {
          poll.tick();
          if (labels[w] == kNone) {
            labels[w] = count;
            queue.push_back(w);
          }
        }
      }
      ++count;
    }
    return count;
  }
};

// Edge betweenness of every remaining pair, summed over all sources (each pair
// counted from both directions), by breadth-first path counting and the
// backward accumulation of dependencies.
void edge_betweenness(const SimpleGraph& g, std::vector<double>& b, CancelPoll& poll) {
  const auto n = static_cast<std::uint32_t>(g.neighbours.size());
  std::fill(b.begin(), b.end(), 0.0);
  BrandesPass pass(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    const std::size_t walked = pass.run(
        s, [&](std::uint32_t v) -> const std::vector<std::uint32_t>& { return g.neighbours[v]; },
        [&](std::uint32_t w, std::size_t p, double c) { b[g.pair_ids[w][p]] += c; },
        [](std::uint32_t, double) {});
    poll.tick(walked + 1);
  }
}

}  // namespace

PartitionMethod partition_method(std::string_view lowered) noexcept {
  if (lowered == "spectral" || lowered == "fiedler") return PartitionMethod::Spectral;
  if (lowered == "girvan-newman" || lowered == "betweenness") return PartitionMethod::GirvanNewman;
  return PartitionMethod::LabelPropagation;
}

std::vector<std::uint32_t> renumber_by_first_appearance(std::span<const std::uint32_t> values) {
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::uint32_t top = 0;
  for (const std::uint32_t v : values) top = std::max(top, v);
  std::vector<std::uint32_t> number(values.empty() ? 0 : static_cast<std::size_t>(top) + 1, kNone);
  std::vector<std::uint32_t> out(values.size());
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t& num = number[values[i]];
    if (num == kNone) num = next++;
    out[i] = num;
  }
  return out;
}

std::vector<std::uint32_t> spectral_split(const Adjacency& adj, std::uint64_t k) {
  const std::uint32_t n = adj.vertex_count();
  if (n <= k) return identity_labels(n);
  const std::vector<double> x = fiedler_vector(adj);
  std::vector<std::uint32_t> labels(n);
  if (k < 3) {
    for (std::uint32_t i = 0; i < n; ++i) labels[i] = x[i] < 0.0 ? 0 : 1;
    return labels;
  }
  // The Fiedler vector is finite (sums of finite values scaled by a norm bounded
  // away from zero), so the comparison is a strict weak order.
  std::vector<std::uint32_t> order = identity_labels(n);
  // Ties keep vertex order (a stable sort of the identity order, written as a
  // total order: the library's stable sort trips the sanitizer lane's
  // allocation checks through its temporary buffer).
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return x[a] < x[b] || (x[a] == x[b] && a < b);
  });
  const std::uint64_t run = std::max<std::uint64_t>(n / k, 1);
  for (std::uint32_t p = 0; p < n; ++p) {
    labels[order[p]] = static_cast<std::uint32_t>(std::min<std::uint64_t>(p / run, k - 1));
  }
  return labels;
}

std::vector<std::uint32_t> girvan_newman(const Adjacency& adj, std::uint64_t k) {
  SimpleGraph g(adj);
  CancelPoll poll;
  std::vector<std::uint32_t> labels;
  if (k >= 2) {
    std::vector<double> b(g.pairs.size());
    while (g.alive_count > 0) {
      edge_betweenness(g, b, poll);
      // The largest value; of equal values the pair met last.
      std::uint32_t best = UINT32_MAX;
      for (std::uint32_t id = 0; id < g.pairs.size(); ++id) {
        if (!g.alive[id]) continue;
        if (best == UINT32_MAX || b[id] >= b[best]) best = id;
      }
      g.remove(best);
      if (g.components(labels, poll) >= k) break;
    }
  }
  g.components(labels, poll);
  return labels;
}

std::vector<std::uint32_t> partition_label_propagation(const Adjacency& adj) {
  const std::uint32_t n = adj.vertex_count();
  std::vector<std::uint32_t> label = identity_labels(n);
  // Labels are vertex indices: counts in a dense array, the labels met listed
  // in the order of their first entry.
  std::vector<std::uint32_t> count(n, 0);
  std::vector<std::uint32_t> met;
  CancelPoll poll;
  for (int sweep = 0; sweep < kLabelPropagationSweeps; ++sweep) {
    bool changed = false;
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto nb = adj.neighbours(i);
      if (nb.empty()) continue;
      poll.tick(nb.size());
      met.clear();
      for (const std::uint32_t j : nb) {
        if (count[label[j]]++ == 0) met.push_back(label[j]);
      }
      std::uint32_t best = met.front();
      for (const std::uint32_t l : met) {
        if (count[l] >= count[best]) best = l;
      }
      for (const std::uint32_t l : met) count[l] = 0;
      if (best != label[i]) {
        label[i] = best;
        changed = true;
      }
    }
    if (!changed) break;
  }
  return renumber_by_first_appearance(label);
}

std::vector<std::uint32_t> partition(const Adjacency& adj, PartitionMethod method,
                                     std::optional<std::uint64_t> k) {
  if (adj.vertex_count() == 0) return {};
  const std::uint64_t parts = k.value_or(kDefaultPartCount);
  switch (method) {
    case PartitionMethod::Spectral:
      return spectral_split(adj, parts);
    case PartitionMethod::GirvanNewman:
      return girvan_newman(adj, parts);
    case PartitionMethod::LabelPropagation:
      break;
  }
  return partition_label_propagation(adj);
}

}  // namespace quorvelid::GraphUtil
