#include "topology/wire/wire.h"

#include <algorithm>

#include "base/cancel.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::Wire {

namespace {

// Edges read per hold of the edge table by a long walk: a few milliseconds.
constexpr std::size_t kEdgeChunk = std::size_t{1} << 16;

// Appends the walk's vertex at each edge of [first, last) (its start as
// walked), and after the last edge of an open wire its end; with `points`,
// each vertex's position too (read from the record its handle is read from).
// The caller holds the edge table, then the vertex table. The entries are
// made first and written in place: a stale row throws with the caller's
// lists half written, and they are dropped.
void append_walk_starts(const SharedHold<TopologyKind::Edge, TopologyKind::Vertex>& hold,
                        const WireEdges& edges, bool closed, std::size_t first, std::size_t last,
                        std::vector<VertexHandle>& out, std::vector<Point3>* points) {
  const bool open_end = !closed && last == edges.size() && last > 0;
  const std::size_t count = last - first + (open_end ? 1 : 0);
  out.resize(out.size() + count);
  VertexHandle* handle = out.data() + (out.size() - count);
  Point3* point = nullptr;
  if (points != nullptr) {
    points->resize(points->size() + count);
    point = points->data() + (points->size() - count);
  }
  const auto write = [&](std::uint32_t row) {
    const VertexRecord& v = hold.at<TopologyKind::Vertex>(row);
    *handle++ = VertexHandle{v.id, row};
    if (point != nullptr) *point++ = {v.x, v.y, v.z};
  };
  for (std::size_t i = first; i < last; ++i) {
    const EdgeRecord& e = hold.at<TopologyKind::Edge>(edges[i]);
    write(edges.forward(i) ? e.start : e.end);
  }
  if (open_end) {
    const EdgeRecord& e = hold.at<TopologyKind::Edge>(edges[last - 1]);
    write(edges.forward(last - 1) ? e.end : e.start);
  }
}

// vertices() with, when points is given, their positions.
std::vector<VertexHandle> walk_vertices(const TopologyStore& store, WireHandle wire,
                                        std::vector<Point3>* points) {
  std::vector<VertexHandle> out;
  WireEdges edge_list;
  bool closed = false;
  {
    const SharedHold<TopologyKind::Wire> hold(store);
    const WireRecord& w = hold.at<TopologyKind::Wire>(wire);
    const std::size_t n = w.edges.size();
    out.reserve(n + 1);
    if (points != nullptr) points->reserve(points->size() + n + 1);
    if (n <= kEdgeChunk) {
      append_walk_starts(hold.then<TopologyKind::Edge, TopologyKind::Vertex>(), w.edges, w.closed,
                         0, n, out, points);
      return out;
    }
    edge_list = w.edges;
    closed = w.closed;
  }
  // A long wire is read a chunk at a time, the edge table released between
  // chunks, so that a poll there may run the hook (a handler may create edges).
  // Edge ends never change, so the list is the one a single hold would read.
  for (std::size_t first = 0; first < edge_list.size(); first += kEdgeChunk) {
    check_cancel();
    const std::size_t last = std::min(first + kEdgeChunk, edge_list.size());
    append_walk_starts(SharedHold<TopologyKind::Edge, TopologyKind::Vertex>(store), edge_list,
                       closed, first, last, out, points);
  }
  return out;
}

// The handles of the wire's edges: the caller holds the wire table, then the
// edge table.
std::vector<EdgeHandle> edge_handles(const SharedHold<TopologyKind::Wire, TopologyKind::Edge>& hold,
                                     const WireEdges& edges) {
  std::vector<EdgeHandle> out;
  out.reserve(edges.size());
  for (const std::uint32_t row : edges) out.push_back(hold.handle_at<TopologyKind::Edge>(row));
  return out;
}

}  // namespace

