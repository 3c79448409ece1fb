#include "topology/store/pair_edge_map.h"

#include <algorithm>
#include <bit>
#include <new>

namespace quorvelid {

std::size_t PairEdgeMap::slot_of(std::uint64_t k) const noexcept {
  const std::size_t mask = capacity_ - 1;
  std::size_t i = home(k);
  // The table is never full (at most half its slots are used), so the run ends.
  while ((slots_[i].flags & kUsed) != 0 && slots_[i].key != k) i = (i + 1) & mask;
  return i;
}

std::optional<PairEdge> PairEdgeMap::find(std::uint64_t k) const noexcept {
  if (size_ == 0) return std::nullopt;
  const Slot& s = slots_[slot_of(k)];
  if ((s.flags & kUsed) == 0) return std::nullopt;
  return value_of(s);
}

std::pair<PairEdge, bool> PairEdgeMap::try_emplace(std::uint64_t k, const PairEdge& value) {
  if (capacity_ != 0) {
    const Slot& s = slots_[slot_of(k)];
    if ((s.flags & kUsed) != 0) return {value_of(s), false};
  }
  grow_for_one();
  set(slots_[slot_of(k)], k, value);
  ++size_;
  return {value, true};
}

void PairEdgeMap::insert_or_assign(std::uint64_t k, const PairEdge& value) {
  if (capacity_ != 0) {
    Slot& s = slots_[slot_of(k)];
    if ((s.flags & kUsed) != 0) {
      set(s, k, value);
      return;
    }
  }
  grow_for_one();
  set(slots_[slot_of(k)], k, value);
  ++size_;
}

bool PairEdgeMap::erase(std::uint64_t k) noexcept {
  if (size_ == 0) return false;
  const std::size_t i = slot_of(k);
  if ((slots_[i].flags & kUsed) == 0) return false;
  erase_at(i);
  return true;
}

void PairEdgeMap::erase_at(std::size_t i) noexcept {
  const std::size_t mask = capacity_ - 1;
  std::size_t hole = i;
  for (std::size_t j = (i + 1) & mask; (slots_[j].flags & kUsed) != 0; j = (j + 1) & mask) {
    // The entry at j may fill the hole when its home is not after the hole
    // along the run: its distance from home is at least the hole's distance.
    if (((j - home(slots_[j].key)) & mask) >= ((j - hole) & mask)) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole].flags = 0;
  --size_;
}

void PairEdgeMap::clear() noexcept {
  if (size_ == 0) return;
  for (std::size_t i = 0; i < capacity_; ++i) slots_[i].flags = 0;
  size_ = 0;
}

void PairEdgeMap::grow_for_one() {
  if (size_ + 1 > capacity_ / 2) rebuild(capacity_ == 0 ? kMinCapacity : capacity_ * 2);
}

void PairEdgeMap::reserve(std::size_t count) {
  if (count <= capacity_ / 2) return;
  if (count > (std::size_t{1} << 62) / sizeof(Slot)) throw std::bad_alloc();
  rebuild(std::max(kMinCapacity, std::bit_ceil(count * 2)));
}

void PairEdgeMap::rebuild(std::size_t capacity) {
  // calloc: zero flags mark every slot empty, and a large table gets pages
  // the kernel has already zeroed.
  std::unique_ptr<Slot[], FreeSlots> fresh(static_cast<Slot*>(std::calloc(capacity, sizeof(Slot))));
  if (fresh == nullptr) throw std::bad_alloc();
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < capacity_; ++i) {
    const Slot& s = slots_[i];
    if ((s.flags & kUsed) == 0) continue;
    std::size_t j = mix64(s.key) & mask;
    while ((fresh[j].flags & kUsed) != 0) j = (j + 1) & mask;
    fresh[j] = s;
  }
  slots_ = std::move(fresh);
  capacity_ = capacity;
}

}  // namespace quorvelid
