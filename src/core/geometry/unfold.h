// Triangles the ear loop wound against the face, turned back by flipping a
// diagonal: the last pass of the triangulation (polygon_triangulate.cpp names
// the phases). It works on label triples and the labels' positions alone.
#pragma once

#include <cstddef>
#include <vector>

#include "base/vec3.h"
#include "geometry/polygon_triangulate.h"

namespace quorvelid::Polygon {

// Unfolds triangles the ear loop wound against the face. Its emptiness test
// is rounded: on a sliver, an entry lying on the chord of an ear to within
// rounding is not seen, the ear is cut across it and the last triangle there
// comes out wound backwards, so the face's mesh walks the chord both ways and
// cannot pair with its neighbour's. Such a triangle and its neighbour across
// one of its sides form a quadrilateral; its other diagonal is taken when
// that is no edge yet and lifts the worse of the two windings. The ring's
// own edges never change, so the face still meets its neighbours edge for
// edge; only faces with a fold change (at[label] is the label's position).
// The first `ears` triangles are known to turn left about n as `folded`
// measures it on these positions (the ear loop cut them as ears on them):
// the search for a first fold starts after them.
void unfold(std::vector<Triangle>& tris, const std::vector<Point3>& at, Point3 n, std::size_t ears);

}  // namespace quorvelid::Polygon