WireHandle by_vertices(TopologyStore& store, std::vector<VertexHandle> vertices, bool close) {
  const std::size_t n = vertices.size();
  if (n < 2) throw DomainError(kWireTooShort);
  std::vector<EdgeHandle> edge_list;
  std::vector<bool> flags;
  edge_list.reserve(n);
  flags.reserve(n);
  auto append = [&](VertexHandle from, VertexHandle to) {
    const TopologyStore::DirectedEdge e = store.add_edge_directed(from, to);
    edge_list.push_back(e.edge);
    flags.push_back(e.forward);
  };
  CancelPoll poll;
  for (std::size_t i = 1; i < n; ++i) {
    poll.tick();
    append(vertices[i - 1], vertices[i]);
  }
  // With two vertices the closing edge would be the first edge again.
  if (close && n != 2) append(vertices[n - 1], vertices[0]);
  return store.add_wire(std::move(edge_list), std::move(flags), close);
}

WireHandle by_edges(TopologyStore& store, std::vector<EdgeHandle> edge_list) {
  const std::size_t n = edge_list.size();
  if (n == 0) return store.add_wire({}, {}, false);
  if (n == 1) return store.add_wire(std::move(edge_list), {true}, false);
  // The ends as vertex rows: a row names one live vertex.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
  ends.reserve(n);
  {
    const SharedHold<TopologyKind::Edge> hold(store);
    for (const EdgeHandle& e : edge_list) {
      const EdgeRecord& r = hold.at<TopologyKind::Edge>(e);
      ends.emplace_back(r.start, r.end);
    }
  }
  std::vector<bool> flags(n);
  const bool first_forward = ends[0].second == ends[1].first || ends[0].second == ends[1].second;
  flags[0] = first_forward;
  std::uint32_t walk = first_forward ? ends[0].second : ends[0].first;
  for (std::size_t i = 1; i < n; ++i) {
    if (ends[i].first == walk) {
      flags[i] = true;
      walk = ends[i].second;
    } else {
      flags[i] = false;
      walk = ends[i].first;
    }
  }
  const std::uint32_t walk_start = first_forward ? ends[0].first : ends[0].second;
  const bool closed = walk_start == walk;
  return store.add_wire(std::move(edge_list), std::move(flags), closed);
}

WireHandle reverse(TopologyStore& store, WireHandle wire) {
  std::vector<EdgeHandle> edge_list;
  std::vector<bool> flags;
  bool closed = false;
  {
    const SharedHold<TopologyKind::Wire, TopologyKind::Edge> hold(store);
    const WireRecord& r = hold.at<TopologyKind::Wire>(wire);
    edge_list = edge_handles(hold, r.edges);
    std::reverse(edge_list.begin(), edge_list.end());
    flags.reserve(r.edges.flag_count());
    for (std::size_t i = r.edges.flag_count(); i > 0; --i) flags.push_back(!r.edges.flag(i - 1));
    closed = r.closed;
  }
  return store.add_wire(std::move(edge_list), std::move(flags), closed);
}

std::vector<EdgeHandle> edges(const TopologyStore& store, WireHandle wire) {
  const SharedHold<TopologyKind::Wire, TopologyKind::Edge> hold(store);
  return edge_handles(hold, hold.at<TopologyKind::Wire>(wire).edges);
}

std::vector<bool> orientations(const TopologyStore& store, WireHandle wire) {
  return store.wires.read(wire, [](const WireRecord& r) { return r.edges.flags(); });
}

bool is_closed(const TopologyStore& store, WireHandle wire) {
  return store.wires.read(wire, [](const WireRecord& r) { return r.closed; });
}

std::vector<VertexHandle> vertices(const TopologyStore& store, WireHandle wire) {
  return walk_vertices(store, wire, nullptr);
}

std::vector<VertexHandle> vertices(const TopologyStore& store, WireHandle wire,
                                   std::vector<Point3>& points) {
  return walk_vertices(store, wire, &points);
}

std::vector<FaceHandle> faces(const TopologyStore& store, WireHandle wire) {
  return store.parents_of(wire, &WireRecord::faces);
}

Point3 center_of_mass(const TopologyStore& store, WireHandle wire) {
  const std::vector<Point3> ps = vertex_points(store, wire);
  if (ps.empty()) return {0.0, 0.0, 0.0};
  // Each coordinate summed separately from +0.0 in list order, then divided.
  Point3 sum{0.0, 0.0, 0.0};
  for (const Point3& p : ps) sum = sum + p;
  const double n = static_cast<double>(ps.size());
  return {sum.x / n, sum.y / n, sum.z / n};
}

