// Something a user keeps beside a chain of immutable values made from one
// another (the member lists of a run of graph edits keep an index of their
// entries), handed down the chain: one value at a time may use it, the one
// that holds its current version, and a value made from that one claims it
// by moving the version on (compare-and-swap). A value that lost the claim
// (another value made from the same one took it) finds none and builds its
// own, so a companion is never changed by two threads, nor read by one while
// another changes it.
#pragma once

#include <atomic>
#include <cstdint>

namespace quorvelid {

struct ChainCompanion {
  ChainCompanion() = default;
  ChainCompanion(const ChainCompanion&) = delete;
  ChainCompanion& operator=(const ChainCompanion&) = delete;
  virtual ~ChainCompanion() = default;
  std::atomic<std::uint64_t> version{0};
};

}  // namespace quorvelid
