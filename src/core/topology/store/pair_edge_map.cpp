#include "topology/store/pair_edge_map.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <new>

#include "base/background.h"
#include "base/cancel.h"

namespace quorvelid {

namespace {
// The huge page size of x86-64 and arm64 kernels with 4 KiB pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

PairEdgeMap::SlotArray::SlotArray(std::size_t capacity) {
  const std::size_t used = capacity * sizeof(Slot);
  // Small tables stay on ordinary pages; a large one is mapped one huge page
  // longer, so that an aligned run of huge pages fits inside.
  bytes = used < kHugePage ? used : used + kHugePage;
  mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    mapping = nullptr;
    throw std::bad_alloc();
  }
  auto begin = reinterpret_cast<std::uintptr_t>(mapping);
  if (used >= kHugePage) {
    begin = (begin + kHugePage - 1) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
    // Advice only: a kernel without huge pages leaves ordinary ones.
    const auto end = reinterpret_cast<std::uintptr_t>(mapping) + bytes;
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
  }
  slots = reinterpret_cast<Slot*>(begin);
}

PairEdgeMap::SlotArray::~SlotArray() {
  if (mapping != nullptr) (void)munmap(mapping, bytes);
}

std::size_t PairEdgeMap::slot_of(std::uint64_t k) const noexcept {
  const std::size_t mask = capacity_ - 1;
  std::size_t i = home(k);
  // The table is never full (at most half its slots are used), so the run ends.
  while (used(slots_[i]) && key_of(slots_[i]) != k) i = (i + 1) & mask;
  return i;
}

const PairEdgeMap::Slot* PairEdgeMap::run_slot(std::uint64_t k) const noexcept {
  const std::uint32_t h = higher_row(k);
  if (runs_.empty() || h > runs_.back().high) return nullptr;
  const auto run = std::partition_point(runs_.begin(), runs_.end(),
                                        [&](const RunSlots& r) { return r.high < h; });
  if (run == runs_.end() || h < run->low) return nullptr;
  const auto s = std::partition_point(run->slots.begin(), run->slots.end(),
                                      [&](const Slot& x) { return key_of(x) < k; });
  if (s == run->slots.end() || key_of(*s) != k) return nullptr;
  return &*s;
}

bool PairEdgeMap::held(std::uint64_t k) const noexcept {
  const std::uint32_t h = higher_row(k);
  return std::any_of(holds_.begin(), holds_.end(),
                     [&](const Hold& hold) { return hold.low <= h && h <= hold.high; });
}

std::optional<PairEdge> PairEdgeMap::find(std::uint64_t k) const noexcept {
  if (size_ != 0) {
    const Slot& s = slots_[slot_of(k)];
    if (used(s)) return value_of(s);
  }
  if (const Slot* s = run_slot(k)) {
    if (used(*s)) return value_of(*s);
    return std::nullopt;
  }
  if (held(k)) return PairEdge{0, true, true};
  return std::nullopt;
}

PairEdgeMap::Slot& PairEdgeMap::slot_for_insert(std::uint64_t k, bool& fresh) {
  if (capacity_ != 0) {
    Slot& s = slots_[slot_of(k)];
    if (used(s)) {
      fresh = false;
      return s;
    }
  }
  grow_for_one();
  fresh = true;
  return slots_[slot_of(k)];
}

std::pair<PairEdge, bool> PairEdgeMap::try_emplace(std::uint64_t k, const PairEdge& value) {
  if (!recordable(value)) {
    const std::optional<PairEdge> present = find(k);
    return {present ? *present : value, false};
  }
  if (Slot* r = run_slot(k)) {
    if (used(*r)) return {value_of(*r), false};
    set(*r, k, value);
    place_in_run(k);
    return {value, true};
  }
  if (held(k)) return {PairEdge{0, true, true}, false};
  bool fresh = false;
  Slot& s = slot_for_insert(k, fresh);
  if (!fresh) return {value_of(s), false};
  set(s, k, value);
  ++size_;
  name_row(k);
  return {value, true};
}

void PairEdgeMap::insert_or_assign(std::uint64_t k, const PairEdge& value) {
  if (!recordable(value)) {
    (void)erase(k);
    return;
  }
  if (Slot* r = run_slot(k)) {
    const bool was_used = used(*r);
    set(*r, k, value);
    if (!was_used) place_in_run(k);
    return;
  }
  bool fresh = false;
  Slot& s = slot_for_insert(k, fresh);
  set(s, k, value);
  if (fresh) ++size_;
  name_row(k);
}

bool PairEdgeMap::erase(std::uint64_t k) noexcept {
  if (Slot* r = run_slot(k)) {
    if (!used(*r)) return false;
    r->edge = 0;
    --run_of(k).live;
    --run_entries_;
    return true;
  }
  if (size_ == 0) return false;
  const std::size_t i = slot_of(k);
  if (!used(slots_[i])) return false;
  erase_at(i);
  return true;
}

void PairEdgeMap::erase_at(std::size_t i) noexcept {
  const std::size_t mask = capacity_ - 1;
  std::size_t hole = i;
  for (std::size_t j = (i + 1) & mask; used(slots_[j]); j = (j + 1) & mask) {
    // The entry at j may fill the hole when its home is not after the hole
    // along the run: its distance from home is at least the hole's distance.
    if (((j - home(key_of(slots_[j]))) & mask) >= ((j - hole) & mask)) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole].edge = 0;
  --size_;
}

std::vector<std::uint32_t> PairEdgeMap::slot_order(const std::vector<std::uint64_t>& keys) {
  // About four keys a bucket; within one, keys are close in any table.
  const int bits = std::clamp(static_cast<int>(std::bit_width(keys.size())) - 2, 1, 20);
  // Millions of keys take tens of milliseconds: the token is read as it goes.
  CancelPoll poll;
  std::vector<std::uint32_t> start((std::size_t{1} << bits) + 1, 0);
  for (std::uint64_t k : keys) {
    poll.tick();
    ++start[(mix64(k) >> (64 - bits)) + 1];
  }
  for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  std::vector<std::uint32_t> order(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    poll.tick();
    order[start[mix64(keys[i]) >> (64 - bits)]++] = static_cast<std::uint32_t>(i);
  }
  return order;
}

void PairEdgeMap::clear() noexcept {
  runs_.clear();
  run_entries_ = 0;
  holds_.clear();
  fresh_ = 0;
  if (size_ == 0) return;
  for (std::size_t i = 0; i < capacity_; ++i) slots_[i].edge = 0;
  size_ = 0;
}

void PairEdgeMap::grow_for_one() {
  if (size_ + 1 > capacity_ / 2) rebuild(capacity_ == 0 ? kMinCapacity : capacity_ * 2);
}

void PairEdgeMap::reserve(std::size_t count) {
  count = count > run_entries_ ? count - run_entries_ : 0;
  if (count <= capacity_ / 2) return;
  // Far past any memory: refused before the slot count could overflow.
  if (count > (std::size_t{1} << 40)) throw std::bad_alloc();
  rebuild(std::max(kMinCapacity, std::bit_ceil(count * 2)));
}

void PairEdgeMap::rebuild(std::size_t capacity) {
  SlotArray fresh(capacity);
  // Millions of entries take a good part of a second: the token is read every
  // few thousand slots (the store holds the map's lock, so no handler runs),
  // and a stop leaves the old table as it was and unmaps the new one on a
  // background thread.
  const ReleaseOnUnwind release(fresh);
  CancelPoll poll;
  // The old slots are read in order and, homes being the top bits of the
  // mixed keys, written in nearly the same order: one sweep over each table.
  const std::size_t mask = capacity - 1;
  const int shift = 64 - std::countr_zero(capacity);
  for (std::size_t i = 0; i < capacity_; ++i) {
    poll.tick();
    const Slot& s = slots_[i];
    if (!used(s)) continue;
    std::size_t j = mix64(key_of(s)) >> shift;
    while (used(fresh[j])) j = (j + 1) & mask;
    fresh[j] = s;
  }
  slots_ = std::move(fresh);
  capacity_ = capacity;
  shift_ = shift;
}

PairEdgeMap::RunSlots& PairEdgeMap::run_of(std::uint64_t k) noexcept {
  const std::uint32_t h = higher_row(k);
  return *std::partition_point(runs_.begin(), runs_.end(),
                               [&](const RunSlots& r) { return r.high < h; });
}

void PairEdgeMap::place_in_run(std::uint64_t k) noexcept {
  ++run_of(k).live;
  ++run_entries_;
}

PairEdgeMap::Run::Run(std::size_t n) { slots_.reserve(n); }

void PairEdgeMap::Run::push(std::uint64_t k, const PairEdge& settled) noexcept {
  if (!recordable(settled) || settled.pending) return;
  Slot s{};
  set(s, k, settled);
  slots_.push_back(s);
}

std::uint64_t PairEdgeMap::hold_fresh(std::uint32_t low, std::uint32_t high) {
  if (low < fresh_ || high < low) return 0;
  // Room for a run per hold now, so that settle_fresh cannot fail.
  runs_.reserve(runs_.size() + holds_.size() + 1);
  holds_.push_back(Hold{++hold_count_, low, high});
  fresh_ = std::uint64_t{high} + 1;
  return hold_count_;
}

void PairEdgeMap::settle_fresh(std::uint64_t hold, Run&& run) noexcept {
  const auto it =
      std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.number == hold; });
  if (it == holds_.end()) return;
  const Hold ended = *it;
  holds_.erase(it);
  if (run.slots_.empty()) return;
  // Holds may end in any order: the run goes where its range sorts.
  const auto at = std::partition_point(runs_.begin(), runs_.end(),
                                       [&](const RunSlots& r) { return r.high < ended.low; });
  const std::size_t live = run.slots_.size();
  runs_.insert(at, RunSlots{ended.low, ended.high, std::move(run.slots_), live});
  run_entries_ += live;
}

}  // namespace quorvelid
