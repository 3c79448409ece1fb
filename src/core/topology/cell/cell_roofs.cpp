/*
 * Builds roof solids over a base face and maps roof names to roof types. roof() sends Flat to
 * prism and Hip to pyramid_roof, and handles Gable and Shed here. Each builder reads the base with
 * roof_base and adds its new vertices. It then puts the bottom from flip_outer first and one side
 * face per base edge after it, and closes the faces into a shell and a cell.
 */
#include "topology/cell/cell_roofs.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "topology/cell/cell_roof_base.h"
#include "topology/cell/cell_round_shapes.h"
#include "topology/cell/cell_shapes.h"
#include "topology/shell/shell.h"
#include "topology/wire/wire.h"

namespace quorvelid::Cell {

namespace {

double plan_distance(Point3 a, Point3 b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// For example "HIPPED" lowers to "hipped" and gives Hip. Text of more than 8 characters, with any
// byte of 0x80 or above, or matching no name, gives Gable.
RoofType roof_type(std::string_view text) noexcept {
  // Lower-casing ASCII alone is exact here: the only character outside ASCII
  // whose lower case is ASCII is the Kelvin sign (to 'k'), and no roof name
  // has a 'k'; any other such character keeps the text from every name.
  std::string lowered;
  lowered.reserve(text.size() < 8 ? text.size() : 8);
  for (const char ch : text) {
    if (lowered.size() == 8) return RoofType::Gable;  // longer than every name
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return RoofType::Gable;
    lowered.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : ch);
  }
  if (lowered == "flat") return RoofType::Flat;
  if (lowered == "shed") return RoofType::Shed;
  if (lowered == "hip" || lowered == "hipped") return RoofType::Hip;
  return RoofType::Gable;
}

CellHandle gable_roof(TopologyStore& store, FaceHandle base, double height) {
  const RoofBase b = roof_base(store, base);
  const std::size_t n = b.vertices.size();
  // With fewer than 4 outer vertices the base is too small for a ridge, so a pyramid roof is built
  // instead.
  if (n < 4) return pyramid_roof(store, base, height);
  double min_x = b.points[0].x;
  double max_x = min_x;
  double min_y = b.points[0].y;
  double max_y = min_y;
  double sum_z = 0.0;
  for (const Point3& p : b.points) {
    min_x = std::fmin(min_x, p.x);
    max_x = std::fmax(max_x, p.x);
    min_y = std::fmin(min_y, p.y);
    max_y = std::fmax(max_y, p.y);
    sum_z += p.z;
  }
  // The ridge sits height above the mean z of the base vertices.
  const double zr = height + sum_z / static_cast<double>(n);
  Point3 ra;
  Point3 rb;
  // The ridge runs along the longer plan extent, through the middle of the other one; a tie takes
  // the x direction. For a base spanning x 0..10 and y 0..4 the ridge runs from (0, 2) to (10, 2).
  if (max_x - min_x >= max_y - min_y) {
    ra = {min_x, (max_y + min_y) * 0.5, zr};
    rb = {max_x, (max_y + min_y) * 0.5, zr};
  } else {
    ra = {(max_x + min_x) * 0.5, min_y, zr};
    rb = {(max_x + min_x) * 0.5, max_y, zr};
  }
  // Per base vertex: true when it takes rA.
  std::vector<bool> takes_a(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The comparison is strict, so a vertex equally far from both ridge ends goes to rb.
    takes_a[i] = plan_distance(b.points[i], ra) < plan_distance(b.points[i], rb);
  }
  const VertexHandle va = store.add_vertex(ra.x, ra.y, ra.z);
  const VertexHandle vb = store.add_vertex(rb.x, rb.y, rb.z);
  std::vector<FaceHandle> faces;
  faces.reserve(n + 1);
  faces.push_back(flip_outer(store, base, b));
  CancelPoll poll(256);
  for (std::size_t i = 0; i < n; ++i) {
    poll.tick();
    const std::size_t j = i + 1 == n ? 0 : i + 1;
    const VertexHandle ri = takes_a[i] ? va : vb;
    const VertexHandle rj = takes_a[j] ? va : vb;
    // When both ends of the edge go to the same ridge point the side is a triangle. Otherwise it
    // is a quadrilateral, and rj comes before ri so the ring keeps walking i to j and back.
    if (ri == rj) {
      faces.push_back(closed_face(store, {b.vertices[i], b.vertices[j], ri}));
    } else {
      faces.push_back(closed_face(store, {b.vertices[i], b.vertices[j], rj, ri}));
    }
  }
  return store.add_cell(Shell::by_faces(store, std::move(faces)), {});
}

CellHandle shed_roof(TopologyStore& store, FaceHandle base, double height) {
  const RoofBase b = roof_base(store, base);
  const std::size_t n = b.vertices.size();
  // With fewer than 3 outer vertices the roof falls back to a prism.
  if (n < 3) return prism(store, base, height);
  // The first n / 2 vertices in walking order are raised by height and the rest stay at base
  // height. With n = 4, vertices 0 and 1 are raised.
  const std::size_t half = n / 2;
  std::vector<VertexHandle> top;
  top.reserve(n);
  CancelPoll poll(256);
  for (std::size_t i = 0; i < n; ++i) {
    poll.tick();
    const Point3& p = b.points[i];
    top.push_back(store.add_vertex(p.x, p.y, i < half ? p.z + height : p.z));
  }
  std::vector<FaceHandle> faces;
  faces.reserve(n + 2);
  faces.push_back(flip_outer(store, base, b));
  // The top face goes through the new vertices in base walking order.
  faces.push_back(closed_face(store, top));
  for (std::size_t i = 0; i < n; ++i) {
    poll.tick();
    const std::size_t j = i + 1 == n ? 0 : i + 1;
    faces.push_back(closed_face(store, {b.vertices[i], b.vertices[j], top[j], top[i]}));
  }
  return store.add_cell(Shell::by_faces(store, std::move(faces)), {});
}

CellHandle roof(TopologyStore& store, FaceHandle base, double height, RoofType type) {
  switch (type) {
    case RoofType::Flat:
      return prism(store, base, height);
    case RoofType::Shed:
      return shed_roof(store, base, height);
    case RoofType::Hip:
      return pyramid_roof(store, base, height);
    case RoofType::Gable:
      break;
  }
  // Gable, and any value that matches no case above, falls through to here.
  return gable_roof(store, base, height);
}

}  // namespace quorvelid::Cell
