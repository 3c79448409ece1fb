#include "boolean/boolean.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/background.h"
#include "base/cancel.h"
#include "base/tolerances.h"
#include "base/worker_pool.h"
#include "boolean/box_arithmetic.h"
#include "boolean/bsp_tree.h"
#include "boolean/clip.h"
#include "boolean/insert.h"
#include "boolean/local_frame.h"
#include "boolean/operand.h"
#include "boolean/run_both.h"
#include "boolean/weld.h"

namespace quorvelid::Boolean {

namespace {

// Coplanar pieces by operation and operand (see clip.h). Same-facing
// coincident boundaries are kept once (A's for union and intersection, neither
// for difference, where B removes A's face there); opposite-facing ones are
// dropped by both, except that A keeps its face in a difference (B only
// touches it from outside).
struct Rules {
  CoplanarRule a;
  CoplanarRule b;
};

Rules rules_for(BooleanOperation op) {
  switch (op) {
    case BooleanOperation::Union:
      return {{true, false}, {false, false}};
    case BooleanOperation::Intersection:
      return {{false, true}, {true, true}};
    case BooleanOperation::Difference:
      return {{false, true}, {true, true}};
  }
  return {};
}

// The overlap of the two bounding boxes, grown on every side by a thousandth
// of its largest extent (and at least tol::kRegionMargin): no
// operand face lies in a box plane, and the cuts the box planes make stay well
// clear of the operands' own edges (a margin near the weld step would leave
// slivers between a cut and the face beside it).
Box overlap_region(const std::array<double, 6>& a, const std::array<double, 6>& b) {
  double extent = 0.0;
  for (int i = 0; i < 3; ++i) {
    extent = std::fmax(extent, std::fmin(a[i + 3], b[i + 3]) - std::fmax(a[i], b[i]));
  }
  const double margin = tol::kRegionMargin + 1e-3 * extent;
  Box r{};
  for (int i = 0; i < 3; ++i) {
    r[i] = std::fmax(a[i], b[i]) - margin;
    r[i + 3] = std::fmin(a[i + 3], b[i + 3]) + margin;
  }
  return r;
}

// Below this many ring points in the two operands together, reading them both
// costs less than a few hand-overs to the pool (tens of microseconds each): the
// caller reads them in turn. Reading runs at about a tenth of a microsecond a
// point, so at this size the two reads overlap by about 0.2 ms.
constexpr std::size_t kParallelReadPoints = std::size_t{1} << 12;

BspTree tree_of(const Operand& operand, const Box& region) {
  if (operand.convex) {
    // A chain reads the polygons in place.
    std::optional<BspTree> chain = build_chain(operand.polygons, region);
    if (chain) return std::move(*chain);
    return std::move(*build_chain(operand.polygons, std::nullopt));
  }
  // The restricted build skips polygons whose box misses the region: only the
  // others are copied for it (build_tree takes its polygons over).
  std::vector<Polygon> meeting;
  CancelPoll poll;
  for (const Polygon& p : operand.polygons) {
    poll.tick(p.points.size());
    if (boxes_meet(ring_box(p.points), region)) meeting.push_back(p);
  }
  std::optional<BspTree> tree = build_tree(std::move(meeting), region, false);
  if (tree) return std::move(*tree);
  // No boundary crosses the region: the whole tree tells whether it is inside.
  return std::move(*build_tree(operand.polygons, std::nullopt, false));
}

// True when the clipping cut some polygon (a piece has a ring of its own).
bool any_cut(const Pieces& kept) {
  return std::any_of(kept.rings.begin(), kept.rings.end(),
                     [](const std::vector<Point3>& r) { return !r.empty(); });
}

// a op b cut and welded in the local frame moved by -offset (local_frame.h;
// `region` is in that frame), the result moved back. `uncut` is returned
// instead when set and the clipping cut some polygon.
BooleanResult general_route(TopologyStore& store, Bulk::CellRings ra, Bulk::CellRings rb,
                            BooleanOperation op, const Box& region, Point3 offset,
                            const std::optional<BooleanResult>& uncut) {
  // Each face is at most one polygon; face_rings has one entry past the last.
  check_counts(std::uint64_t{ra.face_rings.size() - 1} + (rb.face_rings.size() - 1),
               std::uint64_t{ra.ring_points.size()} + rb.ring_points.size());
  Operand oa;
  Operand ob;
  BspTree tree_a;
  BspTree tree_b;
  Pieces kept_a;
  Pieces kept_b;
  std::vector<std::vector<Point3>> rings;
  std::vector<std::uint32_t> sources;
  std::vector<std::pair<VertexHandle, Point3>> reuse;
  WeldedBoundary welded;
  // Millions of small blocks among these: a stop frees them on a background
  // thread rather than before the exception can leave.
  const ReleaseOnUnwind release(oa, ob, tree_a, tree_b, kept_a, kept_b, rings, reuse, welded);
  // The operands are independent: large ones are read, their trees built and
  // their polygons clipped side by side.
  const bool parallel = !WorkerPool::serial_only() &&
                        ra.ring_points.size() + rb.ring_points.size() >= kParallelReadPoints;
  if (parallel) {
    // One task per operand reads it and builds its tree. Errors come out as
    // the serial order below reports them: A's reading, B's reading, then B's
    // tree, then A's.
    std::exception_ptr read_errors[2];
    std::exception_ptr tree_errors[2];
    const auto prepare = [&](int i, Bulk::CellRings& cell, Operand& operand, BspTree& tree) {
      try {
        operand = read_operand(std::move(cell));
      } catch (...) {
        read_errors[i] = std::current_exception();
        return;
      }
      try {
        tree = tree_of(operand, region);
      } catch (...) {
        tree_errors[i] = std::current_exception();
      }
    };
    run_both([&] { prepare(0, ra, oa, tree_a); }, [&] { prepare(1, rb, ob, tree_b); });
    for (const std::exception_ptr& e :
         {read_errors[0], read_errors[1], tree_errors[1], tree_errors[0]}) {
      if (e) std::rethrow_exception(e);
    }
    check_cancel();
  } else {
    oa = read_operand(std::move(ra));
    ob = read_operand(std::move(rb));
    check_cancel();
    tree_b = tree_of(ob, region);
    tree_a = tree_of(oa, region);
  }
  const Rules rules = rules_for(op);
  const bool keep_a_inside = op == BooleanOperation::Intersection;
  const bool keep_b_inside = op != BooleanOperation::Union;
  if (parallel) {
    // Each clipping is parallel inside, but ends waiting for its slowest
    // polygon: the two side by side keep the workers busier.
    run_both([&] { kept_a = clip_pieces(oa.polygons, tree_b, rules.a, keep_a_inside, region); },
             [&] { kept_b = clip_pieces(ob.polygons, tree_a, rules.b, keep_b_inside, region); });
    check_cancel();
  } else {
    kept_a = clip_pieces(oa.polygons, tree_b, rules.a, keep_a_inside, region);
    kept_b = clip_pieces(ob.polygons, tree_a, rules.b, keep_b_inside, region);
  }
  if (uncut && (any_cut(kept_a) || any_cut(kept_b))) return *uncut;

  // The operands' polygons are not read again: a polygon kept whole moves in.
  CancelPoll poll(4096);
  std::uint64_t points = 0;
  rings = std::move(kept_a.rings);
  for (std::size_t k = 0; k < rings.size(); ++k) {
    poll.tick();
    if (rings[k].empty()) rings[k] = std::move(oa.polygons[kept_a.polygon[k]].points);
    points += rings[k].size();
  }
  rings.reserve(rings.size() + kept_b.rings.size());
  for (std::size_t k = 0; k < kept_b.rings.size(); ++k) {
    poll.tick();
    std::vector<Point3>& r = kept_b.rings[k];
    rings.push_back(r.empty() ? std::move(ob.polygons[kept_b.polygon[k]].points) : std::move(r));
    points += rings.back().size();
    // B's pieces bound a difference from the other side.
    if (op == BooleanOperation::Difference) std::reverse(rings.back().begin(), rings.back().end());
  }
  if (rings.empty()) return BooleanResult::err();
  check_counts(rings.size(), points);
  // Each ring's polygon, B's numbered after A's: pieces of one polygon that
  // the other operand's partition cut apart are joined again in the weld. The
  // polygons of both together fit 32 bits below kNoSource (check_counts).
  sources.reserve(rings.size());
  const auto a_polygons = static_cast<std::uint32_t>(oa.polygons.size());
  sources.insert(sources.end(), kept_a.polygon.begin(), kept_a.polygon.end());
  for (std::uint32_t p : kept_b.polygon) sources.push_back(a_polygons + p);

  reuse.reserve(oa.vertices.size() + ob.vertices.size());
  reuse.insert(reuse.end(), oa.vertices.begin(), oa.vertices.end());
  reuse.insert(reuse.end(), ob.vertices.begin(), ob.vertices.end());
  welded = weld(rings, reuse, sources);
  if (welded.faces.empty()) return BooleanResult::err();
  move_back(welded.positions, offset);
  check_cancel();
  return BooleanResult::of(insert_welded(store, welded));
}

// The box route's result, created when it is a box.
BooleanResult box_result(TopologyStore& store, const BoxOutcome& outcome) {
  switch (outcome.kind) {
    case BoxOutcome::Kind::NewBox:
      return BooleanResult::of(insert_box(store, outcome.lo, outcome.hi));
    case BoxOutcome::Kind::NoIntersection:
      return BooleanResult::failure(kNoIntersection);
    case BoxOutcome::Kind::Empty:
      return BooleanResult::err();
  }
  return BooleanResult::err();
}

const char* operation_name(BooleanOperation op) {
  switch (op) {
    case BooleanOperation::Union:
      return "Union";
    case BooleanOperation::Intersection:
      return "Intersection";
    case BooleanOperation::Difference:
      return "Difference";
  }
  return "Union";
}

const char* kNonFinite = "has a non-finite coordinate.";
const char* kOpen = "is not a closed solid.";
const char* kTooFar = "reaches too far from the origin.";

// The largest coordinate magnitude of a box: its distance from the origin.
double reach_of(const Box& b) {
  double reach = 0.0;
  for (double x : b) reach = std::fmax(reach, std::fabs(x));
  return reach;
}

// What keeps the general route from a result it could trust, or nullptr. The
// other routes are exact and need only finite coordinates; the general route
// cuts and welds with fixed tolerances (tolerances.h: kMinBooleanExtent,
// kBooleanExtentShare, kMaxBooleanCoordinate), past which its result would be
// open or empty.
const char* general_fault(const CellRead& c) {
  const Box& b = c.box;
  const double extent = std::fmax(std::fmax(b[3] - b[0], b[4] - b[1]), b[5] - b[2]);
  if (!std::isfinite(extent * extent * extent) || !std::isfinite(c.volume) ||
      !std::isfinite(c.area)) {
    return "has a non-finite measure.";
  }
  const double reach = reach_of(b);
  if (extent < std::fmax(tol::kMinBooleanExtent, reach * tol::kBooleanExtentShare)) {
    return "is too small for its distance from the origin.";
  }
  if (reach > tol::kMaxBooleanCoordinate) return kTooFar;
  return nullptr;
}

// An operand that the general route may not cut: one that is not an
// axis-aligned box, past kMaxTurnedCoordinate. Its polygons kept or dropped
// whole are its own, exact wherever it lies (a solid and a void inside it).
const char* cut_fault(const CellRead& c) {
  if (c.axis_aligned_box) return nullptr;
  return reach_of(c.box) > tol::kMaxTurnedCoordinate ? kTooFar : nullptr;
}

// An operand thinner on average (twice its volume over its area) than the
// merge step bounds no solid the weld could keep: a flat box, or a prism over
// a face whose outline crosses itself (its two halves cancel). It is taken as
// the empty solid, so that what the other operand bounds comes out whole.
bool no_volume(const CellRead& c) { return !(2.0 * c.volume >= tol::kMergeStep * c.area); }

// a op b when a, b or both bound no volume: the union is the other operand (a
// new cell on its faces), a minus nothing is a itself, anything else is empty.
BooleanResult with_empty(TopologyStore& store, CellHandle a, CellRead& ra, CellRead& rb,
                         BooleanOperation op) {
  const bool empty_a = no_volume(ra);
  const bool empty_b = no_volume(rb);
  switch (op) {
    case BooleanOperation::Union:
      if (empty_a && empty_b) return BooleanResult::err();
      return BooleanResult::of(insert_joined(store, std::move(empty_a ? rb.faces : ra.faces)));
    case BooleanOperation::Intersection:
      return BooleanResult::err();
    case BooleanOperation::Difference:
      return empty_a ? BooleanResult::err() : BooleanResult::of(a);
  }
  return BooleanResult::err();
}

// The refusal of the first faulty operand, a's faults before b's.
template <class Fault>
std::optional<BooleanResult> refusal(const CellRead& a, const CellRead& b, BooleanOperation op,
                                     Fault fault_of) {
  const CellRead* cells[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    const char* fault = fault_of(*cells[i]);
    if (fault == nullptr) continue;
    return BooleanResult::failure(std::string("Topology.") + operation_name(op) + " - Error: cell" +
                                  std::to_string(i + 1) + " " + fault);
  }
  return std::nullopt;
}

}  // namespace

BooleanResult perform_operation(TopologyStore& store, CellHandle a, CellHandle b,
                                BooleanOperation op) {
  auto [ra, rb] = read_cells(store, a, b);
  // An operand with a NaN or infinite coordinate poisons every plane through
  // it, and an open outer shell has no inside: refused by every route.
  const auto unbounded = [](const CellRead& c) {
    return !c.finite ? kNonFinite : (!c.closed ? kOpen : nullptr);
  };
  if (std::optional<BooleanResult> refused = refusal(ra, rb, op, unbounded)) {
    return std::move(*refused);
  }
  const Box& ba = ra.box;
  const Box& bb = rb.box;
  const bool overlap = bb[3] >= ba[0] && ba[3] >= bb[0] && bb[4] >= ba[1] && ba[4] >= bb[1] &&
                       bb[5] >= ba[2] && ba[5] >= bb[2];
  if (!overlap) {
    switch (op) {
      case BooleanOperation::Union: {
        std::vector<FaceHandle> faces = std::move(ra.faces);
        faces.insert(faces.end(), rb.faces.begin(), rb.faces.end());
        return BooleanResult::of(insert_joined(store, std::move(faces)));
      }
      case BooleanOperation::Intersection:
        return BooleanResult::failure(kNoOverlap);
      case BooleanOperation::Difference:
        return BooleanResult::of(a);
    }
  }
  if (ra.axis_aligned_box && rb.axis_aligned_box) {
    const std::optional<BoxOutcome> r = box_arithmetic(ba, bb, op);
    if (r) return box_result(store, *r);
  }
  if (std::optional<BooleanResult> refused = refusal(ra, rb, op, general_fault)) {
    return std::move(*refused);
  }
  if (no_volume(ra) || no_volume(rb)) return with_empty(store, a, ra, rb, op);
  const Point3 offset = frame_offset(ba, bb);
  const bool moved = offset.x != 0.0 || offset.y != 0.0 || offset.z != 0.0;
  if (moved) {
    for (Bulk::CellRings* rings : {&ra.rings, &rb.rings}) {
      move_points(rings->ring_points, offset);
      move_points(rings->points, offset);
    }
  }
  return general_route(store, std::move(ra.rings), std::move(rb.rings), op,
                       overlap_region(moved_box(ba, offset), moved_box(bb, offset)), offset,
                       refusal(ra, rb, op, cut_fault));
}

}  // namespace quorvelid::Boolean
