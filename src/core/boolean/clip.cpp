#include "boolean/clip.h"

#include <algorithm>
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

std::vector<std::vector<std::vector<Point3>>> clip_polygons(const std::vector<Polygon>& polygons,
                                                            const BspTree& tree, CoplanarRule rule,
                                                            bool keep_inside,
                                                            const std::optional<Box>& region) {
  std::vector<std::vector<std::vector<Point3>>> out(polygons.size());
  // Batches bound the time between two polls of the hook on this thread; the
  // grain keeps a handful of polygons per task.
  constexpr std::size_t kBatch = 8192;
  constexpr std::size_t kGrain = 8;
  for (std::size_t start = 0; start < polygons.size(); start += kBatch) {
    check_cancel();
    const std::size_t count = std::min(kBatch, polygons.size() - start);
    WorkerPool::parallel_for(count, kGrain, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = start + b; i != start + e; ++i) {
        if (cancel_requested()) return;
        const Polygon& p = polygons[i];
        if (region && !boxes_meet(ring_box(p.points), *region)) {
          if (!keep_inside) out[i].push_back(p.points);
          continue;
        }
        clip_polygon(p, tree, rule, keep_inside, out[i]);
      }
    });
  }
  check_cancel();
  return out;
}

}  // namespace quorvelid::Boolean
