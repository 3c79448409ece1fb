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

}  // namespace quorvelid
