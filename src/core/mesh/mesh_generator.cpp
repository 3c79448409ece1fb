#include "mesh/mesh_generator.h"

#include <algorithm>
#include <utility>

#include "base/cancel.h"
#include "base/errors.h"
#include "topology/cell/cell.h"
#include "topology/face/face.h"
#include "topology/face/triangulate.h"
#include "topology/shell/shell.h"

namespace quorvelid::MeshGenerator {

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

TriangleMesh from_face(const TopologyStore& store, FaceHandle face) {
  Face::LabelledTriangles t = Face::triangulate_labelled(store, face);
  TriangleMesh mesh;
  // A vertex has one label, so numbering labels by first use numbers the
  // vertices as their handles would; positions never change once written, so
  // those the triangulation read are the store's. Labels are 32-bit, so the
  // distinct vertices of one face always fit the index type. The triangles
  // are renumbered where they lie, the vertices written into room for every
  // label and cut to those used.
  constexpr std::uint32_t kUnnumbered = 0xFFFFFFFFu;
  std::vector<std::uint32_t> number(t.vertices.size(), kUnnumbered);
  mesh.vertices.resize(t.vertices.size());
  std::uint32_t used = 0;
  CancelPoll poll;
  for (std::array<std::uint32_t, 3>& corners : t.triangles) {
    poll.tick();
    for (std::uint32_t& c : corners) {
      std::uint32_t& position = number[c];
      if (position == kUnnumbered) {
        mesh.vertices[used] = t.points[c];
        position = used++;
      }
      c = position;
    }
  }
  mesh.vertices.resize(used);
  mesh.triangles = std::move(t.triangles);
  mesh.owe_normals();
  return mesh;
}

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
