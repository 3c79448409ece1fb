#include "boolean/clip.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/cancel.h"
#include "base/worker_pool.h"

namespace quorvelid::Boolean {

void clip_polygon(const Polygon& polygon, const BspTree& tree, CoplanarRule rule, bool keep_inside,
                  std::vector<std::vector<Point3>>& kept) {
  struct Step {
    std::vector<Point3> ring;
    std::int32_t node;
  };
  std::vector<Step> stack;
  stack.push_back(Step{polygon.points, tree.root});
  std::vector<Point3> front;
  std::vector<Point3> back;
  while (!stack.empty()) {
    Step step = std::move(stack.back());
    stack.pop_back();
    // Walk down while the ring stays whole; only a split pushes.
    for (;;) {
      if (step.node < 0) {
        if ((step.node == kInsideLeaf) == keep_inside) kept.push_back(std::move(step.ring));
        break;
      }
      const BspNode& node = tree.nodes[static_cast<std::size_t>(step.node)];
      const Side side = classify(node.plane, step.ring);
      if (side == Side::Front) {
        step.node = node.front;
      } else if (side == Side::Back) {
        step.node = node.back;
      } else if (side == Side::Coplanar) {
        const bool same = dot(polygon.plane.normal, node.plane.normal) > 0.0;
        const bool to_front = same ? rule.same_to_front : rule.opposite_to_front;
        step.node = to_front ? node.front : node.back;
      } else {
        split_ring(node.plane, step.ring, front, back);
        // The back part waits; the front part goes on (pieces come out front first).
        if (!back.empty()) stack.push_back(Step{std::move(back), node.back});
        back = std::vector<Point3>();
        if (front.empty()) break;
        step.ring.swap(front);
        step.node = node.front;
      }
    }
  }
}

namespace {

// Groups per cube face side: about eight planes a group, so a polygon tests
// some n/8 group bounds instead of n planes.
std::size_t grid_side(std::size_t planes) {
  const double side = std::sqrt(static_cast<double>(planes) / 48.0);
  return std::max<std::size_t>(1, static_cast<std::size_t>(side));
}

// The group of a unit normal: its dominant axis and sign (a cube face), then a
// grid cell on that face.
std::size_t group_of(Point3 n, std::size_t side) {
  const double c[3] = {n.x, n.y, n.z};
  int axis = 0;
  for (int i = 1; i < 3; ++i) {
    if (std::fabs(c[i]) > std::fabs(c[axis])) axis = i;
  }
  const double major = std::fabs(c[axis]);
  const auto cell = [&](double t) {
    const double f = major > 0.0 ? (t / major + 1.0) * 0.5 : 0.5;
    const double k = std::floor(f * static_cast<double>(side));
    return static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(side - 1)));
  };
  const std::size_t face = static_cast<std::size_t>(axis) * 2 + (c[axis] < 0.0 ? 1 : 0);
  return (face * side + cell(c[(axis + 1) % 3])) * side + cell(c[(axis + 2) % 3]);
}

}  // namespace

std::optional<ChainIndex> chain_index(const BspTree& tree) {
  if (tree.root < 0) return std::nullopt;
  ChainIndex index;
  index.planes.reserve(tree.nodes.size());
  std::int32_t at = tree.root;
  while (at >= 0) {
    // A chain visits every node once, in increasing order.
    if (index.planes.size() >= tree.nodes.size()) return std::nullopt;
    const BspNode& node = tree.nodes[static_cast<std::size_t>(at)];
    if (node.front != kOutsideLeaf) return std::nullopt;
    if (node.back >= 0 && node.back <= at) return std::nullopt;
    if (node.back < 0 && node.back != kInsideLeaf) return std::nullopt;
    index.planes.push_back(node.plane);
    at = node.back;
  }
  const std::size_t side = grid_side(index.planes.size());
  std::vector<ChainIndex::Group> cells(6 * side * side);
  for (std::size_t k = 0; k < index.planes.size(); ++k) {
    cells[group_of(index.planes[k].normal, side)].members.push_back(static_cast<std::uint32_t>(k));
  }
  for (ChainIndex::Group& g : cells) {
    if (g.members.empty()) continue;
    Point3 axis{0.0, 0.0, 0.0};
    Point3 origin{0.0, 0.0, 0.0};
    for (const std::uint32_t k : g.members) {
      const Plane& p = index.planes[k];
      axis = axis + p.normal;
      origin = origin + p.normal * p.offset;  // the plane's point nearest the origin
    }
    const double len = length(axis);
    g.axis = len > 0.0 ? axis * (1.0 / len) : index.planes[g.members[0]].normal;
    g.origin = origin * (1.0 / static_cast<double>(g.members.size()));
    g.spread = 0.0;
    g.reach = -INFINITY;
    g.near_reach = INFINITY;
    for (const std::uint32_t k : g.members) {
      const Plane& p = index.planes[k];
      const double reach = signed_distance(p, g.origin);
      g.spread = std::fmax(g.spread, length(p.normal - g.axis));
      g.reach = std::fmax(g.reach, reach);
      g.near_reach = std::fmin(g.near_reach, reach);
    }
    index.groups.push_back(std::move(g));
  }
  return index;
}

