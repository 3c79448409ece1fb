#include "mesh/mesh_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/number_text.h"
#include "base/numeric.h"

namespace quorvelid {

namespace {

// The longest line tag ("facet normal ").
constexpr std::size_t kMaxTag = 16;

// The longest line: a tag and three numbers, or a face of three index pairs.
constexpr std::size_t kMaxLine = kMaxTag + 3 * kPlainNumberMax + 3;

// Lines between two polls of the cancellation hook (some 100 microseconds of text).
constexpr std::uint32_t kLinesPerPoll = 4096;

// Writes lines at the end of the sink's buffer, asking it for room a line
// ahead: every line fits in kMaxLine bytes, so a line is written straight
// into the buffer with one bounds check.
class LineWriter {
 public:
  LineWriter(TextSink& sink, std::size_t expected) : sink_(sink) {
    room_ = sink_.grow(0, std::max(expected, kMaxLine));
  }

  // Room for one more line of at most kMaxLine bytes; returns where it goes.
  char* line() {
    if (room_.capacity - used_ < kMaxLine) {
      // Half as much again: a few moves of the buffer over the whole text.
      room_ = sink_.grow(used_, std::max(used_ / 2, kMaxLine));
    }
    return room_.data + used_;
  }
  void end_line(const char* end) noexcept { used_ = static_cast<std::size_t>(end - room_.data); }

  template <std::size_t N>
  void literal(const char (&text)[N]) {
    static_assert(N - 1 <= kMaxLine);
    char* o = line();
    std::memcpy(o, text, N - 1);
    end_line(o + (N - 1));
  }

  // One line "<tag>x y z\n".
  template <std::size_t N>
  void triple(const char (&tag)[N], Point3 p) {
    static_assert(N - 1 <= kMaxTag);
    char* o = line();
    std::memcpy(o, tag, N - 1);
    o = write_plain_number(o + (N - 1), p.x);
    *o++ = ' ';
    o = write_plain_number(o, p.y);
    *o++ = ' ';
    o = write_plain_number(o, p.z);
    *o++ = '\n';
    end_line(o);
  }

  [[nodiscard]] std::size_t size() const noexcept { return used_; }

 private:
  TextSink& sink_;
  TextSink::Room room_{};
  std::size_t used_ = 0;
};

char* put_index(char* o, std::uint64_t i) {
  // 20 digits at most: a face line of six indices stays far below kMaxLine.
  return std::to_chars(o, o + 20, i).ptr;
}

// A std::string grown by doubling.
class StringSink final : public TextSink {
 public:
  Room grow(std::size_t /*used*/, std::size_t at_least) override {
    text_.resize(std::max(text_.size() * 2, text_.size() + at_least));
    return {text_.data(), text_.size()};
  }
  std::string take(std::size_t size) {
    text_.resize(size);
    return std::move(text_);
  }

 private:
  std::string text_;
};

}  // namespace

std::size_t write_obj(const TriangleMesh& mesh, TextSink& sink) {
  LineWriter out(sink, mesh.vertices.size() * 64 + mesh.triangles.size() * 40);
  CancelPoll poll(kLinesPerPoll);
  for (const Point3& p : mesh.vertices) {
    poll.tick();
    out.triple("v ", p);
  }
  // Owed normals are worked out here, once per text.
  std::optional<std::vector<Point3>> owed;
  const std::vector<Point3>* normals = mesh.normals ? &*mesh.normals : nullptr;
  if (normals == nullptr && mesh.normals_owed) {
    owed = mesh.vertex_normals();
    normals = &*owed;
  }
  if (normals != nullptr) {
    for (const Point3& n : *normals) {
      poll.tick();
      out.triple("vn ", n);
    }
  }
  for (const auto& t : mesh.triangles) {
    poll.tick();
    char* o = out.line();
    *o++ = 'f';
    for (std::uint32_t i : t) {
      *o++ = ' ';
      o = put_index(o, std::uint64_t{i} + 1);
      if (normals != nullptr) {
        *o++ = '/';
        *o++ = '/';
        o = put_index(o, std::uint64_t{i} + 1);
      }
    }
    *o++ = '\n';
    out.end_line(o);
  }
  return out.size();
}

std::size_t write_stl(const TriangleMesh& mesh, TextSink& sink) {
  LineWriter out(sink, mesh.triangles.size() * 256 + 32);
  out.literal("solid mesh\n");
  CancelPoll poll(kLinesPerPoll / 8);  // eight lines per triangle
  for (const auto& t : mesh.triangles) {
    poll.tick();
    const Point3 a = mesh.vertices[t[0]];
    const Point3 b = mesh.vertices[t[1]];
    const Point3 c = mesh.vertices[t[2]];
    out.triple("facet normal ", normalize_or_zero(triangle_cross(a, b, c)));
    out.literal("  outer loop\n");
    out.triple("    vertex ", a);
    out.triple("    vertex ", b);
    out.triple("    vertex ", c);
    out.literal("  endloop\nendfacet\n");
  }
  out.literal("endsolid mesh\n");
  return out.size();
}

std::string to_obj(const TriangleMesh& mesh) {
  StringSink sink;
  const std::size_t size = write_obj(mesh, sink);
  return sink.take(size);
}

std::string to_stl(const TriangleMesh& mesh) {
  StringSink sink;
  const std::size_t size = write_stl(mesh, sink);
  return sink.take(size);
}

}  // namespace quorvelid
