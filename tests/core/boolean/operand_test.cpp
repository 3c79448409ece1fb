// Operands read into polygons: every shell turned to bound its solid (outer
// shells facing out, voids facing into the void) and every holed face bridged
// into one ring, so the polygons' signed volume is the solid's.
#include "boolean/operand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "boolean/operand_support.h"
#include "support/solids.h"
#include "topology/face/face.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid::testing {
namespace {

class OperandRead;

class OperandTieFixture : public SolidFixture {};

struct OperandCase {
  const char* name;
  std::function<CellHandle(OperandRead&)> cell;
  double volume;
};

void PrintTo(const OperandCase& c, std::ostream* os) { *os << c.name; }

class OperandRead : public SolidFixture, public ::testing::WithParamInterface<OperandCase> {
 public:
  using SolidFixture::box_faces;
  using SolidFixture::holed_square;
  using SolidFixture::store;
};

TEST_P(OperandRead, PolygonsBoundTheSolidOutward) {
  const OperandCase& c = GetParam();
  const Boolean::Operand op = operand_of(store, c.cell(*this));
  double volume = 0.0;
  for (const Boolean::Polygon& p : op.polygons) {
    volume += Boolean::signed_volume_term(p.points);
    // The plane read with the ring still faces the way the ring winds.
    const std::optional<Boolean::Plane> plane = Boolean::ring_plane(p.points);
    ASSERT_TRUE(plane.has_value());
    EXPECT_GT(dot(plane->normal, p.plane.normal), 0.999);
  }
  EXPECT_NEAR(volume, c.volume, 1e-9);
}

std::vector<FaceHandle> flipped(TopologyStore& store, const std::vector<FaceHandle>& faces) {
  std::vector<FaceHandle> out;
  for (const FaceHandle& f : faces) out.push_back(Face::flip(store, f));
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperandRead,
    ::testing::Values(
        // A 4 x 4 frame around a 2 x 2 hole, height 1: holed top and bottom.
        OperandCase{"FramePrism",
                    [](OperandRead& s) { return Cell::prism(s.store, s.holed_square(), 1.0); },
                    12.0},
        OperandCase{"FramePrismHoleWoundClockwise",
                    [](OperandRead& s) { return Cell::prism(s.store, s.holed_square(true), 1.0); },
                    12.0},
        // [0, 4]^3 with its faces turned inward, around the void [1, 2]^3
        // whose faces face out of it.
        OperandCase{"InwardBoxAroundAnOutwardVoid",
                    [](OperandRead& s) {
                      const ShellHandle outer = s.store.add_shell(
                          flipped(s.store, s.box_faces({2, 2, 2}, 4, 4, 4)), true);
                      const ShellHandle inner =
                          s.store.add_shell(s.box_faces({1.5, 1.5, 1.5}, 1, 1, 1), true);
                      return s.store.add_cell(outer, {inner});
                    },
                    63.0}),
    [](const ::testing::TestParamInfo<OperandCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Pairs of faces sharing two edges, walked the same way along one and
// opposite ways along the other: the face walk meets two tied links whose
// order decides how the second face of a pair turns. That order is the
// shell's own (the edge map's, as it grows while filled), so the read is the
// same every time and whatever the pool's size: per polygon, '+' when it keeps
// its stored walk.
std::string tie_turns(TopologyStore& store) {
  std::vector<FaceHandle> faces;
  std::vector<std::vector<Point3>> stored;
  for (int k = 0; k < 24; ++k) {
    const double z = 3.0 * k;
    const auto v = [&](double x, double y, double zz) { return store.add_vertex(x, y, zz); };
    const std::vector<VertexHandle> p{v(0, 0, z), v(2, 0, z), v(2, 1, z + 0.5), v(0, 1.5, z)};
    for (const std::vector<int>& order : {std::vector<int>{0, 1, 2, 3}, {0, 1, 3, 2}}) {
      std::vector<VertexHandle> ring;
      for (int i : order) ring.push_back(p[static_cast<std::size_t>(i)]);
      faces.push_back(store.add_face(Wire::by_vertices(store, ring, true), {}));
      stored.push_back(Vertex::points(store, ring));
    }
  }
  const CellHandle cell = store.add_cell(store.add_shell(faces, false), {});
  const Boolean::Operand op = operand_of(store, cell);
  EXPECT_EQ(op.polygons.size(), faces.size());
  std::string turns;
  for (std::size_t f = 0; f < faces.size() && f < op.polygons.size(); ++f) {
    const std::vector<Point3>& got = op.polygons[f].points;
    bool kept = got.size() == stored[f].size();
    for (std::size_t i = 0; kept && i < got.size(); ++i) {
      kept = got[i].x == stored[f][i].x && got[i].y == stored[f][i].y && got[i].z == stored[f][i].z;
    }
    turns += kept ? '+' : '-';
  }
  return turns;
}

// The read of this test run again in a child with the pool at the given size.
std::string tie_turns_with_threads(const char* threads) {
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error) return "no path to this test binary";
  const std::string command =
      std::string("QV_PRINT_TIE_TURNS=1 RAYON_NUM_THREADS=") + threads + " '" + self +
      "' --gtest_filter=OperandTieFixture.TiedLinksTurnFacesTheSameWayEveryTime";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return "no child";
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, child) != nullptr) out += buffer;
  pclose(child);
  const std::size_t at = out.find("turns=");
  return at == std::string::npos ? out : out.substr(at + 6, out.find('\n', at) - at - 6);
}