void clip_chain_polygon(const Polygon& polygon, const ChainIndex& index, CoplanarRule rule,
                        bool keep_inside, std::vector<std::vector<Point3>>& kept,
                        std::vector<std::uint32_t>& scratch) {
  // The planes the polygon's box does not lie far behind, in chain order.
  const Box box = ring_box(polygon.points);
  const Point3 lo{box[0], box[1], box[2]};
  const Point3 hi{box[3], box[4], box[5]};
  const Point3 centre = (lo + hi) * 0.5;
  const double radius = length(hi - lo) * 0.5;
  scratch.clear();
  for (const ChainIndex::Group& g : index.groups) {
    const Point3 d = centre - g.origin;
    const double along = dot(g.axis, d);
    const double off_axis = g.spread * length(d);
    if (((along - radius) - off_axis) + g.near_reach > kChainSkipMargin) {
      // Wholly in front of these planes: no inside piece.
      if (!keep_inside) kept.push_back(polygon.points);
      return;
    }
    if (((radius + along) + off_axis) + g.reach < -kChainSkipMargin) continue;
    scratch.insert(scratch.end(), g.members.begin(), g.members.end());
  }
  std::sort(scratch.begin(), scratch.end());

  // The walk of clip_polygon down the chain: the part in front of a plane is
  // outside (a piece), the part behind goes on; what is left is inside.
  const std::size_t first_piece = kept.size();
  std::vector<Point3> ring = polygon.points;
  std::vector<Point3> front;
  std::vector<Point3> back;
  bool inside = true;
  for (const std::uint32_t k : scratch) {
    const Plane& plane = index.planes[k];
    const Side side = classify(plane, ring);
    if (side == Side::Back) continue;
    if (side == Side::Coplanar) {
      const bool same = dot(polygon.plane.normal, plane.normal) > 0.0;
      if (!(same ? rule.same_to_front : rule.opposite_to_front)) continue;
    }
    if (side != Side::Spanning) {
      if (!keep_inside) kept.push_back(std::move(ring));
      inside = false;
      break;
    }
    split_ring(plane, ring, front, back);
    if (!keep_inside && !front.empty()) kept.push_back(front);
    if (back.empty()) {
      inside = false;
      break;
    }
    ring.swap(back);
  }
  if (keep_inside) {
    if (inside) kept.push_back(std::move(ring));
  } else if (!inside) {
    // No inside piece: the outside pieces tile the polygon, which is one piece.
    kept.resize(first_piece);
    kept.push_back(polygon.points);
  }
}

std::vector<std::vector<std::vector<Point3>>> clip_polygons(const std::vector<Polygon>& polygons,
                                                            const BspTree& tree, CoplanarRule rule,
                                                            bool keep_inside,
                                                            const std::optional<Box>& region) {
  std::vector<std::vector<std::vector<Point3>>> out(polygons.size());
  // Batches bound the time between two polls of the hook on this thread; the
  // grain keeps a handful of polygons per task.
  constexpr std::size_t kBatch = 8192;
  constexpr std::size_t kGrain = 8;
  const std::optional<ChainIndex> chain = chain_index(tree);
  for (std::size_t start = 0; start < polygons.size(); start += kBatch) {
    check_cancel();
    const std::size_t count = std::min(kBatch, polygons.size() - start);
    WorkerPool::parallel_for(count, kGrain, [&](std::size_t b, std::size_t e) {
      std::vector<std::uint32_t> scratch;
      for (std::size_t i = start + b; i != start + e; ++i) {
        if (cancel_requested()) return;
        const Polygon& p = polygons[i];
        if (region && !boxes_meet(ring_box(p.points), *region)) {
          if (!keep_inside) out[i].push_back(p.points);
          continue;
        }
        if (chain) {
          clip_chain_polygon(p, *chain, rule, keep_inside, out[i], scratch);
        } else {
          clip_polygon(p, tree, rule, keep_inside, out[i]);
        }
      }
    });
  }
  check_cancel();
  return out;
}

}  // namespace quorvelid::Boolean
