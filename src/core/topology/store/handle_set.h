// The kernel's sets of handles and its one collector of first occurrences.
#pragma once

#include <tsl/robin_set.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "topology/store/handles.h"

namespace quorvelid {

// A set of handles of one kind under the fixed-key hash (HandleHash): its
// iteration order depends only on the handles inserted and their order.
template <TopologyKind K>
using HandleSet = tsl::robin_set<Handle<K>, HandleHash>;

// Keeps each handle the first time it is met, in the order met: the one way
// a walk merges the lists of several entities (a shell's faces, a cell's
// shells, a complex's cells, a cluster's members) without repeats.
//
// The cancellation hook is polled by handles met, not by lists: a list comes
// from a kernel call whose cost grows with its length (a face's few vertices,
// a cell's thousands), so a count of lists would poll a walk over faces far
// more often than one over cells for the same work. kHandlesPerPoll handles
// take well under a millisecond to produce and insert, far below the ~10 ms
// a poll may be apart. A caller adds with no table lock held (the hook may
// run a Python handler).
template <TopologyKind K>
class FirstSeen {
 public:
  static constexpr std::uint32_t kHandlesPerPoll = 4096;

  void add(Handle<K> h) {
    keep(h);
    poll_.tick();
  }
  // The entries of `list` in order; the list counts one step more than its
  // length, so a walk of empty lists polls too.
  void add(const std::vector<Handle<K>>& list) {
    for (const Handle<K>& h : list) keep(h);
    poll_.tick(std::uint64_t{list.size()} + 1);
  }
  // A step of the walk that met no handle of the kind.
  void tick() { poll_.tick(); }
  // Room for n handles kept, for a walk that knows its length.
  void reserve(std::size_t n) {
    out_.reserve(n);
    seen_.reserve(n);
  }

  // The handles kept, in the order first met; the collector is spent.
  [[nodiscard]] std::vector<Handle<K>> take() noexcept { return std::move(out_); }

 private:
  void keep(Handle<K> h) {
    if (seen_.insert(h).second) out_.push_back(h);
  }

  std::vector<Handle<K>> out_;
  HandleSet<K> seen_;
  CancelPoll poll_{kHandlesPerPoll};
};

// part(owner) over the owners in order, through one FirstSeen.
template <TopologyKind K, class Owner, class Part>
[[nodiscard]] std::vector<Handle<K>> first_seen_over(const std::vector<Owner>& owners,
                                                     Part&& part) {
  FirstSeen<K> seen;
  for (const Owner& o : owners) seen.add(part(o));
  return seen.take();
}

}  // namespace quorvelid