TEST_F(OperandTieFixture, TiedLinksTurnFacesTheSameWayEveryTime) {
  const std::string first = tie_turns(store);
  ASSERT_EQ(first.size(), 48u);
  // The ties do turn faces: some walks are kept and some reversed.
  EXPECT_NE(first.find('+'), std::string::npos);
  EXPECT_NE(first.find('-'), std::string::npos);
  // Each run in a store of its own: the same entities, the same read.
  for (int run = 0; run < 4; ++run) {
    TopologyStore fresh;
    EXPECT_EQ(tie_turns(fresh), first) << run;
  }
  if (std::getenv("QV_PRINT_TIE_TURNS") != nullptr) {
    std::printf("turns=%s\n", first.c_str());
    return;
  }
  EXPECT_EQ(tie_turns_with_threads("1"), first);
  EXPECT_EQ(tie_turns_with_threads("8"), first);
}

// The Boolean's one size check: more polygons (faces) or ring points than it
// numbers in 32 bits is the store's MemoryError text, faces before points;
// the limit itself passes. Small limits stand in for the 32-bit one.
struct CountCase {
  std::uint64_t faces;
  std::uint64_t points;
  std::uint64_t limit;
  const char* refusal;  // empty: passes
};

class BooleanCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(BooleanCounts, RefusedPastTheLimitWithTheStoresText) {
  const CountCase c = GetParam();
  std::string text;
  try {
    Boolean::check_counts(c.faces, c.points, c.limit);
  } catch (const OutOfMemory& e) {
    text = e.what();
  }
  EXPECT_EQ(text, c.refusal);
}

constexpr std::uint64_t kLimit = Boolean::kMaxBooleanCount;

INSTANTIATE_TEST_SUITE_P(
    Table, BooleanCounts,
    ::testing::Values(CountCase{4, 4, 4, ""}, CountCase{5, 3, 4, "cannot allocate 5 faces"},
                      CountCase{3, 5, 4, "cannot allocate 5 vertices"},
                      CountCase{6, 5, 4, "cannot allocate 6 faces"},
                      CountCase{kLimit, kLimit, kLimit, ""},
                      CountCase{kLimit + 1, 0, kLimit, "cannot allocate 4294967295 faces"},
                      CountCase{0, std::uint64_t{1} << 32, kLimit,
                                "cannot allocate 4294967296 vertices"}));

}  // namespace
}  // namespace quorvelid::testing
