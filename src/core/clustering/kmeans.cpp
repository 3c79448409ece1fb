#include "clustering/kmeans.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/cancel.h"

namespace quorvelid::Cluster::kmeans {

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

inline double squared_distance(Point3 a, Point3 b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return (dx * dx + dy * dy) + dz * dz;
}

// The nearest centroid by squared distance: the search starts at the largest
// finite double with index 0 and only a strictly smaller distance replaces the
// best, so ties go to the lowest index and all-NaN distances give 0.
inline std::uint64_t nearest(Point3 p, const std::vector<Point3>& centroids) {
  double best = kLargest;
  std::uint64_t best_index = 0;
  for (std::size_t c = 0; c < centroids.size(); ++c) {
    const double d = squared_distance(p, centroids[c]);
    if (d < best) {
      best = d;
      best_index = c;
    }
  }
  return best_index;
}

}  // namespace

std::vector<Point3> seeds(const std::vector<Point3>& points, std::uint64_t k) {
  const std::size_t n = points.size();
  if (n == 0 || k == 0) return {};
  const std::size_t c = static_cast<std::size_t>(std::min<std::uint64_t>(n, k));
  std::vector<Point3> centroids;
  centroids.reserve(c);
  centroids.push_back(points[0]);
  // nearest_so_far[i]: the smallest squared distance from point i to the
  // centroids chosen so far, starting at the largest finite double. Folding in
  // one centroid at a time gives the minimum over all of them (a minimum does
  // not depend on the order of its operands, and a NaN never replaces it), at
  // one distance per point per centroid instead of one per pair of centroids.
  std::vector<double> nearest_so_far(n, kLargest);
  std::vector<char> used(n, 0);
  used[0] = 1;
  CancelPoll poll;
  for (std::size_t s = 1; s < c; ++s) {
    const Point3 last = centroids.back();
    double running_max = 0.0;
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = squared_distance(points[i], last);
      if (d < nearest_so_far[i]) nearest_so_far[i] = d;
      // A used point counts as distance 0, which never beats the running
      // maximum: used points are simply skipped.
      if (!used[i] && nearest_so_far[i] > running_max) {
        running_max = nearest_so_far[i];
        chosen = i;
      }
    }
    poll.tick(n);
    centroids.push_back(points[chosen]);
    used[chosen] = 1;
  }
  return centroids;
}

std::vector<std::uint64_t> labels(const std::vector<Point3>& points, std::uint64_t k,
                                  std::uint64_t max_iterations, double tolerance) {
  const std::size_t n = points.size();
  if (n == 0 || k == 0) return {};
  std::vector<Point3> centroids = seeds(points, k);
  std::vector<std::uint64_t> current(n, 0);
  if (max_iterations == 0) return current;

  const std::size_t c = centroids.size();
  std::vector<std::uint64_t> previous(n, 0);
  std::vector<Point3> sums(c);
  std::vector<std::uint64_t> counts(c);
  CancelPoll poll;
  for (std::uint64_t t = 1;; ++t) {
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
      current[i] = nearest(points[i], centroids);
      changed = changed || current[i] != previous[i];
    }
    poll.tick(n * c);
    // The previous labels of iteration 1 are a value no label takes.
    if (t > 1 && !changed) break;
    previous = current;

    std::fill(sums.begin(), sums.end(), Point3{});
    std::fill(counts.begin(), counts.end(), 0);
    for (std::size_t i = 0; i < n; ++i) {
      Point3& sum = sums[current[i]];
      sum.x += points[i].x;
      sum.y += points[i].y;
      sum.z += points[i].z;
      ++counts[current[i]];
    }
    double largest_shift = 0.0;
    for (std::size_t j = 0; j < c; ++j) {
      if (counts[j] == 0) continue;  // keeps its place, no shift
      const double count = static_cast<double>(counts[j]);
      const Point3 moved{sums[j].x / count, sums[j].y / count, sums[j].z / count};
      const double shift = std::sqrt(squared_distance(centroids[j], moved));
      if (shift > largest_shift) largest_shift = shift;  // NaN never wins
      centroids[j] = moved;
    }
    if (tolerance > largest_shift) break;
    if (t == max_iterations) break;
  }
  return current;
}

}  // namespace quorvelid::Cluster::kmeans
