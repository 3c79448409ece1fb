// The memory a creation may still take. A large creation is estimated from its
// counts before anything is allocated, and one that cannot fit is refused at
// once: without a limit the out-of-memory killer would end the whole process
// some gigabytes later, and under an address-space limit the failure would
// come only after seconds of work.
#pragma once

#include <cstdint>
#include <limits>

namespace quorvelid {

// Bytes this process may still add: the smaller of the machine's physical
// memory less what the process holds resident, and the room its mappings
// leave under the address-space limit (RLIMIT_AS, soft), when one is set.
// Other processes are not counted: they may give memory back meanwhile. Read
// afresh at each call (the limit may change); costs a read of /proc.
[[nodiscard]] std::uint64_t memory_budget() noexcept;

// Estimates below this always pass: a request of a few dozen megabytes is
// left to the allocator (whose failure is a MemoryError too), so small
// creations never pay for the read of /proc.
inline constexpr std::uint64_t kBudgetFreeBytes = std::uint64_t{64} << 20;

// True when `bytes` more may be taken: at most kBudgetFreeBytes, or at most
// memory_budget().
[[nodiscard]] bool fits_in_memory(std::uint64_t bytes) noexcept;

// Count and byte arithmetic for estimates: saturates at 2^64 - 1 instead of
// wrapping, so a product too large for 64 bits still reads as too large.
[[nodiscard]] constexpr std::uint64_t saturated_add(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t r = 0;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}
[[nodiscard]] constexpr std::uint64_t saturated_mul(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t r = 0;
  return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

}  // namespace quorvelid
