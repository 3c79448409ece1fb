// The kernel's fixed tolerances, each with the reason for its value. A
// tolerance the user passes (an argument, a default) is not here; these are
// the thresholds no call can change. Several share a value with another one
// but mean something else (a sine, a share, a squared length): each says so,
// and changing one never changes the other.
#pragma once

namespace quorvelid::tol {

// ---- geometry ----------------------------------------------------------------

// A length, an area, a volume, a Newell vector, a homogeneous weight or a
// distance to a plane at or below this counts as zero, and so does the
// cosine between a unit normal and a ray, or a component of the difference of
// two unit normals (the directions are then perpendicular, or the same). The
// one threshold of degenerate lengths, normals and plane tests: models are
// drawn at coordinates of 1e-3 to 1e6, so every feature a model means is far
// above it, while the rounding of unit-size quantities (about 1e-16) stays far
// below it.
inline constexpr double kDegenerate = 1e-10;

// The least reach (largest coordinate offset from a point of its own, about
// its extent) of a face whose Newell vector is compared with kDegenerate
// itself. A smaller face compares it with kDegenerate times the square of its
// reach over this one, the share of its squared size that a face this large
// must reach: an area-like quantity is measured against the face's own scale,
// so a cell scaled down keeps its normals, areas and volume (a square under
// 7e-6 across would fall under kDegenerate). Models draw their features at
// this size and above (the Boolean's least operand), and there the threshold
// and every result built on it stay as they are.
inline constexpr double kNormalExtent = 1e-3;

// The zero of an area-like quantity (a Newell vector, a sum of face areas) of
// something that reaches `reach` (its largest coordinate offset from a point
// of its own): kDegenerate, scaled by (reach / kNormalExtent)^2 below that
// reach. A NaN reach keeps kDegenerate.
[[nodiscard]] constexpr double degenerate_area(double reach) noexcept {
  if (!(reach < kNormalExtent)) return kDegenerate;
  const double share = reach / kNormalExtent;
  return kDegenerate * (share * share);
}

// The sine of a turn (between the sides of a face, or between a face and its
// neighbour across an edge) still taken as flat by the convexity tests: far
// below any fold a model draws, well above the rounding of unit directions.
// The same value as kDegenerate, but a slack on the sign of a turn rather
// than a test for zero: the two may change apart.
inline constexpr double kFlatSine = 1e-10;

// A projection direction whose squared length is below this selects the face
// normal. Compared with the square (no root taken), so the shortest direction
// kept is 1e-5 long; the value equals kDegenerate only by coincidence.
inline constexpr double kShortDirectionSquared = 1e-10;

// ---- the Boolean ---------------------------------------------------------------

// A point is on a Boolean plane when its signed distance is within this. That
// is far above the rounding of coordinates of order 1e3 (about 1e-13) and far
// below the merge step on which results are welded, so a point snapped to
// either side of a plane still welds with its neighbours.
inline constexpr double kPlaneEpsilon = 1e-8;

// The least margin the Boolean's region (the overlap of the operands' boxes)
// is grown by: ten times the plane tolerance, so no operand face lies in a
// plane of the region's box however small the overlap.
inline constexpr double kRegionMargin = 10.0 * kPlaneEpsilon;

// A piece whose plane is within kNearParallelSine of a Boolean plane and
// whose points all lie within kNearPlane of it is taken as lying on it
// (classify_piece): a cut there runs where two nearly equal planes cross,
// placed no better than their angle, and leaves slivers thinner than the
// merge step on both sides (a solid united with its copy turned by 1e-6
// degree). kNearPlane is a tenth of the merge step, so a piece moved onto the
// plane moves less than the weld would move it; at a sine of 1e-6 a piece
// within kNearPlane of the plane is a tenth of a unit across or more, so the
// small pieces of finely faceted solids turned by more are still cut (taken
// as on the plane, they left fine spheres turned by 1e-3 degree open).
inline constexpr double kNearPlane = 1e-7;
inline constexpr double kNearParallelSine = 1e-6;

// The merge step: coordinates are merged by their keys, round(c * 1e6), and
// welded vertices closer than one step are one. Far above the rounding of
// coordinates up to 1e6 (about 1e-10), far below any feature a model means.
inline constexpr double kMergeStep = 1e-6;
// The key of a coordinate is c times this, never c divided by kMergeStep: the
// product keeps 5e-7 on key 1 where the quotient would round below it.
inline constexpr double kMergeKeyScale = 1000000.0;

// A seam vertex lies on its chord within this share of the magnitude of its
// coordinates (besides kSeamStraight of the chord's length): the cut points
// of a plane are off by the rounding of its offset, a few thousand rounding
// steps. A share, not a length: equal to kDegenerate by coincidence.
inline constexpr double kSeamRounding = 1e-10;

// What an operand of the Boolean's general route (cutting and welding) must
// measure, each refused with its own text before the cut (past them results
// came out open, with volume 0 or "empty geometry" for a union). The other
// routes (boxes apart, box arithmetic) are exact and take any finite operand.
//
// The least extent (the largest side of its bounding box) of an operand: the
// weld merges at kMergeStep, and the pieces a faceted operand is cut into are
// a small share of its size; faceted spheres 1e-3 across come out exact to
// 1e-6, and at 3e-4 their pieces begin to merge. The weld's step is absolute,
// so this bound stays though smaller cells measure right (kNormalExtent).
inline constexpr double kMinBooleanExtent = 1e-3;
// Far out, the least extent as a share of the operand's distance from the
// origin (its largest coordinate magnitude): 2^-40, that is 2^12 spacings of
// the doubles there, so that cut points rounded to a few spacings stay apart
// where its vertices do. Unit boxes 1e12 away come out exact; 1e13 away they
// are fewer spacings across than this.
inline constexpr double kBooleanExtentShare = 0x1p-40;
// The largest coordinate magnitude of an operand: its merge keys (c times
// kMergeKeyScale) stay below 2^62, inside the 64-bit keys, which saturate past
// about 9.2e12 and would weld every point there into one. (Axis-aligned cuts
// stay exact this far out; other operands are held to kMaxTurnedCoordinate.)
inline constexpr double kMaxBooleanCoordinate = 0x1p42;
// The largest coordinate magnitude of an operand that is not an axis-aligned
// box where the cuts would cut a polygon (polygons kept or dropped whole are
// the operand's own, exact wherever it lies). Its corners are rounded to the spacing of the doubles
// where it lies, which no local frame undoes: a turned face's corners lie off its plane by up to
// half a spacing, and the cuts take a point within kPlaneEpsilon of a plane as on it. Within 2^24
// half a spacing is at most 2^-30, a tenth of kPlaneEpsilon. Measured on random pairs (solids 1e-2
// to 1e2 across, each with another overlapping it or its copy shifted or turned a little, cut in
// their local frame): as at the origin up to 6.4e7 but for a few copies turned
// by under 1e-3 degree; past that wrong in a growing share, whatever their
// size (unit solids: 1% at 1.3e8, 6% at 1e9; solids 1e2 across: 5% at 1e9).
inline constexpr double kMaxTurnedCoordinate = 0x1p24;

// ---- polygon triangulation ----------------------------------------------------

// Below this squared sine of the angle at an ear's tip (an angle under 1e-6
// radian) the ear loop's grid cannot bound how far outside the triangle its
// rounded barycentric test may accept an entry (about 4e-15 (G + extent) /
// kappa, kappa the squared sine): such a triangle is checked by a scan.
inline constexpr double kMinSine2 = 1e-12;

// A corner whose squared sine lies below this is a sliver: the denominator
// ee ff - ef ef of its barycentric test, rounded to about 3u ee ff, then holds
// fewer than two correct digits, so such corners take the side test about the
// normal. A precision bound of one test, where kMinSine2 bounds the grid's
// reach: the two are equal by coincidence and may change apart.
inline constexpr double kSliverSine2 = 1e-12;

// A face's triangles tile it when the sum of their unsigned areas equals the
// area its rings bound to this share of it. A hole left out or a triangle
// wound against the face is off by a share of the face's own size; rounding
// of the areas, sums of a few thousand products, by under 1e-13. Only a face
// off by more takes the route for rings that touch by position. A share of
// an area: equal to kDegenerate by coincidence.
inline constexpr double kTilingShare = 1e-10;

// An entry lies on another ring's edge, for rings that touch by position, when
// its distance from the edge is within this share of the edge's length: a
// point placed on an edge and turned into the plane lies off it by a few
// units of rounding, far below any gap a model draws between a hole and the
// outline.
inline constexpr double kContactShare = 1e-9;

// ---- meshes -------------------------------------------------------------------

// Where a point lies within this much (relative to its distances to the
// corners) of a triangle's plane and over the triangle or its boundary, the
// triangle's solid angle about it is not known: its sign would follow the
// signed zeros and rounding of the arithmetic. Rounding alone gives a few units
// of 1e-16 in the ratios compared; 1e-9 leaves a wide margin and still tests a
// point a thousandth of a millimetre from a piece a kilometre across.
inline constexpr double kOnSurface = 1e-9;

// ---- point grids keyed by a user tolerance ------------------------------------

// The range of the tolerance a point grid is indexed by: squares of
// differences near the tolerance stay normal (no underflow) and twice the
// tolerance stays finite. Outside it the search compares every pair.
inline constexpr double kMinIndexedTolerance = 1e-150;
inline constexpr double kMaxIndexedTolerance = 1e150;
// |x / cell| below this keeps floor(x / cell) exact to 2^-13 of a cell.
inline constexpr double kMaxCellCoordinate = 1099511627776.0;  // 2^40

// ---- graph iterations ----------------------------------------------------------

// Below this length an iterate of the Fiedler searches counts as zero and is
// not normalised. The iterates are unit vectors over the graph's vertices, not
// coordinates: the value equals kDegenerate by coincidence.
inline constexpr double kZeroNorm = 1e-10;

// The power iteration has settled when no component of its unit iterate moves
// by more than this in a step: far below any difference the sign or order of
// the components shows, and equal to kDegenerate by coincidence.
inline constexpr double kPowerSettled = 1e-10;

}  // namespace quorvelid::tol
