#include "topology/store/handle_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvelid {
namespace {

std::vector<VertexHandle> handles(std::initializer_list<std::uint32_t> rows) {
  std::vector<VertexHandle> out;
  for (const std::uint32_t r : rows) out.push_back(VertexHandle{100 + r, r});
  return out;
}

// The walk's order of first meeting, across lists and single handles; a
// handle with the same row but another id is another entity.
TEST(FirstSeen, KeepsEachHandleWhereItIsFirstMet) {
  FirstSeen<TopologyKind::Vertex> seen;
  seen.add(handles({3, 1, 3}));
  seen.add(VertexHandle{101, 1});
  seen.add(VertexHandle{999, 1});
  seen.tick();
  seen.add(handles({}));
  seen.add(handles({2, 1, 4}));
  const std::vector<VertexHandle> expected = {{103, 3}, {101, 1}, {999, 1}, {102, 2}, {104, 4}};
  EXPECT_EQ(seen.take(), expected);
}

TEST(FirstSeen, FirstSeenOverRunsPartOverEachOwnerInOrder) {
  const std::vector<int> owners = {2, 0, 2, 1};
  const auto part = [](int o) {
    return o == 0 ? handles({5}) : o == 1 ? handles({6, 5}) : handles({7, 6});
  };
  const std::vector<VertexHandle> expected = {{107, 7}, {106, 6}, {105, 5}};
  EXPECT_EQ(first_seen_over<TopologyKind::Vertex>(owners, part), expected);
}

bool always_stop() noexcept { return true; }

// The hook is polled by handles met, so a walk of a few long lists is
// stopped as soon as one of many short lists would be.
TEST(FirstSeen, PollsByHandlesMet) {
  std::vector<VertexHandle> long_list;
  for (std::uint32_t r = 0; r < FirstSeen<TopologyKind::Vertex>::kHandlesPerPoll; ++r) {
    long_list.push_back(VertexHandle{r + 1, r});
  }
  set_cancel_hook(&always_stop);
  FirstSeen<TopologyKind::Vertex> seen;
  EXPECT_NO_THROW(seen.add(handles({1, 2, 3})));
  EXPECT_THROW(seen.add(long_list), Cancelled);
  set_cancel_hook(nullptr);
}

}  // namespace
}  // namespace quorvelid
