// OBJ and ASCII STL text of a triangle mesh. Coordinates print as the
// shortest round-trip digits in positional notation (base/number_text.h), so
// reading a file back gives the same doubles.
#pragma once

#include <string>

#include "mesh/triangle_mesh.h"

namespace quorvelid {

// Wavefront OBJ: "v" lines, then "vn" lines and "f a//a b//b c//c" when normals
// are present or owed (else "f a b c"); 1-based indices; empty mesh: empty text.
[[nodiscard]] std::string to_obj(const TriangleMesh& mesh);

// ASCII STL between "solid mesh" and "endsolid mesh"; facet normals are
// recomputed from the positions.
[[nodiscard]] std::string to_stl(const TriangleMesh& mesh);

}  // namespace quorvelid
