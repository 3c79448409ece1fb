#include "mesh/mesh_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/cancel.h"
#include "base/number_text.h"
#include "base/numeric.h"

namespace quorvelid {

namespace {

// The longest line tag ("facet normal ").
constexpr std::size_t kMaxTag = 16;

// Lines between two polls of the cancellation hook (some 100 microseconds of text).
constexpr std::uint32_t kLinesPerPoll = 4096;

// One line "<tag>x y z\n", built on the stack and appended at once.
template <std::size_t N>
void append_triple(std::string& out, const char (&tag)[N], Point3 p) {
  static_assert(N - 1 <= kMaxTag);
  char buf[kMaxTag + 3 * kPlainNumberMax + 3];
  std::memcpy(buf, tag, N - 1);
  char* o = write_plain_number(buf + (N - 1), p.x);
  *o++ = ' ';
  o = write_plain_number(o, p.y);
  *o++ = ' ';
  o = write_plain_number(o, p.z);
  *o++ = '\n';
  out.append(buf, o);
}

void append_index(std::string& out, std::uint64_t i) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, i);
  out.append(buf, res.ptr);
}

}  // namespace

std::string to_obj(const TriangleMesh& mesh) {
  std::string out;
  out.reserve(mesh.vertices.size() * 64 + mesh.triangles.size() * 40);
  CancelPoll poll(kLinesPerPoll);
  for (const Point3& p : mesh.vertices) {
    poll.tick();
    append_triple(out, "v ", p);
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
      append_triple(out, "vn ", n);
    }
    for (const auto& t : mesh.triangles) {
      poll.tick();
      out += 'f';
      for (std::uint32_t i : t) {
        out += ' ';
        append_index(out, std::uint64_t{i} + 1);
        out += "//";
        append_index(out, std::uint64_t{i} + 1);
      }
      out += '\n';
    }
  } else {
    for (const auto& t : mesh.triangles) {
      poll.tick();
      out += 'f';
      for (std::uint32_t i : t) {
        out += ' ';
        append_index(out, std::uint64_t{i} + 1);
      }
      out += '\n';
    }
  }
  return out;
}

std::string to_stl(const TriangleMesh& mesh) {
  std::string out;
  out.reserve(mesh.triangles.size() * 256 + 32);
  out += "solid mesh\n";
  CancelPoll poll(kLinesPerPoll / 8);  // eight lines per triangle
  for (const auto& t : mesh.triangles) {
    poll.tick();
    const Point3 a = mesh.vertices[t[0]];
    const Point3 b = mesh.vertices[t[1]];
    const Point3 c = mesh.vertices[t[2]];
    append_triple(out, "facet normal ", normalize_or_zero(triangle_cross(a, b, c)));
    out += "  outer loop\n";
    append_triple(out, "    vertex ", a);
    append_triple(out, "    vertex ", b);
    append_triple(out, "    vertex ", c);
    out += "  endloop\nendfacet\n";
  }
  out += "endsolid mesh\n";
  return out;
}

}  // namespace quorvelid
