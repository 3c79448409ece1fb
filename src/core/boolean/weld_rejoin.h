// Joining again the pieces of one operand face that the clip cut apart.
//
// The partition tree of the other operand cuts a face along its planes also
// where the other solid's surface is not; the pieces kept on both sides of such
// a cut meet along it, walked only by the two of them, and are one face again.
//
// Notation: a face's source is the operand polygon its ring came from
// (kNoSource for rings the weld made: fillers, merged folds, bridge pieces). A
// joinable edge is walked exactly twice, once each way, by two simple rings
// (no vertex twice) of one source. An edge on the other solid's surface is
// walked by the other operand's faces too, so it is never joinable.
//
// Regions grow from each face not yet taken, in face order, across joinable
// edges, breadth first. A face joins a region only where the edges it shares
// with the region form one run along its ring and its other vertices are not
// yet the region's: a disk glued to a disk along one chain of its outline is a
// disk, so every region stays one simple ring. A face refused (it would close
// an annulus round a dropped piece, or touch the region at a vertex) is tried
// again when a later neighbour joins, a bounded number of times, and else left
// to a later region. Each region of more than one face is then walked once
// along the half-edges not shared inside it, from the first face's first such
// half-edge, and takes that face's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/cancel.h"
#include "base/vec3.h"
#include "boolean/weld_detail.h"
#include "topology/store/handles.h"

namespace quorvelid::Boolean::weld_detail {

// Joins the faces as above. `source` gives per face its source; `numbers` per
// half-edge (faces in order, entries in order) the number of its undirected
// edge, below edge_count, and is rewritten for the faces left (the edges of
// the joined outlines keep their numbers; the shared ones are no longer
// walked). Faces not joined keep their rings and order. Vertices inside a
// region stay in `vertex_count` (the caller drops unused vertices). True when
// a face was joined. Cost: linear in the half-edges (each face is tested at
// most kMaxTests times, each test reading its ring once).
bool rejoin_pieces(std::vector<std::vector<std::uint32_t>>& faces, const Sources& source,
                   std::vector<std::uint32_t>& numbers, std::uint32_t edge_count,
                   std::size_t vertex_count, CancelPoll& poll);

// Drops from the rings every vertex of a seam between two rings that no other
// ring reaches: a vertex two rings use, one walking a m b and the other b m a,
// lying on the segment from a to b within kSeamStraight of its length, and not
// an operand vertex. Joined outlines keep the cut points of the pieces they
// were made of on their sides, and the face beside them has them too (the
// junction pass put them there); two faces with the same straight run each
// finish their triangles with the chord across it, and their meshes would walk
// that chord twice each way. Rings keep at least 3 vertices (a vertex whose
// removal would leave fewer stays), and a run of such vertices stays when the
// chord it would leave is an edge some ring walks, or the chord of another run:
// the chord would then be walked by four rings (slivers a weld step wide along
// the edge of a face beside them). True when a vertex was dropped (the edges'
// numbers are then stale). Cost: linear in the half-edges.
bool drop_seam_vertices(const std::vector<Point3>& positions,
                        const std::vector<std::optional<VertexHandle>>& existing,
                        std::vector<std::vector<std::uint32_t>>& faces, CancelPoll& poll);

}  // namespace quorvelid::Boolean::weld_detail
