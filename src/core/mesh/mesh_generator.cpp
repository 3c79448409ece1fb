#include "mesh/mesh_generator.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <utility>

#include "base/cancel.h"
#include "base/errors.h"
#include "topology/cell/cell.h"
#include "topology/face/face.h"
#include "topology/face/triangulate.h"
#include "topology/shell/shell.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::MeshGenerator {

namespace {

constexpr std::uint32_t kUnnumbered = 0xFFFFFFFFu;
// A face's vertices are usually created together, so their rows span a
// range not much longer than their count: up to this many rows per corner
// (and kDenseSlack more) a table over the range numbers them, one read per
// corner, where a hash map costs a hash and a probe.
constexpr std::size_t kDenseRowsPerCorner = 4;
constexpr std::size_t kDenseSlack = 64;

// Numbers the triangles' corners in order of first use: distinct receives
// each vertex once, corners the triangles as positions in it. The position of
// a new vertex is the count before its append; rows are 32-bit, so the
// distinct vertices of one face always fit the index type.
void number_by_map(const std::vector<Face::Triangle>& triangles,
                   std::vector<VertexHandle>& distinct,
                   std::vector<std::array<std::uint32_t, 3>>& corners) {
  tsl::robin_map<VertexHandle, std::uint32_t, Face::detail::HandleHash> position_of;
  position_of.reserve(triangles.size() * 3);
  CancelPoll poll;
  for (const Face::Triangle& t : triangles) {
    poll.tick();
    std::array<std::uint32_t, 3> c{};
    for (std::size_t k = 0; k < 3; ++k) {
      const auto [it, inserted] =
          position_of.try_emplace(t[k], static_cast<std::uint32_t>(distinct.size()));
      if (inserted) distinct.push_back(t[k]);
      c[k] = it->second;
    }
    corners.push_back(c);
  }
}

// The same through a table over the rows from `first`, `rows` long. A row
// holds one entity, so one row met with two ids (never in one face's
// triangles, whose vertices are all live) sends the numbering to the map.
bool number_by_rows(const std::vector<Face::Triangle>& triangles, std::uint32_t first,
                    std::size_t rows, std::vector<VertexHandle>& distinct,
                    std::vector<std::array<std::uint32_t, 3>>& corners) {
  std::vector<std::uint32_t> position_of(rows, kUnnumbered);
  CancelPoll poll;
  for (const Face::Triangle& t : triangles) {
    poll.tick();
    std::array<std::uint32_t, 3> c{};
    for (std::size_t k = 0; k < 3; ++k) {
      std::uint32_t& position = position_of[t[k].index - first];
      if (position == kUnnumbered) {
        position = static_cast<std::uint32_t>(distinct.size());
        distinct.push_back(t[k]);
      } else if (!(distinct[position] == t[k])) {
        return false;
      }
      c[k] = position;
    }
    corners.push_back(c);
  }
  return true;
}

void number_corners(const std::vector<Face::Triangle>& triangles,
                    std::vector<VertexHandle>& distinct,
                    std::vector<std::array<std::uint32_t, 3>>& corners) {
  distinct.reserve(triangles.size() + 2);
  corners.reserve(triangles.size());
  if (triangles.empty()) return;
  std::uint32_t lo = triangles[0][0].index;
  std::uint32_t hi = lo;
  for (const Face::Triangle& t : triangles) {
    for (const VertexHandle& v : t) {
      lo = std::min(lo, v.index);
      hi = std::max(hi, v.index);
    }
  }
  const std::size_t rows = std::size_t{hi} - lo + 1;
  if (rows <= kDenseRowsPerCorner * 3 * triangles.size() + kDenseSlack &&
      number_by_rows(triangles, lo, rows, distinct, corners)) {
    return;
  }
  distinct.clear();
  corners.clear();
  number_by_map(triangles, distinct, corners);
}

}  // namespace

TriangleMesh from_face(const TopologyStore& store, FaceHandle face) {
  const std::vector<Face::Triangle> triangles = Face::triangulate(store, face);
  TriangleMesh mesh;
  std::vector<VertexHandle> distinct;
  number_corners(triangles, distinct, mesh.triangles);
  // Positions never change once written, so one shared hold of the vertex table
  // reads what the walk would have read corner by corner.
  mesh.vertices = Vertex::points(store, distinct);
  mesh.owe_normals();
  return mesh;
}

namespace {

// Six times the signed volume enclosed by the triangles [first, end) of the
// mesh, taken about their first corner so that a solid far from the origin
// keeps its digits: positive when they face away from what they enclose.
double six_volume(const TriangleMesh& mesh, std::size_t first) {
  if (first == mesh.triangles.size()) return 0.0;
  const Point3 o = mesh.vertices[mesh.triangles[first][0]];
  double sum = 0.0;
  for (std::size_t t = first; t < mesh.triangles.size(); ++t) {
    const std::array<std::uint32_t, 3>& c = mesh.triangles[t];
    const Point3 a = mesh.vertices[c[0]] - o;
    sum += dot(a, triangle_cross(a, mesh.vertices[c[1]] - o, mesh.vertices[c[2]] - o));
  }
  return sum;
}

}  // namespace

TriangleMesh from_cell(const TopologyStore& store, CellHandle cell) {
  const std::vector<ShellHandle> shells = Cell::shells(store, cell);
  TriangleMesh mesh;
  CancelPoll poll(64);
  for (std::size_t s = 0; s < shells.size(); ++s) {
    const std::size_t first = mesh.triangles.size();
    for (const FaceHandle& f : Shell::faces(store, shells[s])) {
      const TriangleMesh part = from_face(store, f);
      // Mesh indices are 32-bit: a cell whose faces add up to more vertices
      // than that cannot be meshed.
      if (mesh.vertices.size() + part.vertices.size() > std::uint64_t{0xFFFFFFFFu}) {
        throw OverflowError("Mesh.ByCell - Error: the mesh has more than 4294967295 vertices.");
      }
      const auto offset = static_cast<std::uint32_t>(mesh.vertices.size());
      mesh.vertices.insert(mesh.vertices.end(), part.vertices.begin(), part.vertices.end());
      for (const std::array<std::uint32_t, 3>& t : part.triangles) {
        mesh.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
      }
      poll.tick();
    }
    // The outer shell faces out of the solid, a void into itself; a shell
    // wound the other way (a sphere's faces point to its centre) is turned.
    const double v = six_volume(mesh, first);
    if (s == 0 ? v < 0.0 : v > 0.0) {
      for (std::size_t t = first; t < mesh.triangles.size(); ++t) {
        std::swap(mesh.triangles[t][1], mesh.triangles[t][2]);
      }
    }
  }
  mesh.owe_normals();
  return mesh;
}

}  // namespace quorvelid::MeshGenerator