std::vector<Point3> vertex_points(const TopologyStore& store, WireHandle wire) {
  return Vertex::points(store, vertices(store, wire));
}

std::vector<WalkEdge> walk(const TopologyStore& store, WireHandle wire) {
  const WireEdges edge_list = store.wires.read(wire, [](const WireRecord& r) { return r.edges; });
  std::vector<WalkEdge> out;
  out.reserve(edge_list.size());
  const SharedHold<TopologyKind::Edge, TopologyKind::Vertex> hold(store);
  for (std::size_t i = 0; i < edge_list.size(); ++i) {
    const EdgeRecord& e = hold.at<TopologyKind::Edge>(edge_list[i]);
    const VertexHandle s = hold.handle_at<TopologyKind::Vertex>(e.start);
    const VertexHandle t = hold.handle_at<TopologyKind::Vertex>(e.end);
    out.push_back(edge_list.forward(i) ? WalkEdge{s, t} : WalkEdge{t, s});
  }
  return out;
}

std::vector<WalkSegment> walk_segments(const TopologyStore& store, WireHandle wire) {
  return walk_segments(store, walk(store, wire));
}

std::vector<WalkSegment> walk_segments(const TopologyStore& store,
                                       const std::vector<WalkEdge>& ends) {
  std::vector<WalkSegment> out;
  out.reserve(ends.size());
  const SharedHold<TopologyKind::Vertex> hold(store);
  for (const WalkEdge& e : ends) {
    const VertexRecord& s = hold.at<TopologyKind::Vertex>(e.start);
    const VertexRecord& t = hold.at<TopologyKind::Vertex>(e.end);
    out.push_back({{s.x, s.y, s.z}, {t.x, t.y, t.z}});
  }
  return out;
}

std::optional<VertexHandle> start_vertex(const TopologyStore& store, WireHandle wire) {
  const SharedHold<TopologyKind::Wire> hold(store);
  const WireRecord& w = hold.at<TopologyKind::Wire>(wire);
  if (w.edges.empty()) return std::nullopt;
  const auto ends = hold.then<TopologyKind::Edge, TopologyKind::Vertex>();
  const EdgeRecord& e = ends.at<TopologyKind::Edge>(w.edges.front());
  return ends.handle_at<TopologyKind::Vertex>(w.edges.forward(0) ? e.start : e.end);
}

std::optional<VertexHandle> end_vertex(const TopologyStore& store, WireHandle wire) {
  const SharedHold<TopologyKind::Wire> hold(store);
  const WireRecord& w = hold.at<TopologyKind::Wire>(wire);
  if (w.edges.empty()) return std::nullopt;
  const std::size_t last = w.edges.size() - 1;
  const auto ends = hold.then<TopologyKind::Edge, TopologyKind::Vertex>();
  const EdgeRecord& e = ends.at<TopologyKind::Edge>(w.edges[last]);
  return ends.handle_at<TopologyKind::Vertex>(w.edges.forward(last) ? e.end : e.start);
}

WireHandle close(TopologyStore& store, WireHandle wire) {
  if (is_closed(store, wire)) return wire;
  std::vector<EdgeHandle> edge_list = edges(store, wire);
  if (edge_list.empty()) return wire;
  // The closing edge joins the walk's ends, whatever the stored directions.
  const VertexHandle s = *start_vertex(store, wire);
  const VertexHandle t = *end_vertex(store, wire);
  edge_list.push_back(store.add_edge(t, s));
  return by_edges(store, std::move(edge_list));
}

std::vector<WireHandle> split(TopologyStore& store, WireHandle wire) {
  const std::vector<EdgeHandle> edge_list = edges(store, wire);
  std::vector<WireHandle> out;
  out.reserve(edge_list.size());
  for (const EdgeHandle& e : edge_list) out.push_back(by_edges(store, {e}));
  return out;
}

}  // namespace quorvelid::Wire
