#include "graph/from_topology.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/worker_pool.h"
#include "graph/nearest_index.h"
#include "topology/cluster/cluster.h"
#include "topology/store/bulk.h"
#include "topology/store/handle_set.h"

namespace quorvelid::GraphUtil {

namespace {

// Rows read per hold of a table lock: long enough to amortise the lock, short
// enough that a hold stays far below the ~10 ms between cancellation polls.
constexpr std::size_t kRowsPerHold = 16384;
// A longer list is read by pieces of kRowsPerPiece rows on the worker pool,
// kRowsPerHold rows per thread of the pool in a hold (at most kPooledHold).
constexpr std::size_t kRowsPerPiece = 4096;
constexpr std::size_t kPooledHold = 8 * kRowsPerHold;

// Calls f(k, record) for every handle of the list, under shared holds of the
// table, polling the cancellation hook between holds. A list of more than
// two holds' rows is read on the pool (the workers read under the caller's
// hold): f runs on several threads at once, each k once.
template <TopologyKind K, class F>
void read_rows(const TopologyStore& store, const std::vector<Handle<K>>& handles, F&& f) {
  const bool pooled = handles.size() > 2 * kRowsPerHold && !WorkerPool::serial_only();
  const std::size_t per_hold =
      pooled ? std::min(kPooledHold, kRowsPerHold * WorkerPool::size()) : kRowsPerHold;
  for (std::size_t begin = 0; begin < handles.size(); begin += per_hold) {
    const std::size_t end = std::min(handles.size(), begin + per_hold);
    {
      const SharedHold<K> hold(store);
      const auto read = [&](std::size_t first, std::size_t last) {
        for (std::size_t k = begin + first; k < begin + last; ++k) f(k, hold.at(handles[k]));
      };
      if (pooled) {
        WorkerPool::parallel_pieces(end - begin, kRowsPerPiece, read);
      } else {
        read(0, end - begin);
      }
    }
    if (end < handles.size()) check_cancel();
  }
}

// Whether a member list is a graph list of kind K as it stands: entries of
// that kind only, each once.
template <TopologyKind K>
bool is_graph_list(const MemberList& members) noexcept {
  return members.distinct() && (members.kinds() & ~(std::uint32_t{1} << static_cast<int>(K))) == 0;
}

MemberList members_of(const TopologyStore& store, ClusterHandle cluster) {
  return store.clusters.read(cluster, [](const ClusterRecord& r) { return r.members; });
}

// Whether the ids rise strictly along the list: then no two handles are
// equal (entities made in order and listed so, the common case).
template <TopologyKind K>
bool ids_ascending(const std::vector<Handle<K>>& handles) noexcept {
  for (std::size_t k = 1; k < handles.size(); ++k) {
    if (!(handles[k - 1].id < handles[k].id)) return false;
  }
  return true;
}

// The members of the given kind, each entity once, in member order.
template <TopologyKind K>
std::vector<Handle<K>> unique_members(const MemberList& members) {
  if (is_graph_list<K>(members)) return members.as_handles<K>();
  if (members.kinds() == (std::uint32_t{1} << static_cast<int>(K))) {
    // Entries of the kind only: distinct ids need no set to tell them apart.
    std::vector<Handle<K>> listed = members.as_handles<K>();
    if (ids_ascending(listed)) return listed;
  }
  FirstSeen<K> seen;
  seen.reserve(members.size());
  members.for_each([&](TopologyHandle m) {
    if (m.kind == K) {
      seen.add(m.as<K>());
    } else {
      seen.tick();
    }
  });
  return seen.take();
}

// The graph list as a member list: the cluster's own, shared, when it is one.
template <TopologyKind K>
MemberList graph_members(const TopologyStore& store, ClusterHandle cluster) {
  MemberList members = members_of(store, cluster);
  if (is_graph_list<K>(members)) return members;
  return MemberList(unique_members<K>(members), true);
}

}  // namespace

std::vector<VertexHandle> vertex_list(const TopologyStore& store, ClusterHandle cluster) {
  return unique_members<TopologyKind::Vertex>(members_of(store, cluster));
}

std::vector<EdgeHandle> edge_list(const TopologyStore& store, ClusterHandle cluster) {
  return unique_members<TopologyKind::Edge>(members_of(store, cluster));
}

MemberList vertex_members(const TopologyStore& store, ClusterHandle cluster) {
  return graph_members<TopologyKind::Vertex>(store, cluster);
}

MemberList edge_members(const TopologyStore& store, ClusterHandle cluster) {
  return graph_members<TopologyKind::Edge>(store, cluster);
}

std::size_t member_count(const TopologyStore& store, ClusterHandle cluster) {
  return store.clusters.read(cluster, [](const ClusterRecord& r) { return r.members.size(); });
}

namespace {

void check_held(const SharedHold<TopologyKind::Cluster>& hold, GraphClusters graph) {
  if (!hold.contains<TopologyKind::Cluster>(graph.vertices)) throw StaleHandleError();
  if (!hold.contains<TopologyKind::Cluster>(graph.edges)) throw StaleHandleError();
}

Point3 point_in(const VertexRecord& r) noexcept { return Point3{r.x, r.y, r.z}; }

}  // namespace

void check(const TopologyStore& store, GraphClusters graph) {
  const SharedHold<TopologyKind::Cluster> hold(store);
  check_held(hold, graph);
}

MemberCounts live_member_counts(const TopologyStore& store, GraphClusters graph) {
  const SharedHold<TopologyKind::Cluster> hold(store);
  check_held(hold, graph);
  return {hold.at<TopologyKind::Cluster>(graph.vertices).members.size(),
          hold.at<TopologyKind::Cluster>(graph.edges).members.size()};
}

Point3 point_of(const TopologyStore& store, VertexHandle vertex) {
  return store.vertices.read(vertex, point_in);
}

Point3 live_point_of(const TopologyStore& store, VertexHandle vertex) {
  return store.vertices.read_live(vertex, point_in);
}

EdgeEnds live_ends_of(const TopologyStore& store, EdgeHandle edge) {
  EdgeEnds out{};
  store.edges.read_live(edge, [&](const EdgeRecord& r) {
    out.start = VertexHandle{0, r.start};
    out.end = VertexHandle{0, r.end};
  });
  // The vertex table is read after the edge table is released (one lock at a time).
  const SharedHold<TopologyKind::Vertex> hold(store);
  const VertexRecord& a = hold.at<TopologyKind::Vertex>(out.start);
  out.start.id = a.id;
  out.a = point_in(a);
  const VertexRecord& b = hold.at<TopologyKind::Vertex>(out.end);
  out.end.id = b.id;
  out.b = point_in(b);
  return out;
}

std::vector<Point3> points_of(const TopologyStore& store,
                              const std::vector<VertexHandle>& vertices) {
  std::vector<Point3> out(vertices.size());
  read_rows(store, vertices, [&](std::size_t k, const VertexRecord& r) {
    out[k] = Point3{r.x, r.y, r.z};
  });
  return out;
}

std::vector<EdgeEnds> ends_of(const TopologyStore& store, const std::vector<EdgeHandle>& edges) {
  std::vector<EdgeEnds> out(edges.size());
  // The ends are stored as vertex rows; each vertex's id is filled in when
  // its record is read below.
  read_rows(store, edges, [&](std::size_t k, const EdgeRecord& r) {
    out[k].start = VertexHandle{0, r.start};
    out[k].end = VertexHandle{0, r.end};
  });
  // The vertex table is read after the edge table is released (one lock at a time).
  std::vector<VertexHandle> ends(2 * edges.size());
  for (std::size_t k = 0; k < edges.size(); ++k) {
    ends[2 * k] = out[k].start;
    ends[2 * k + 1] = out[k].end;
  }
  read_rows(store, ends, [&](std::size_t k, const VertexRecord& r) {
    EdgeEnds& e = out[k / 2];
    (k % 2 == 0 ? e.start : e.end).id = r.id;
    (k % 2 == 0 ? e.a : e.b) = Point3{r.x, r.y, r.z};
  });
  return out;
}

std::optional<std::uint32_t> match(const TopologyStore& store, const GraphView& view,
                                   VertexHandle vertex) {
  return view.match(point_of(store, vertex));
}

GraphView view(const TopologyStore& store, GraphClusters graph, double tolerance, ViewParts parts) {
  std::vector<VertexHandle> vertices = vertex_list(store, graph.vertices);
  std::vector<Point3> points = points_of(store, vertices);
  GraphView v(std::move(vertices), std::move(points), tolerance);
  if (parts == ViewParts::Vertices) return v;
  v.edges = edge_list(store, graph.edges);
  v.ends = ends_of(store, v.edges);
  if (parts == ViewParts::VerticesEdges) return v;

  const std::size_t m = v.edges.size();
  v.start_match.resize(m);
  v.end_match.resize(m);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  pairs.reserve(m);
  // An edge end that is itself a graph vertex (the common case) has that
  // vertex's coordinates, so it takes that vertex's match, found once: one
  // lookup by row instead of a matcher query per end.
  tsl::robin_map<std::uint32_t, std::uint32_t> position_of;
  position_of.reserve(v.vertices.size());
  for (std::size_t k = 0; k < v.vertices.size(); ++k) {
    position_of.try_emplace(v.vertices[k].index, static_cast<std::uint32_t>(k));
  }
  constexpr std::uint32_t kUnknown = UINT32_MAX;
  constexpr std::uint32_t kNoMatch = UINT32_MAX - 1;
  std::vector<std::uint32_t> vertex_match(v.vertices.size(), kUnknown);
  const auto match_end = [&](VertexHandle end, Point3 p) -> std::optional<std::uint32_t> {
    const auto it = position_of.find(end.index);
    if (it == position_of.end() || v.vertices[it->second].id != end.id) return v.match(p);
    std::uint32_t& cached = vertex_match[it->second];
    if (cached == kUnknown) cached = v.match(p).value_or(kNoMatch);
    if (cached == kNoMatch) return std::nullopt;
    return cached;
  };
  CancelPoll poll(1024);
  for (std::size_t k = 0; k < m; ++k) {
    poll.tick();
    const std::optional<std::uint32_t> i = match_end(v.ends[k].start, v.ends[k].a);
    const std::optional<std::uint32_t> j = match_end(v.ends[k].end, v.ends[k].b);
    v.start_match[k] = i;
    v.end_match[k] = j;
    if (i && j && *i != *j) pairs.emplace_back(*i, *j);
  }
  v.adjacency = Adjacency(v.vertex_count(), pairs);
  return v;
}

std::optional<std::uint32_t> find_nearest_vertex_idx(const TopologyStore& store,
                                                     const std::vector<VertexHandle>& candidates,
                                                     VertexHandle query, double tolerance) {
  const Point3 q = point_of(store, query);
  return first_within_linear(points_of(store, candidates), q, tolerance);
}

std::optional<VertexHandle> find_nearest_vertex(const TopologyStore& store,
                                                const std::vector<VertexHandle>& candidates,
                                                VertexHandle query, double tolerance) {
  const std::optional<std::uint32_t> k =
      find_nearest_vertex_idx(store, candidates, query, tolerance);
  if (!k) return std::nullopt;
  return candidates[*k];
}

Adjacency adjacency_list(const TopologyStore& store, GraphClusters graph, double tolerance) {
  return kept_view(store, graph, tolerance)->adjacency;
}

namespace {

// What identifies a kept view: the store, the two clusters (ids are never
// reused, not even after clear()), the tolerance's bits and the parts read.
struct ViewKey {
  const TopologyStore* store;
  ClusterHandle vertices;
  ClusterHandle edges;
  std::uint64_t tolerance;
  ViewParts parts;

