/*
 * Works out how many more bytes the process may take. memory_budget reads the page size and the
 * machine's physical memory once and keeps them in statics. On each call it reads the current
 * resident and mapped sizes, takes physical memory less resident, and lowers that to the room left
 * under the soft RLIMIT_AS when one is set. fits_in_memory passes small requests without calling
 * memory_budget.
 */
#include "base/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace quorvelid {

namespace {

// The process's mapped and resident sizes in bytes (/proc/self/statm), or
// zeros when it cannot be read.
struct Footprint {
  std::uint64_t mapped = 0;
  std::uint64_t resident = 0;
};

Footprint footprint(std::uint64_t page) noexcept {
  Footprint f;
  std::FILE* in = std::fopen("/proc/self/statm", "r");
  if (in == nullptr) return f;
  unsigned long long size = 0;
  unsigned long long resident = 0;
  // The first two fields of statm are the total and resident sizes in pages. When fewer than two
  // parse, both stay zero, and the budget is then the whole of physical memory.
  if (std::fscanf(in, "%llu %llu", &size, &resident) == 2) {
    f.mapped = saturated_mul(size, page);
    f.resident = saturated_mul(resident, page);
  }
  std::fclose(in);
  return f;
}

std::uint64_t physical_bytes(std::uint64_t page) noexcept {
  const long pages = sysconf(_SC_PHYS_PAGES);
  // If sysconf fails, the result is the maximum, so only the address-space limit can restrict the
  // budget.
  return pages > 0 ? saturated_mul(static_cast<std::uint64_t>(pages), page)
                   : std::numeric_limits<std::uint64_t>::max();
}

}  // namespace

std::uint64_t memory_budget() noexcept {
  static const std::uint64_t page = [] {
    const long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<std::uint64_t>(p) : std::uint64_t{4096};
  }();
  static const std::uint64_t physical = physical_bytes(page);
  const Footprint now = footprint(page);
  // For example, 16 GiB physical with 2 GiB resident gives 14 GiB; resident at or above physical
  // gives 0.
  std::uint64_t budget = physical > now.resident ? physical - now.resident : 0;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
    // Mappings already past the cap give no room at all.
    const std::uint64_t room = cap > now.mapped ? cap - now.mapped : 0;
    if (room < budget) budget = room;
  }
  return budget;
}

bool fits_in_memory(std::uint64_t bytes) noexcept {
  return bytes <= kBudgetFreeBytes || bytes <= memory_budget();
}

}  // namespace quorvelid
