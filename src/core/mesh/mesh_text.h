// OBJ and ASCII STL text of a triangle mesh. Coordinates print as the
// shortest round-trip digits in positional notation (base/number_text.h), so
// reading a file back gives the same doubles.
//
// The writers fill a TextSink, a buffer that grows in place, so that a caller
// who owns the final storage (the module's str object) receives the text
// without a second copy of it; to_obj and to_stl fill a std::string.
#pragma once

#include <cstddef>
#include <string>

#include "mesh/triangle_mesh.h"

namespace quorvelid {

// A contiguous text buffer owned by the caller. grow(used, at_least) keeps the
// first `used` bytes, makes room for at least `at_least` bytes after them and
// returns the buffer's start and full capacity; it may move the buffer (a
// realloc) and may throw, which ends the writing.
class TextSink {
 public:
  struct Room {
    char* data;
    std::size_t capacity;
  };
  virtual Room grow(std::size_t used, std::size_t at_least) = 0;

 protected:
  ~TextSink() = default;
};

// Wavefront OBJ: "v" lines, then "vn" lines and "f a//a b//b c//c" when normals
// are present or owed (else "f a b c"); 1-based indices; empty mesh: empty text.
// Returns the length written into the sink.
std::size_t write_obj(const TriangleMesh& mesh, TextSink& sink);

// ASCII STL between "solid mesh" and "endsolid mesh"; facet normals are
// recomputed from the positions. Returns the length written into the sink.
std::size_t write_stl(const TriangleMesh& mesh, TextSink& sink);

// The same texts as strings.
[[nodiscard]] std::string to_obj(const TriangleMesh& mesh);
[[nodiscard]] std::string to_stl(const TriangleMesh& mesh);

}  // namespace quorvelid