  bool operator==(const ViewKey&) const = default;
};

struct KeptView {
  ViewKey key;
  std::uint64_t revision;  // the store's when the reading began
  std::size_t bytes;
  std::shared_ptr<const GraphView> view;
};

template <class T>
std::size_t bytes_of(const std::vector<T>& v) noexcept {
  return v.capacity() * sizeof(T);
}

// The memory a view holds, near enough to bound the cache (the matcher's grid
// holds a position and about a cell per point).
std::size_t bytes_of(const GraphView& v) noexcept {
  return sizeof(GraphView) + bytes_of(v.vertices) + bytes_of(v.points) + bytes_of(v.edges) +
         bytes_of(v.ends) + bytes_of(v.start_match) + bytes_of(v.end_match) +
         (v.adjacency.vertex_count() + 1) * sizeof(std::size_t) +
         v.adjacency.entry_count() * sizeof(std::uint32_t) +
         v.points.size() * (sizeof(std::uint32_t) + sizeof(PointGrid::CellKey));
}

// The kept views, least recently used first, behind one mutex held only to
// look up, insert or drop (never while a view is read).
class ViewCache {
 public:
  std::shared_ptr<const GraphView> find(const ViewKey& key, std::uint64_t revision) {
    std::lock_guard lock(mutex_);
    // From the most recently used: calls in a row on one graph read one entry.
    for (auto it = kept_.end(); it != kept_.begin();) {
      --it;
      if (!(it->key == key)) continue;
      if (it->revision != revision) {
        bytes_ -= it->bytes;
        kept_.erase(it);
        return nullptr;
      }
      std::rotate(it, it + 1, kept_.end());
      return kept_.back().view;
    }
    return nullptr;
  }

