#include "topology/shell/shell.h"

#include <gtest/gtest.h>

#include "support/solids.h"
#include "topology/face/face.h"

namespace quorvelid::testing {
namespace {

using ShellTest = SolidFixture;

TEST_F(ShellTest, ClosedByTheEdgeRule) {
  EXPECT_TRUE(Shell::is_closed(store, Shell::by_faces(store, {})));
  std::vector<FaceHandle> box = box_faces({0, 0, 0}, 1, 1, 1);
  EXPECT_TRUE(Shell::is_closed(store, Shell::by_faces(store, box)));
  box.pop_back();
  EXPECT_FALSE(Shell::is_closed(store, Shell::by_faces(store, box)));
  // One face twice: each of its edges is counted twice.
  const FaceHandle f = unit_square_face();
  EXPECT_TRUE(Shell::is_closed(store, Shell::by_faces(store, {f, f})));
}

TEST_F(ShellTest, FacesListTheShellOncePerOccurrence) {
  const FaceHandle f = unit_square_face();
  const FaceHandle g = unit_square_face();
  const ShellHandle s = Shell::by_faces(store, {f, g, f});
  EXPECT_EQ(Face::shells(store, f), (std::vector<ShellHandle>{s, s}));
  EXPECT_EQ(Face::shells(store, g), (std::vector<ShellHandle>{s}));
  EXPECT_EQ(Shell::faces(store, s), (std::vector<FaceHandle>{f, g, f}));
  // The shell's id is drawn after everything its faces were built from.
  EXPECT_GT(s.id, g.id);
}

TEST_F(ShellTest, CollectorsKeepTheFirstOccurrence) {
  // Two squares sharing the edge b-c: the edge appears once, where the first lists it.
  const std::vector<VertexHandle> p =
      vs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}});
  const FaceHandle f = Face::by_vertices(store, {p[0], p[1], p[2], p[3]});
  const FaceHandle g = Face::by_vertices(store, {p[1], p[4], p[5], p[2]});
  const ShellHandle s = Shell::by_faces(store, {f, g});
  const std::vector<EdgeHandle> fe = Face::edges(store, f);
  const std::vector<EdgeHandle> ge = Face::edges(store, g);
  EXPECT_EQ(Shell::edges(store, s),
            (std::vector<EdgeHandle>{fe[0], fe[1], fe[2], fe[3], ge[0], ge[1], ge[2]}));
  EXPECT_EQ(Shell::vertices(store, s),
            (std::vector<VertexHandle>{p[0], p[1], p[2], p[3], p[4], p[5]}));
  EXPECT_EQ(Shell::wires(store, s).size(), 2u);
}

}  // namespace
}  // namespace quorvelid::testing
