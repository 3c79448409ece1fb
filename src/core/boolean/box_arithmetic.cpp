#include "boolean/box_arithmetic.h"

#include <array>
#include <cmath>

#include "base/numeric.h"
#include "topology/cell/cell.h"
#include "topology/cell/cell_shapes.h"
#include "topology/face/face_measure.h"

namespace quorvelid::Boolean {

namespace {

using Corner = std::array<double, 3>;

Corner as_array(Point3 p) { return {p.x, p.y, p.z}; }

BooleanResult new_box(TopologyStore& store, const Corner& lo, const Corner& hi) {
  return BooleanResult::of(Cell::box_cell(store, Point3{lo[0], lo[1], lo[2]}, hi[0] - lo[0],
                                          hi[1] - lo[1], hi[2] - lo[2]));
}

}  // namespace

bool is_axis_aligned_box(const TopologyStore& store, CellHandle cell) {
  const std::vector<FaceHandle> faces = Cell::faces(store, cell);
  if (faces.size() != 6) return false;
  static constexpr std::array<Point3, 6> kAxes = {Point3{1.0, 0.0, 0.0}, Point3{-1.0, 0.0, 0.0},
                                                  Point3{0.0, 1.0, 0.0}, Point3{0.0, -1.0, 0.0},
                                                  Point3{0.0, 0.0, 1.0}, Point3{0.0, 0.0, -1.0}};
  std::array<bool, 6> seen{};
  for (const FaceHandle& f : faces) {
    const std::optional<Point3> n = Face::normal(store, f);
    if (!n) return false;
    const Point3 u = normalize_or_zero(*n);
    bool matched = false;
    for (std::size_t k = 0; k < kAxes.size(); ++k) {
      if (std::fabs(u.x - kAxes[k].x) <= 1e-10 && std::fabs(u.y - kAxes[k].y) <= 1e-10 &&
          std::fabs(u.z - kAxes[k].z) <= 1e-10) {
        seen[k] = true;
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  for (bool s : seen) {
    if (!s) return false;
  }
  return true;
}

std::optional<BooleanResult> boolean_axis_aligned_boxes(TopologyStore& store, Point3 pa0,
                                                        Point3 pa1, Point3 pb0, Point3 pb1,
                                                        BooleanOperation op) {
  const Corner a0 = as_array(pa0);
  const Corner a1 = as_array(pa1);
  const Corner b0 = as_array(pb0);
  const Corner b1 = as_array(pb1);
  Corner lo{};
  Corner hi{};
  bool positive = true;  // a common volume of positive extent on every axis
  bool a_covers_b = true;
  bool b_covers_a = true;
  for (int i = 0; i < 3; ++i) {
    lo[i] = std::fmax(a0[i], b0[i]);
    hi[i] = std::fmin(a1[i], b1[i]);
    positive = positive && hi[i] > lo[i];
    a_covers_b = a_covers_b && a0[i] <= b0[i] && b1[i] <= a1[i];
    b_covers_a = b_covers_a && b0[i] <= a0[i] && a1[i] <= b1[i];
  }
  switch (op) {
    case BooleanOperation::Intersection:
      if (!positive) return BooleanResult::failure(kNoIntersection);
      return new_box(store, lo, hi);
    case BooleanOperation::Union: {
      if (a_covers_b) return new_box(store, a0, a1);
      if (b_covers_a) return new_box(store, b0, b1);
      int same = 0;
      int other = -1;
      for (int i = 0; i < 3; ++i) {
        if (a0[i] == b0[i] && a1[i] == b1[i]) {
          ++same;
        } else {
          other = i;
        }
      }
      if (same >= 2 && (other < 0 || (b0[other] <= a1[other] && a0[other] <= b1[other]))) {
        Corner jlo{};
        Corner jhi{};
        for (int i = 0; i < 3; ++i) {
          jlo[i] = std::fmin(a0[i], b0[i]);
          jhi[i] = std::fmax(a1[i], b1[i]);
        }
        return new_box(store, jlo, jhi);
      }
      return std::nullopt;
    }
    case BooleanOperation::Difference: {
      if (!positive) return new_box(store, a0, a1);
      if (b_covers_a) return BooleanResult::err();
      for (int i = 0; i < 3; ++i) {
        bool covers_others = true;
        for (int j = 0; j < 3; ++j) {
          if (j != i) covers_others = covers_others && b0[j] <= a0[j] && a1[j] <= b1[j];
        }
        if (!covers_others) continue;
        // B covers A on the other two axes; with a positive overlap it cuts
        // one end of this axis (a slab in the middle leaves two boxes).
        if (b0[i] <= a0[i] && b1[i] < a1[i]) {
          Corner rlo = a0;
          rlo[i] = b1[i];
          return new_box(store, rlo, a1);
        }
        if (a1[i] <= b1[i] && a0[i] < b0[i]) {
          Corner rhi = a1;
          rhi[i] = b0[i];
          return new_box(store, a0, rhi);
        }
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace quorvelid::Boolean
