/*
 * Bridges and cut vertices by iterative depth-first searches that track discovery times and low
 * values, plus the mapping of bridge vertex pairs back to graph edges. bridge_pairs first builds a
 * compressed incidence list from the matched edge ends, so each adjacency entry knows its edge and
 * the parent edge can be skipped by identity. cut_vertices works on the Adjacency directly.
 * bridges() turns each vertex pair into the first graph edge whose ends lie within tolerance of
 * the pair's coordinates. It scans per-vertex lists of nearby edges built with the view's matcher.
 */
#include "graph/bridges.h"

#include <algorithm>
#include <limits>

#include "base/cancel.h"

namespace quorvelid::GraphUtil {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Polls are ticked once per stack step of the searches.
constexpr std::uint32_t kPollEvery = 1u << 16;

// Adjacency entries with the graph edge that made each one: list i holds
// (j, k) for edge k joining i and j, in graph edge order, as Adjacency does.
struct Incidence {
  std::vector<std::size_t> offsets;
  std::vector<std::uint32_t> neighbour;
  std::vector<std::uint32_t> edge;
};

Incidence incidence(std::uint32_t n, std::span<const std::optional<std::uint32_t>> start_match,
                    std::span<const std::optional<std::uint32_t>> end_match) {
  // An edge joins only when both ends are matched and land on different vertices; any other edge
  // adds no entry to either list.
  const auto joins = [&](std::size_t k) {
    return start_match[k] && end_match[k] && *start_match[k] != *end_match[k];
  };
  Incidence g;
  g.offsets.assign(static_cast<std::size_t>(n) + 1, 0);
  for (std::size_t k = 0; k < start_match.size(); ++k) {
    if (!joins(k)) continue;
    // Counts go to slot v + 1 so the prefix sum below turns them into start offsets; degrees {2,
    // 1, 1} give offsets {0, 2, 3, 4}.
    ++g.offsets[*start_match[k] + 1];
    ++g.offsets[*end_match[k] + 1];
  }
  for (std::uint32_t v = 0; v < n; ++v) g.offsets[v + 1] += g.offsets[v];
  g.neighbour.resize(g.offsets[n]);
  g.edge.resize(g.offsets[n]);
  // fill[v] is the next free slot in v's list. The second pass runs in edge order, so each list
  // stays in graph edge order.
  std::vector<std::size_t> fill(g.offsets.begin(), g.offsets.end() - 1);
  for (std::size_t k = 0; k < start_match.size(); ++k) {
    if (!joins(k)) continue;
    const std::uint32_t i = *start_match[k];
    const std::uint32_t j = *end_match[k];
    g.neighbour[fill[i]] = j;
    g.edge[fill[i]++] = static_cast<std::uint32_t>(k);
    g.neighbour[fill[j]] = i;
    g.edge[fill[j]++] = static_cast<std::uint32_t>(k);
  }
  return g;
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::uint32_t>> bridge_pairs(
    std::uint32_t n, std::span<const std::optional<std::uint32_t>> start_match,
    std::span<const std::optional<std::uint32_t>> end_match) {
  const Incidence g = incidence(n, start_match, end_match);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  // The timer is advanced before use, so the first vertex gets 1 and 0 can mean unvisited.
  std::vector<std::uint32_t> disc(n, 0);  // 0: not visited
  std::vector<std::uint32_t> low(n, 0);
  std::uint32_t timer = 0;
  // One frame per vertex on the search path: the vertex, the edge it was
  // reached by (kNone at a root) and its next adjacency entry.
  struct Frame {
    std::uint32_t u;
    std::uint32_t parent_edge;
    std::size_t next;
  };
  std::vector<Frame> stack;
  CancelPoll poll(kPollEvery);
  const auto visit = [&](std::uint32_t u, std::uint32_t parent_edge) {
    disc[u] = low[u] = ++timer;
    stack.push_back({u, parent_edge, g.offsets[u]});
  };
  for (std::uint32_t root = 0; root < n; ++root) {
    if (disc[root] != 0) continue;
    visit(root, kNone);
    while (!stack.empty()) {
      poll.tick();
      // f is not used after visit(), whose push_back can move the stack's storage.
      Frame& f = stack.back();
      const std::uint32_t u = f.u;
      if (f.next < g.offsets[u + 1]) {
        const std::size_t e = f.next++;
        const std::uint32_t v = g.neighbour[e];
        // Only the entry of the very edge u was reached by is skipped. A parallel edge to the
        // parent carries another index, so it lowers low[u] to disc(parent) and keeps that pair
        // from being a bridge.
        if (g.edge[e] == f.parent_edge) continue;
        if (disc[v] != 0) {
          // For a finished descendant disc[v] exceeds disc[u] >= low[u], so only entries to
          // ancestors can lower low[u].
          low[u] = std::min(low[u], disc[v]);
        } else {
          visit(v, g.edge[e]);
        }
        continue;
      }
      // All of u's entries are read, so u is finished and its low value is passed up to its
      // parent.
      stack.pop_back();
      if (stack.empty()) break;
      const std::uint32_t p = stack.back().u;
      low[p] = std::min(low[p], low[u]);
      // Nothing in u's subtree reaches p or above except through the tree edge, so that edge is a
      // bridge. On a path 0-1-2 with disc 1, 2, 3, low[2] = 3 > 2 makes (1, 2) a bridge.
      if (low[u] > disc[p]) out.emplace_back(std::min(p, u), std::max(p, u));
    }
  }
  return out;
}

std::vector<std::uint32_t> cut_vertices(const Adjacency& adjacency) {
  const std::uint32_t n = adjacency.vertex_count();
  std::vector<std::uint32_t> disc(n, 0);  // 0: not visited
  std::vector<std::uint32_t> low(n, 0);
  std::vector<std::uint32_t> parent(n, kNone);
  std::vector<std::uint8_t> cut(n, 0);
  std::uint32_t timer = 0;
  struct Frame {
    std::uint32_t u;
    std::uint32_t children;
    std::size_t next;  // position in u's list
  };
  std::vector<Frame> stack;
  CancelPoll poll(kPollEvery);
  const auto visit = [&](std::uint32_t u) {
    disc[u] = low[u] = ++timer;
    // children counts the tree children of u that have finished.
    stack.push_back({u, 0, 0});
  };
  for (std::uint32_t root = 0; root < n; ++root) {
    if (disc[root] != 0) continue;
    visit(root);
    while (!stack.empty()) {
      poll.tick();
      Frame& f = stack.back();
      const std::uint32_t u = f.u;
      const std::span<const std::uint32_t> list = adjacency.neighbours(u);
      if (f.next < list.size()) {
        const std::uint32_t v = list[f.next++];
        if (disc[v] != 0) {
          // Every entry naming the parent is skipped; roots, with parent kNone, skip none.
          if (parent[u] == kNone || v != parent[u]) low[u] = std::min(low[u], disc[v]);
        } else {
          parent[v] = u;
          visit(v);
        }
        continue;
      }
      stack.pop_back();
      if (stack.empty()) break;
      // Back in the parent pu after searching its child u.
      Frame& up = stack.back();
      const std::uint32_t pu = up.u;
      low[pu] = std::min(low[pu], low[u]);
      // children is read before its increment, so a root is flagged when its second child
      // finishes. A root with one subtree is never flagged.
      if (parent[pu] == kNone) {
        if (up.children >= 1) cut[pu] = 1;
      } else if (low[u] >= disc[pu]) {
        cut[pu] = 1;
      }
      ++up.children;
    }
  }
  std::vector<std::uint32_t> out;
  for (std::uint32_t v = 0; v < n; ++v) {
    if (cut[v]) out.push_back(v);
  }
  return out;
}

std::vector<EdgeHandle> bridges(const GraphView& view) {
  const std::uint32_t n = view.vertex_count();
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs =
      bridge_pairs(n, view.start_match, view.end_match);
  if (pairs.empty()) return {};
  // Per bridge end vertex, the graph edges with an end within tolerance of it,
  // ascending. An end can lie within tolerance of several graph vertices (not
  // only the one it matched), so each end lists under all of them.
  std::vector<std::uint8_t> wanted(n, 0);
  // Only vertices at a bridge end need lists of nearby edges.
  for (const auto& [a, b] : pairs) wanted[a] = wanted[b] = 1;
  std::vector<std::vector<std::uint32_t>> near(n);
  CancelPoll poll(1024);
  for (std::size_t k = 0; k < view.ends.size(); ++k) {
    poll.tick();
    const auto note = [&](std::uint32_t v) {
      // k only grows, so comparing with back() is enough to keep an edge with both ends near v
      // from being listed twice.
      if (wanted[v] && (near[v].empty() || near[v].back() != k)) {
        near[v].push_back(static_cast<std::uint32_t>(k));
      }
      return false;  // visit every vertex within tolerance
    };
    (void)view.matcher.any_within(view.ends[k].a, note);
    (void)view.matcher.any_within(view.ends[k].b, note);
  }
  const double tolerance = view.tolerance();
  std::vector<EdgeHandle> out;
  for (const auto& [a, b] : pairs) {
    const Point3 pa = view.points[a];
    const Point3 pb = view.points[b];
    // An edge that passes the test below has an end within tolerance of each of a and b, so
    // scanning either list finds it, and the shorter list is cheaper.
    const std::vector<std::uint32_t>& scan = near[a].size() <= near[b].size() ? near[a] : near[b];
    for (const std::uint32_t k : scan) {
      poll.tick();
      const EdgeEnds& e = view.ends[k];
      if ((within(e.a, pa, tolerance) && within(e.b, pb, tolerance)) ||
          (within(e.a, pb, tolerance) && within(e.b, pa, tolerance))) {
        out.push_back(view.edges[k]);
        // near lists are ascending, so the first match is the lowest-indexed graph edge.
        break;
      }
    }
  }
  return out;
}

}  // namespace quorvelid::GraphUtil
