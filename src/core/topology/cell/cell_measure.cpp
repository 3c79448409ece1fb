#include "topology/cell/cell_measure.h"

#include <cmath>
#include <optional>
#include <vector>

#include "base/tolerances.h"
#include "geometry/point_bounds.h"
#include "topology/cell/cell.h"
#include "topology/shell/shell.h"
#include "topology/shell/shell_measure.h"
#include "topology/shell/solid_ray_cast.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::Cell {

namespace {

constexpr double kThirtySixPi = 113.09733552923255;

}  // namespace

double area(const TopologyStore& store, CellHandle cell) {
  double total = -0.0;
  for (const ShellHandle& s : shells(store, cell)) total += Shell::area(store, s);
  return total;
}

double volume(const TopologyStore& store, CellHandle cell) {
  const std::optional<double> cached =
      store.cells.read(cell, [](const CellRecord& r) { return r.cached_volume; });
  if (cached) return *cached;
  // Nesting is counted over all shells at once: an island in a void can sit
  // in the outer shell (a Boolean puts it there) yet be material. A void
  // gives its volume negated, so the voids' sum is taken from the outer
  // shell's, as for plain voids, whose volumes are added first.
  const std::vector<ShellHandle> ss = shells(store, cell);
  std::vector<double> per_shell(ss.size(), 0.0);
  for (const Shell::NestedComponent& c : Shell::nested_components(store, ss))
    per_shell[c.shell] += c.volume;
  double g = -0.0;
  for (std::size_t i = 1; i < per_shell.size(); ++i) g += -per_shell[i];
  const double result = per_shell.front() - g;
  // Racing callers compute the same value; the last store wins.
  store.cells.write_cache(cell, [&](const CellRecord& r) { r.cached_volume = result; });
  return result;
}

std::array<double, 6> bounding_box(const TopologyStore& store, CellHandle cell) {
  return PointBounds::bounds_of(Vertex::points(store, vertices(store, cell)));
}

double compactness(const TopologyStore& store, CellHandle cell) {
  const double v = volume(store, cell);
  const double a = area(store, cell);
  if (a < tol::kDegenerate) return 0.0;
  return ((kThirtySixPi * v) * v) / ((a * a) * a);
}

Point3 center_of_mass(const TopologyStore& store, CellHandle cell) {
  return Shell::center_of_mass(store, outer_shell(store, cell));
}

bool contains_point(const TopologyStore& store, CellHandle cell, Point3 p) {
  const SolidRayCast cast(store, faces(store, cell));
  return cast.inside(p);
}

}  // namespace quorvelid::Cell
