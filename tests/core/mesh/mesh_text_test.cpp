// OBJ and STL text written into a sink that grows in place: the same bytes as
// a plain writer that appends line by line to a string, however the sink
// grows, with the longest numbers the text can hold.
#include "mesh/mesh_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "base/numeric.h"

namespace quorvelid {
namespace {

// The plain writers: one std::string, each line appended.
void append_triple(std::string& out, const char* tag, Point3 p) {
  char buf[3 * kPlainNumberMax + 3];
  char* o = write_plain_number(buf, p.x);
  *o++ = ' ';
  o = write_plain_number(o, p.y);
  *o++ = ' ';
  o = write_plain_number(o, p.z);
  *o++ = '\n';
  out += tag;
  out.append(buf, o);
}

std::string plain_obj(const TriangleMesh& mesh) {
  std::string out;
  for (const Point3& p : mesh.vertices) append_triple(out, "v ", p);
  std::optional<std::vector<Point3>> normals = mesh.normals;
  if (!normals && mesh.normals_owed) normals = mesh.vertex_normals();
  if (normals) {
    for (const Point3& n : *normals) append_triple(out, "vn ", n);
  }
  for (const auto& t : mesh.triangles) {
    out += 'f';
    for (const std::uint32_t i : t) {
      const std::string index = std::to_string(std::uint64_t{i} + 1);
      out += ' ' + index;
      if (normals) out += "//" + index;
    }
    out += '\n';
  }
  return out;
}

std::string plain_stl(const TriangleMesh& mesh) {
  std::string out = "solid mesh\n";
  for (const auto& t : mesh.triangles) {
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
  return out + "endsolid mesh\n";
}

// A sink that gives exactly the room asked for, in a fresh buffer each time
// (the old one overwritten with junk): every line lands at a buffer's end.
class TightSink final : public TextSink {
 public:
  explicit TightSink(int fail_at = -1) : fail_at_(fail_at) {}
  Room grow(std::size_t used, std::size_t at_least) override {
    if (grows_++ == fail_at_) throw std::runtime_error("no room");
    std::vector<char> next(used + at_least, '#');
    std::copy(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(used), next.begin());
    std::fill(buffer_.begin(), buffer_.end(), '?');
    buffer_.swap(next);
    return {buffer_.data(), buffer_.size()};
  }
  std::string text(std::size_t size) const { return {buffer_.data(), size}; }
  int grows() const { return grows_; }

 private:
  std::vector<char> buffer_;
  int grows_ = 0;
  int fail_at_;
};

// Random meshes whose coordinates include the longest texts (the smallest
// subnormal, the largest double) and ordinary values.
TriangleMesh random_mesh(std::size_t vertices, std::size_t triangles, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const double specials[] = {std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::max(), 1.0 / 3.0, -0.0, 1e-300};
  std::uniform_real_distribution<double> coord(-10.0, 10.0);
  const auto value = [&] { return rng() % 4 == 0 ? specials[rng() % 5] : coord(rng); };
  TriangleMesh mesh;
  for (std::size_t i = 0; i < vertices; ++i) mesh.vertices.push_back({value(), value(), value()});
  for (std::size_t t = 0; t < triangles; ++t) {
    const auto v = [&] { return static_cast<std::uint32_t>(rng() % vertices); };
    mesh.triangles.push_back({v(), v(), v()});
  }
  return mesh;
}

TEST(MeshText, SinkTextsAreThePlainWritersBytes) {
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    TriangleMesh bare = random_mesh(300, 500, seed);
    TriangleMesh owed = bare;
    owed.normals_owed = true;
    TriangleMesh stored = bare;
    stored.compute_normals();
    for (const TriangleMesh* m : {&bare, &owed, &stored}) {
      TightSink obj;
      const std::size_t obj_size = write_obj(*m, obj);
      EXPECT_EQ(obj.text(obj_size), plain_obj(*m));
      EXPECT_GT(obj.grows(), 1);
      EXPECT_EQ(to_obj(*m), plain_obj(*m));
      TightSink stl;
      const std::size_t stl_size = write_stl(*m, stl);
      EXPECT_EQ(stl.text(stl_size), plain_stl(*m));
      EXPECT_EQ(to_stl(*m), plain_stl(*m));
    }
  }
}

TEST(MeshText, ASinkThatFailsEndsTheWriting) {
  const TriangleMesh m = random_mesh(300, 500, 4);
  TightSink first(0);
  EXPECT_THROW((void)write_obj(m, first), std::runtime_error);
  TightSink later(3);
  EXPECT_THROW((void)write_stl(m, later), std::runtime_error);
}

}  // namespace
}  // namespace quorvelid
