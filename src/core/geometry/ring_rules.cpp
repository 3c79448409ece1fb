#include "geometry/ring_rules.h"

namespace quorvelid::Polygon::detail {

// Labels are usually numbered from 0 with few gaps: up to this many times the
// entries (and kLabelSlack more) a table of the labels seen serves, past it
// a sort.
constexpr std::size_t kLabelTable = 4;
constexpr std::size_t kLabelSlack = 64;

bool lists_a_vertex_twice(const std::vector<std::uint32_t>& labels) {
  // A face without holes numbers its ring in order: one compare per entry.
  bool in_order = true;
  for (std::size_t i = 0; i < labels.size(); ++i) in_order &= labels[i] == i;
  if (in_order) return false;
  const std::uint32_t top = labels.empty() ? 0 : *std::max_element(labels.begin(), labels.end());
  if (top < kLabelTable * labels.size() + kLabelSlack) {
    std::vector<std::uint8_t> seen(std::size_t{top} + 1, 0);
    for (const std::uint32_t l : labels) {
      if (seen[l] != 0) return true;
      seen[l] = 1;
    }
    return false;
  }
  std::vector<std::uint32_t> sorted = labels;
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

bool holds_other_entry(const std::vector<std::uint32_t>& l, const std::vector<Point3>& p,
                       std::size_t prev, std::size_t k, std::size_t next, bool bridged) {
  const Corner c = make_corner(static_cast<std::uint32_t>(prev), static_cast<std::uint32_t>(k),
                               static_cast<std::uint32_t>(next), p[prev], p[k], p[next]);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i == prev || i == k || i == next) continue;
    if (l[i] == l[prev] || l[i] == l[k] || l[i] == l[next]) continue;
    if (corner_holds(c, p[i]) || (bridged && on_cut_side(c, p[i]))) return true;
  }
  return false;
}

// Twice the ring's area, taken about its first entry, must stand above this
// fraction of the sum of the products of the lengths crossed: the rounding of
// a cross product of two vectors is about 1e-16 of their lengths' product, so
// a ring on one line stays far below it, and a face of a solid far above.
constexpr double kAreaNoise = 1e-12;

bool bounds_area(const std::vector<Point3>& p, Point3 n) {
  const Point3 o = p[0];
  double twice = 0.0;
  double scale = 0.0;
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const Point3 a = p[i] - o;
    const Point3 b = p[i + 1] - o;
    twice += dot(n, cross(a, b));
    scale += length(a) * length(b);
  }
  return std::fabs(twice) > kAreaNoise * scale;
}

}  // namespace quorvelid::Polygon::detail
