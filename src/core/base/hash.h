// A fixed-key 64-bit mixer for the kernel's hash maps: nothing random or
// address-dependent, so every order that comes from a map is the same in every
// run, and every input bit reaches the low bits that a power-of-two table uses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvelid {

[[nodiscard]] constexpr std::size_t mix64(std::uint64_t k) noexcept {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return static_cast<std::size_t>(k);
}

// The key of the unordered pair of rows a and b: the lower row in the high
// half, so (a, b) and (b, a) give one key and keys sort by their lower row.
[[nodiscard]] constexpr std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) noexcept {
  const std::uint64_t lo = a < b ? a : b;
  const std::uint64_t hi = a < b ? b : a;
  return (lo << 32) | hi;
}

// The key of the directed step from row `from` to row `to`: a step and its
// reverse differ (pair_key is unordered).
[[nodiscard]] constexpr std::uint64_t step_key(std::uint32_t from, std::uint32_t to) noexcept {
  return (std::uint64_t{from} << 32) | to;
}

// The hash of a 64-bit key (a pair key, ...) for the kernel's maps.
struct Mix64Hash {
  std::size_t operator()(std::uint64_t k) const noexcept { return mix64(k); }
};

}  // namespace quorvelid
