// Brandes' single-source pass, shared by vertex betweenness (centrality) and
// Girvan-Newman's edge betweenness (partition): a breadth-first count of
// shortest paths from the source, then the backward accumulation of
// dependencies in reverse visit order.
//
// Notation: sigma(v) the number of shortest paths from the source to v (a
// neighbour listed twice counts twice), delta(v) the dependency of the source
// on v, dist(v) the hop count (-1 unreached).
//
// Orders, which every sum keeps: sigma(w) adds sigma(v) for v in visit order,
// each v's list in stored order; w is accumulated in reverse visit order, and
// each predecessor v of w (an entry of w's list one hop nearer the source)
// receives c = (delta(w) + 1) * (sigma(v) / sigma(w)) into its own delta, so
// the order of the predecessors within w cannot change a sum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvelid::GraphUtil {

class BrandesPass {
 public:
  explicit BrandesPass(std::uint32_t n) : sigma_(n, 0.0), delta_(n, 0.0), dist_(n, -1) {
    order_.reserve(n);
  }

  // One pass from s. neighbours(v) gives v's list (a range of vertex indices;
  // lists symmetric). For every predecessor v of w met at position p of w's
  // list, on_dependency(w, p, c) after delta(v) has received c; after each w,
  // on_vertex(w, delta(w)) with its final dependency. Returns the number of
  // list entries the search read. Only what the previous pass reached is reset.
  template <class Neighbours, class OnDependency, class OnVertex>
  std::size_t run(std::uint32_t s, Neighbours&& neighbours, OnDependency&& on_dependency,
                  OnVertex&& on_vertex) {
    for (const std::uint32_t v : order_) {
      sigma_[v] = 0.0;
      delta_[v] = 0.0;
      dist_[v] = -1;
    }
    const std::size_t walked = count_paths(s, neighbours);
    for (std::size_t k = order_.size(); k-- > 0;) {
      const std::uint32_t w = order_[k];
      const std::int32_t prev = dist_[w] - 1;
      const double dw = delta_[w] + 1.0;
      const double sw = sigma_[w];
      std::size_t p = 0;
      for (const std::uint32_t v : neighbours(w)) {
        if (dist_[v] == prev) {
          const double c = dw * (sigma_[v] / sw);
          delta_[v] += c;
          on_dependency(w, p, c);
        }
        ++p;
      }
      on_vertex(w, delta_[w]);
    }
    return walked;
  }

  // The vertices the last pass reached, in visit order (the source first).
  [[nodiscard]] const std::vector<std::uint32_t>& order() const noexcept { return order_; }

 private:
  template <class Neighbours>
  std::size_t count_paths(std::uint32_t s, Neighbours& neighbours) {
    order_.assign(1, s);  // the visit order doubles as the queue
    sigma_[s] = 1.0;
    dist_[s] = 0;
    std::size_t walked = 0;
    for (std::size_t head = 0; head < order_.size(); ++head) {
      const std::uint32_t v = order_[head];
      const std::int32_t next = dist_[v] + 1;
      for (const std::uint32_t w : neighbours(v)) {
        ++walked;
        if (dist_[w] < 0) {
          dist_[w] = next;
          order_.push_back(w);
        }
        if (dist_[w] == next) sigma_[w] += sigma_[v];
      }
    }
    return walked;
  }

  std::vector<double> sigma_;
  std::vector<double> delta_;
  std::vector<std::int32_t> dist_;
  std::vector<std::uint32_t> order_;
};

}  // namespace quorvelid::GraphUtil