  // Keeps the view, dropping the same key's older one, the store's views of
  // another revision and then the least recently used ones while over a bound.
  void keep(KeptView entry) {
    if (entry.bytes > kKeptBytes) return;
    std::vector<std::shared_ptr<const GraphView>> dropped;  // freed after the unlock
    dropped.reserve(kKeptViews + 1);
    std::lock_guard lock(mutex_);
    kept_.reserve(kKeptViews + 1);  // no allocation below
    std::erase_if(kept_, [&](KeptView& k) {
      const bool drop =
          k.key == entry.key || (k.key.store == entry.key.store && k.revision != entry.revision);
      if (drop) {
        bytes_ -= k.bytes;
        dropped.push_back(std::move(k.view));
      }
      return drop;
    });
    while (!kept_.empty() && (kept_.size() >= kKeptViews || bytes_ + entry.bytes > kKeptBytes)) {
      bytes_ -= kept_.front().bytes;
      dropped.push_back(std::move(kept_.front().view));
      kept_.erase(kept_.begin());
    }
    bytes_ += entry.bytes;
    kept_.push_back(std::move(entry));
  }

  void clear() noexcept {
    std::vector<KeptView> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(kept_);
    bytes_ = 0;
  }

  std::size_t size() noexcept {
    std::lock_guard lock(mutex_);
    return kept_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<KeptView> kept_;
  std::size_t bytes_ = 0;
};

ViewCache& view_cache() {
  static ViewCache cache;
  return cache;
}

}  // namespace

namespace {

// The view of the parts, kept or read now, and whether the cache took it.
KeptVertices kept(const TopologyStore& store, GraphClusters graph, double tolerance,
                  ViewParts parts) {
  const ViewKey key{&store, graph.vertices, graph.edges, std::bit_cast<std::uint64_t>(tolerance),
                    parts};
  // Read before the clusters: a rewrite during the reading moves it past the
  // value kept, so the next call reads afresh.
  const std::uint64_t revision = store.revision();
  if (std::shared_ptr<const GraphView> view = view_cache().find(key, revision)) {
    return {std::move(view), true};
  }
  auto fresh = std::make_shared<const GraphView>(view(store, graph, tolerance, parts));
  std::size_t bytes = bytes_of(*fresh);
  // The nearest index the vertex side is kept for, built by its first query.
  if (parts == ViewParts::Vertices) bytes += NearestIndex::bytes_for(fresh->points.size());
  if (bytes > kKeptBytes) return {std::move(fresh), false};
  try {
    view_cache().keep({key, revision, bytes, fresh});
  } catch (const std::bad_alloc&) {
    // No room to keep it: it serves this call alone.
    return {std::move(fresh), false};
  }
  return {std::move(fresh), true};
}

}  // namespace

std::shared_ptr<const GraphView> kept_view(const TopologyStore& store, GraphClusters graph,
                                           double tolerance) {
  return kept(store, graph, tolerance, ViewParts::Adjacency).view;
}

KeptVertices kept_vertex_view(const TopologyStore& store, GraphClusters graph) {
  // No tolerance: the matcher is left without a grid (a NaN tolerance matches nothing).
  return kept(store, graph, std::numeric_limits<double>::quiet_NaN(), ViewParts::Vertices);
}

void forget_views() noexcept { view_cache().clear(); }

std::size_t kept_view_count() noexcept { return view_cache().size(); }

GraphClusters create(TopologyStore& store, const std::vector<VertexHandle>& vertices,
                     const std::vector<EdgeHandle>& edges) {
  const ClusterHandle vc = Cluster::by_vertices(store, vertices);
  const ClusterHandle ec = Cluster::by_edges(store, edges);
  return {vc, ec};
}

GraphClusters create_shared(TopologyStore& store, MemberList vertices, MemberList edges) {
  const ClusterHandle vc = store.add_cluster(std::move(vertices));
  const ClusterHandle ec = store.add_cluster(std::move(edges));
  return {vc, ec};
}

GraphClusters create(TopologyStore& store, const Members& members) {
  return create(store, members.vertices, members.edges);
}

GraphClusters join(TopologyStore& store, const std::vector<VertexHandle>& vertices,
                   const std::vector<IndexPair>& pairs) {
  store.edges.reserve(pairs.size());
  return create(store, vertices, Bulk::add_edges(store, vertices, pairs));
}

GraphClusters add_graph(TopologyStore& store, const NewGraph& graph) {
  store.vertices.reserve(graph.points.size());
  store.edges.reserve(graph.pairs.size());
  return join(store, Bulk::add_vertices(store, graph.points), graph.pairs);
}

ClusterHandle to_cluster(TopologyStore& store, GraphClusters graph) {
  const std::vector<VertexHandle> vertices = vertex_list(store, graph.vertices);
  const std::vector<EdgeHandle> edges = edge_list(store, graph.edges);
  std::vector<TopologyHandle> members;
  members.reserve(vertices.size() + edges.size());
  members.insert(members.end(), vertices.begin(), vertices.end());
  members.insert(members.end(), edges.begin(), edges.end());
  return store.add_cluster(std::move(members));
}

}  // namespace quorvelid::GraphUtil
