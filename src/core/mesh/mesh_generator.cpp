#include "mesh/mesh_generator.h"

#include <algorithm>
#include <utility>

#include "base/cancel.h"
#include "base/errors.h"
#include "mesh/edge_file.h"
#include "mesh/orient.h"
#include "mesh/seams.h"
#include "topology/cell/cell.h"
#include "topology/face/face.h"
#include "topology/face/triangulate.h"
#include "topology/shell/shell.h"

namespace quorvelid::MeshGenerator {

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
  std::vector<std::size_t> face_start{0};
  CancelPoll poll(64);
  for (const ShellHandle& shell : shells) {
    for (const FaceHandle& f : Shell::faces(store, shell)) {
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
      face_start.push_back(mesh.triangles.size());
      poll.tick();
    }
  }
  // The faces of one cell need not agree in winding (a face shared with a
  // neighbour in a complex is wound for the neighbour, a sphere's faces point
  // to its centre, a Boolean result keeps its operands' windings), and a shell
  // may hold several pieces: the winding comes from where the solid lies.
  CancelPoll weld_poll;
  MeshWeld::Welded w = MeshWeld::weld(mesh.vertices, weld_poll);
  MeshEdges::Filed edges = MeshEdges::file(mesh, w, weld_poll);
  if (edges.crowded) {
    // Faces are cut one by one: where the faces of a result fold over each
    // other within the merge step, two of them can cut the same diagonal.
    MeshSeams::part_diagonals(mesh, w, face_start);
    edges = MeshEdges::file(mesh, w, weld_poll);
  }
  MeshOrient::orient_outward(mesh, edges);
  mesh.owe_normals();
  return mesh;
}

}  // namespace quorvelid::MeshGenerator
