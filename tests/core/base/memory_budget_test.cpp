#include "base/memory_budget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/cancel.h"
#include "topology/store/store.h"

namespace quorvelid {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

std::uint64_t mapped_bytes() {
  std::FILE* in = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (in != nullptr) {
    if (std::fscanf(in, "%llu", &pages) != 1) pages = 0;
    std::fclose(in);
  }
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Lowers the soft address-space limit to what is mapped now plus `room` for
// the test's life, and puts the old limit back.
class AddressSpaceRoom {
 public:
  explicit AddressSpaceRoom(std::uint64_t room) {
    getrlimit(RLIMIT_AS, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = mapped_bytes() + room;
    ok_ = old_.rlim_cur == RLIM_INFINITY && setrlimit(RLIMIT_AS, &lowered) == 0;
  }
  ~AddressSpaceRoom() { setrlimit(RLIMIT_AS, &old_); }
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  rlimit old_{};
  bool ok_ = false;
};

TEST(MemoryBudget, SaturatedArithmeticNeverWraps) {
  EXPECT_EQ(saturated_add(2, 3), 5u);
  EXPECT_EQ(saturated_add(kMax, 1), kMax);
  EXPECT_EQ(saturated_mul(3, 7), 21u);
  EXPECT_EQ(saturated_mul(std::uint64_t{1} << 32, std::uint64_t{1} << 32), kMax);
  EXPECT_EQ(saturated_mul(0, kMax), 0u);
}

TEST(MemoryBudget, BoundedByPhysicalMemory) {
  const auto physical = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                        static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t budget = memory_budget();
  EXPECT_GT(budget, 0u);
  EXPECT_LT(budget, physical);
  EXPECT_TRUE(fits_in_memory(kBudgetFreeBytes));
  EXPECT_FALSE(fits_in_memory(physical));
}

TEST(MemoryBudget, BoundedByTheAddressSpaceLimit) {
  const AddressSpaceRoom room(512 * kMiB);
  if (!room.ok()) GTEST_SKIP() << "an address-space limit is set already";
  const std::uint64_t budget = memory_budget();
  EXPECT_LE(budget, 512 * kMiB);
  EXPECT_GT(budget, 256 * kMiB);  // little is mapped between the two reads
  EXPECT_TRUE(fits_in_memory(budget));
  EXPECT_FALSE(fits_in_memory(1024 * kMiB));
}

// check_room refuses before anything is allocated, naming the first kind
// with rows; a request that fits passes and reserve() then makes room.
TEST(MemoryBudget, CheckRoomRefusesWhatCannotFit) {
  TopologyStore store;
  const auto refused = [&](const RowCounts& rows, std::uint64_t working = 0) -> std::string {
    try {
      store.check_room(rows, working);
    } catch (const OutOfMemory& e) {
      return e.what();
    }
    return "";
  };
  // Past what a table can address, whatever the machine.
  EXPECT_EQ(refused({1000, 1000, 1, 1, 1, 1, 0, 0}), "");
  EXPECT_EQ(refused({(std::uint64_t{1} << 32) + 1, 0, 0, 0, 0, 0, 0, 0}),
            "cannot allocate 4294967297 vertices");
  EXPECT_EQ(refused({5, std::uint64_t{1} << 33, 1, 0, 0, 0, 0, 0}), "cannot allocate 5 vertices");
  EXPECT_EQ(refused({0, 0, 0, 7, 0, 0, 0, kMax}), "cannot allocate 7 faces");
  EXPECT_EQ(refused({0, 0, 0, 0, 0, 0, 0, 0}, kMax), "cannot allocate 0 clusters");
  {
    const AddressSpaceRoom room(512 * kMiB);
    if (room.ok()) {
      EXPECT_EQ(refused({10'000'000, 10'000'000, 1, 0, 0, 0, 0, 0}),
                "cannot allocate 10000000 vertices");
      EXPECT_EQ(refused({100, 100, 1, 0, 0, 0, 0, 0}, 1024 * kMiB), "cannot allocate 100 vertices");
      EXPECT_EQ(refused({100'000, 100'000, 1, 0, 0, 0, 0, 0}), "");
    }
  }
  EXPECT_EQ(store.stats(), (std::array<std::size_t, kKindCount>{}));
  store.reserve({3000, 3000, 1, 0, 0, 0, 0, 0});
  EXPECT_EQ(store.stats(), (std::array<std::size_t, kKindCount>{}));
}

// A cancelled reservation leaves the table as it was and reports Cancelled.
// Run in a child (a death test) so that the stop request it raises cannot
// reach the tests after it.
bool cancelled_reservation_leaves_the_table() {
  static int polls = 0;
  set_cancel_hook([]() noexcept { return ++polls > 3; });
  TopologyStore store;
  bool cancelled = false;
  try {
    store.vertices.reserve(1'000'000);
  } catch (const Cancelled&) {
    cancelled = true;
  }
  set_cancel_hook(nullptr);
  return cancelled && polls > 3 && store.vertices.size() == 0;
}

TEST(MemoryBudgetDeathTest, ReservationPollsTheHook) {
  EXPECT_EXIT(std::_Exit(cancelled_reservation_leaves_the_table() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvelid
