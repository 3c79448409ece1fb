/*
 * Computes a Boolean operation on two axis-aligned boxes, each given as six numbers (the min
 * corner, then the max corner), when the exact result is one box or nothing. One pass over the
 * three axes gathers the overlap bounds and both containment flags, and each operation then reads
 * them. nullopt sends the pair on to the general route.
 */
#include "boolean/box_arithmetic.h"

#include <array>
#include <cmath>

namespace quorvelid::Boolean {

namespace {

using Corner = std::array<double, 3>;

BoxOutcome new_box(const Corner& lo, const Corner& hi) {
  return BoxOutcome{BoxOutcome::Kind::NewBox, Point3{lo[0], lo[1], lo[2]},
                    Point3{hi[0], hi[1], hi[2]}};
}

}  // namespace

std::optional<BoxOutcome> box_arithmetic(const Box& a, const Box& b, BooleanOperation op) {
  const Corner a0{a[0], a[1], a[2]};
  const Corner a1{a[3], a[4], a[5]};
  const Corner b0{b[0], b[1], b[2]};
  const Corner b1{b[3], b[4], b[5]};
  Corner lo{};
  Corner hi{};
  bool positive = true;  // a common volume of positive extent on every axis
  bool a_covers_b = true;
  bool b_covers_a = true;
  for (int i = 0; i < 3; ++i) {
    lo[i] = std::fmax(a0[i], b0[i]);
    hi[i] = std::fmin(a1[i], b1[i]);
    // Overlap must be strictly positive on every axis: boxes that only touch (hi == lo) give
    // NoIntersection, and for Difference they leave A unchanged.
    positive = positive && hi[i] > lo[i];
    a_covers_b = a_covers_b && a0[i] <= b0[i] && b1[i] <= a1[i];
    b_covers_a = b_covers_a && b0[i] <= a0[i] && a1[i] <= b1[i];
  }
  switch (op) {
    case BooleanOperation::Intersection:
      if (!positive) return BoxOutcome{BoxOutcome::Kind::NoIntersection, {}, {}};
      return new_box(lo, hi);
    case BooleanOperation::Union: {
      if (a_covers_b) return new_box(a0, a1);
      if (b_covers_a) return new_box(b0, b1);
      int same = 0;
      int other = -1;
      for (int i = 0; i < 3; ++i) {
        // Axes match only on exactly equal bounds.
        if (a0[i] == b0[i] && a1[i] == b1[i]) {
          ++same;
        } else {
          other = i;
        }
      }
      // Example: a = [0,1]^3 and b = [0,1]x[0,1]x[1,3] give same = 2 and other = 2, and the
      // touching z ranges (1 <= 1, 0 <= 3) join into [0,1]x[0,1]x[0,3].
      if (same >= 2 && (other < 0 || (b0[other] <= a1[other] && a0[other] <= b1[other]))) {
        Corner jlo{};
        Corner jhi{};
        for (int i = 0; i < 3; ++i) {
          jlo[i] = std::fmin(a0[i], b0[i]);
          jhi[i] = std::fmax(a1[i], b1[i]);
        }
        return new_box(jlo, jhi);
      }
      // Neither box contains the other and they do not line up on two axes, so the union is not
      // one box.
      return std::nullopt;
    }
    case BooleanOperation::Difference: {
      if (!positive) return new_box(a0, a1);
      if (b_covers_a) return BoxOutcome{BoxOutcome::Kind::Empty, {}, {}};
      for (int i = 0; i < 3; ++i) {
        bool covers_others = true;
        for (int j = 0; j < 3; ++j) {
          if (j != i) covers_others = covers_others && b0[j] <= a0[j] && a1[j] <= b1[j];
        }
        if (!covers_others) continue;
        // B covers A on the other two axes; with a positive overlap it cuts
        // one end of this axis (a slab in the middle leaves two boxes).
        if (b0[i] <= a0[i] && b1[i] < a1[i]) {
          // Example: on x, a = [0,4] and b = [-1,1] leave [1,4].
          Corner rlo = a0;
          rlo[i] = b1[i];
          return new_box(rlo, a1);
        }
        if (a1[i] <= b1[i] && a0[i] < b0[i]) {
          Corner rhi = a1;
          rhi[i] = b0[i];
          return new_box(a0, rhi);
        }
      }
      // B does not cover A on two axes and cut one end of the third; the rest is not one box.
      return std::nullopt;
    }
  }
  // Reached only for an op outside the three handled cases.
  return std::nullopt;
}

}  // namespace quorvelid::Boolean
