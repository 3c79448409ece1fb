#include "mesh/seams.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "mesh/orient.h"
#include "support/mesh_checks.h"

namespace quorvelid {
namespace {

using Corners = std::array<std::uint32_t, 3>;

// A cell's mesh as from_cell lays it out: each face lists corners of its own
// (points[k] for label k) and its triangles lie together.
struct FacedMesh {
  TriangleMesh mesh;
  std::vector<std::size_t> face_start{0};
};

struct SeamCase {
  std::string name;
  std::vector<Point3> points;
  std::vector<std::vector<Corners>> faces;  // triangles by point label
  bool closed;                              // the faces close a surface
  bool moves;                               // some diagonal is cut by two faces
  bool touching = false;                    // sheets share a side: it stays crowded
};

void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }

FacedMesh lay_out(const SeamCase& c) {
  FacedMesh out;
  for (const auto& face : c.faces) {
    std::map<std::uint32_t, std::uint32_t> own;
    for (const Corners& t : face) {
      Corners m{};
      for (std::size_t k = 0; k < 3; ++k) {
        const auto [it, added] =
            own.try_emplace(t[k], static_cast<std::uint32_t>(out.mesh.vertices.size()));
        if (added) out.mesh.vertices.push_back(c.points[t[k]]);
        m[k] = it->second;
      }
      out.mesh.triangles.push_back(m);
    }
    out.face_start.push_back(out.mesh.triangles.size());
  }
  return out;
}

// Uses of each undirected edge, by position labels of the case.
std::map<std::pair<std::size_t, std::size_t>, int> edge_uses(const TriangleMesh& m,
                                                             const MeshWeld::Welded& w) {
  std::map<std::pair<std::size_t, std::size_t>, int> uses;
  for (const Corners& t : m.triangles) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t a = w.id[t[k]], b = w.id[t[(k + 1) % 3]];
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  }
  return uses;
}

// The sides of the mesh as a chain: for each pair of positions a < b, the
// steps from a to b less those from b to a (pairs where that is 0 left out).
// Cutting a face afresh in any way keeps it: the diagonals cancel, and a
// triangle with two corners at one position adds nothing.
std::map<std::pair<std::uint32_t, std::uint32_t>, int> sides(const TriangleMesh& m,
                                                             const MeshWeld::Welded& w) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> net;
  for (const Corners& t : m.triangles) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t a = w.id[t[k]], b = w.id[t[(k + 1) % 3]];
      if (a != b) net[{std::min(a, b), std::max(a, b)}] += a < b ? 1 : -1;
    }
  }
  std::erase_if(net, [](const auto& e) { return e.second == 0; });
  return net;
}

class Seams : public ::testing::TestWithParam<SeamCase> {};

TEST_P(Seams, EachEdgeIsCutByOneFaceAndTheSidesStay) {
  const SeamCase& c = GetParam();
  FacedMesh f = lay_out(c);
  const TriangleMesh before = f.mesh;
  CancelPoll poll;
  MeshWeld::Welded w = MeshWeld::weld(f.mesh.vertices, poll);
  const auto sides_before = sides(f.mesh, w);
  MeshSeams::part_diagonals(f.mesh, w, f.face_start);
  EXPECT_EQ(f.mesh.triangles != before.triangles, c.moves);
  for (const auto& [edge, n] : edge_uses(f.mesh, w)) {
    if (!c.touching) {
      EXPECT_LE(n, 2) << edge.first << "-" << edge.second;
    }
  }
  for (const Corners& t : f.mesh.triangles) {
    EXPECT_TRUE(w.id[t[0]] != w.id[t[1]] && w.id[t[1]] != w.id[t[2]] && w.id[t[2]] != w.id[t[0]]);
  }
  EXPECT_EQ(sides(f.mesh, w), sides_before);
  if (c.closed) {
    MeshOrient::orient_outward(f.mesh);
    EXPECT_EQ(testing::closure(f.mesh).unpaired, 0u);
  }
}

// A square ABCD (0..3) lifted at its middle on one side: E (4) above it.
const std::vector<Point3> kSquare{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}};
// Seven points round a circle (0..6) and two off it (7, 8).
std::vector<Point3> circle() {
  std::vector<Point3> p;
  for (int k = 0; k < 7; ++k) {
    p.push_back({std::cos(0.8 * k), std::sin(0.8 * k), 0.0});
  }
  p.push_back({0.0, 0.0, 1.0});
  p.push_back({0.0, 0.0, -1.0});
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Faces, Seams,
    ::testing::Values(
        // The square and the pyramid over it, the square cut along BD: nothing to part.
        SeamCase{"square_and_pyramid",
                 kSquare,
                 {{{1, 0, 3}, {1, 3, 2}}, {{0, 1, 4}}, {{1, 2, 4}}, {{2, 3, 4}}, {{3, 0, 4}}},
                 true,
                 false},
        // Two faces over one square, back to back, both cut along AC.
        SeamCase{"two_faces_cut_one_diagonal",
                 kSquare,
                 {{{0, 1, 2}, {0, 2, 3}}, {{0, 3, 2}, {0, 2, 1}}},
                 true,
                 true},
        // The square cut along AC, closed by two triangles one of whose sides is AC: a sliver
        // face lying on its neighbour.
        SeamCase{"diagonal_along_a_side",
                 kSquare,
                 {{{0, 1, 2}, {0, 2, 3}}, {{2, 1, 0}}, {{0, 3, 2}}},
                 true,
                 true},
        // A heptagon whose diagonal 1-5 is another face's side, and whose quadrilateral
        // across it has its other diagonal 4-6 taken too: a flip of 1-4 comes first.
        SeamCase{
            "other_diagonal_taken",
            circle(),
            {{{6, 0, 1}, {1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {5, 6, 1}}, {{1, 5, 7}}, {{4, 6, 8}}},
            false,
            true},
        // A hexagon whose diagonal 2-4 is another face's side, with 3-5 and 1-4 taken too:
        // neither a flip of 2-4 nor one after a flip of a neighbouring side parts it, a
        // fresh cut of the ring does (from corner 0).
        SeamCase{
            "ring_cut_afresh",
            circle(),
            {{{5, 0, 1}, {5, 1, 2}, {2, 3, 4}, {2, 4, 5}}, {{2, 4, 7}}, {{3, 5, 8}}, {{1, 4, 7}}},
            false,
            true},
        // Three sheets along one side 7-8, each face cut along a free diagonal: the side
        // is used three times, and no face's triangles change for it.
        SeamCase{"sheets_along_a_side",
                 circle(),
                 {{{7, 8, 0}, {7, 0, 1}}, {{8, 7, 2}, {8, 2, 3}}, {{7, 8, 4}, {7, 4, 5}}},
                 false,
                 false,
                 true},
        // A square both of whose diagonals are other faces' sides: no cut of its ring
        // alone pairs with them, a fan from a new corner at its centre does.
        SeamCase{"both_diagonals_taken",
                 kSquare,
                 {{{0, 1, 2}, {0, 2, 3}}, {{0, 2, 4}}, {{1, 3, 4}}},
                 false,
                 true},
        // A ring passing one position twice (1 and 4: two corners a weld left apart):
        // cut into its two loops there, with no triangle joining the two corners.
        SeamCase{"two_corners_at_one_position",
                 {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 0, 0}, {0, 1, 0}},
                 {{{0, 1, 2}, {2, 3, 4}, {4, 0, 2}, {0, 4, 5}}},
                 false,
                 true}),
    [](const ::testing::TestParamInfo<SeamCase>& p) { return p.param.name; });

}  // namespace
}  // namespace quorvelid
