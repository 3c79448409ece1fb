// Structural profile outlines. Each point is an offset (dx, dy) in the profile's
// own coordinates, computed first and then added to the origin (x = ox + dx,
// y = oy + dy; z = oz), so a profile never depends on where it is placed beyond
// that one addition. Halves are products with 0.5.
#include <array>
#include <cstddef>

#include "topology/wire/wire.h"
#include "topology/wire/wire_shapes.h"

namespace quorvelid::Wire {

namespace {

// A point relative to the profile's own (0, 0); every vertex takes z from the origin.
struct Offset {
  double dx;
  double dy;
};

// Reserves rows for only the N vertices, then creates them in array order and joins them into a
// closed wire, so the array order is the walk order.
template <std::size_t N>
WireHandle closed_profile(TopologyStore& store, Point3 origin,
                          const std::array<Offset, N>& offsets) {
  std::vector<VertexHandle> vertices = reserve_points(store, N);
  for (const Offset& o : offsets) {
    vertices.push_back(store.add_vertex(origin.x + o.dx, origin.y + o.dy, origin.z));
  }
  return by_vertices(store, std::move(vertices), true);
}

}  // namespace

WireHandle trapezoid(TopologyStore& store, Point3 origin, double width_a, double width_b,
                     double offset_a, double offset_b, double length) {
  // The bottom side runs left to right at y = 0 and the top side right to left at y = length. For
  // example, width_a 4, width_b 2, offset_a 0, offset_b 1 and length 3 give (0,0), (4,0), (3,3),
  // (1,3).
  const std::array<Offset, 4> p{{{offset_a, 0.0},
                                 {offset_a + width_a, 0.0},
                                 {offset_b + width_b, length},
                                 {offset_b, length}}};
  return closed_profile(store, origin, p);
}

WireHandle l_shape(TopologyStore& store, Point3 origin, double width, double length, double a,
                   double b) {
  // top is the underside of the arm; for example, length 10 and b 2 give 8. The leg spans x 0..a
  // up to that height, and the arm spans the full width from there to length.
  const double top = length - b;
  const std::array<Offset, 6> p{
      {{0.0, 0.0}, {a, 0.0}, {a, top}, {width, top}, {width, length}, {0.0, length}}};
  return closed_profile(store, origin, p);
}

WireHandle t_shape(TopologyStore& store, Point3 origin, double width, double length, double a,
                   double b) {
  // The stem's sides; for example, width 10 and a 2 give left 4 and right 6.
  const double left = width * 0.5 - a * 0.5;
  const double right = width * 0.5 + a * 0.5;
  // bar is the height where the top bar starts. The walk goes up the stem's right side, around the
  // bar, and back down to the stem's left side.
  const double bar = length - b;
  const std::array<Offset, 8> p{{{left, 0.0},
                                 {right, 0.0},
                                 {right, bar},
                                 {width, bar},
                                 {width, length},
                                 {0.0, length},
                                 {0.0, bar},
                                 {left, bar}}};
  return closed_profile(store, origin, p);
}

WireHandle c_shape(TopologyStore& store, Point3 origin, double width, double length, double a,
                   double c) {
  // The flanges occupy y 0..c and top..length. For example, length 10 and c 2 leave an opening
  // between y 2 and 8, from x = a out to the width.
  const double top = length - c;
  const std::array<Offset, 8> p{{{0.0, 0.0},
                                 {width, 0.0},
                                 {width, c},
                                 {a, c},
                                 {a, top},
                                 {width, top},
                                 {width, length},
                                 {0.0, length}}};
  return closed_profile(store, origin, p);
}

WireHandle i_shape(TopologyStore& store, Point3 origin, double width, double length, double a,
                   double b, double c) {
  // The web lies between left and right; the bottom flange is b thick and the top flange, starting
  // at top = length - c, is c thick.
  const double left = width * 0.5 - a * 0.5;
  const double right = width * 0.5 + a * 0.5;
  const double top = length - c;
  const std::array<Offset, 12> p{{{0.0, 0.0},
                                  {width, 0.0},
                                  {width, b},
                                  {right, b},
                                  {right, top},
                                  {width, top},
                                  {width, length},
                                  {0.0, length},
                                  {0.0, top},
                                  {left, top},
                                  {left, b},
                                  {0.0, b}}};
  return closed_profile(store, origin, p);
}

WireHandle cross_shape(TopologyStore& store, Point3 origin, double width, double length, double a,
                       double b) {
  // The vertical bar spans left..right and the horizontal bar spans low..high. For example, width
  // 10, length 8, a 2 and b 2 give x 4..6 and y 3..5.
  const double left = width * 0.5 - a * 0.5;
  const double right = width * 0.5 + a * 0.5;
  const double low = length * 0.5 - b * 0.5;
  const double high = length * 0.5 + b * 0.5;
  // The twelve points start at the bottom of the vertical bar and trace each arm in turn, ending
  // at the inner corner (left, low).
  const std::array<Offset, 12> p{{{left, 0.0},
                                  {right, 0.0},
                                  {right, low},
                                  {width, low},
                                  {width, high},
                                  {right, high},
                                  {right, length},
                                  {left, length},
                                  {left, high},
                                  {0.0, high},
                                  {0.0, low},
                                  {left, low}}};
  return closed_profile(store, origin, p);
}

}  // namespace quorvelid::Wire
