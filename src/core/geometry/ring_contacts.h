// Rings that touch by position: holes placed against the outline or against
// each other at a vertex, or along part of an edge, drawn with vertices of
// their own. The bridging joins holes that share a vertex (by label) at that
// vertex; a hole that only touches by position takes a bridge instead, or
// none (its top lies on the outline, so no ring edge is further along u), and
// the ear loop then folds across the contact or leaves the hole out. For such
// faces the rings are first made to meet at shared vertices: entries at one
// position take one label, and an entry lying on another ring's edge is
// inserted into that edge. Edges the rings then share are walked out and back
// by the bridged ring (a spike of no area) and are taken out of it before the
// ear loop. The phase runs only when the plain route's triangles fail to tile
// the face (tiles_face), so faces that triangulate completely keep their
// triangles.
#pragma once

#include <cstdint>
#include <vector>

#include "base/vec3.h"
#include "geometry/polygon_triangulate.h"

namespace quorvelid::Polygon {

// The area the rings bound about n: the outer ring's less the holes' (rings
// of fewer than 3 entries bound none), each ring's taken unsigned.
[[nodiscard]] double material_area(const std::vector<std::vector<Point3>>& positions, Point3 n);

// Whether the triangles (labels into at) cover the area once: the sum of
// their areas about n, each taken unsigned, equals `area` to kTilingShare of
// it. A hole left out adds its area; a triangle wound against the face adds
// twice its own.
[[nodiscard]] bool tiles_face(const std::vector<Triangle>& tris, const std::vector<Point3>& at,
                              Point3 n, double area);

// Rings (labels and positions per ring, outer first) rewritten to meet at
// shared labels: an entry at the position of an entry with a lower label takes
// that label, and so does one within kContactShare of an edge's length of
// that edge's end (in plane coordinates; computed contacts come out a few
// units of rounding apart); an entry of any ring lying on an edge of a ring
// strictly between its ends (within kContactShare of the edge's length) is
// inserted there with its label and position. Welded entries take the
// position of the label they take. A ring then
// listing one label twice in a row keeps one. The rings are then wound with
// the material on their left (outer counter-clockwise about plane.n), and two
// rings that share an edge are merged into the one ring round both, without
// it (a hole against the outline becomes part of the outline): the bridging
// hangs a hole from one shared vertex only, and the spike a shared edge would
// leave could take a bridge of another hole before drop_spikes saw it. The
// outer ring stays first. O(m log m) plus the entries whose u lies within each
// edge's range, plus a pass over the rings per merge (holes that share sides
// with hundreds of others cost seconds; the pass polls the cancellation
// hook).
void join_contacts(std::vector<std::vector<std::uint32_t>>& rings,
                   std::vector<std::vector<Point3>>& positions, const Plane& plane);

// The bridged ring with its spikes taken out: where the ring steps a, b, a (an
// edge the outline and a hole, or two holes, share, walked out and back), the
// step to b and back is dropped, and so is a label listed twice in a row.
void drop_spikes(std::vector<std::uint32_t>& ring, std::vector<Point3>& points);

}  // namespace quorvelid::Polygon
