/*
 * Keeps a hashed grid of entry points as intrusive doubly linked bucket lists in flat arrays
 * indexed by point number, so adding or removing an entry costs its ends and a query walks only
 * the buckets of the cells around q. link and unlink keep buckets_, counts_, next_, prev_ and
 * hash_ in step; grow and reserve re-size the buckets. account keeps the shared byte total g_held
 * equal to the arrays' capacities, which room_for reads before a grid is made. Entries the cells
 * cannot hold sit in loose_ and are returned by every query.
 */
#include "graph/slot_grid.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "base/cancel.h"
#include "base/tolerances.h"

namespace quorvelid::GraphUtil {

namespace {

// Marks a point number that is in no bucket list.
constexpr std::uint32_t kUnlinked = UINT32_MAX - 1;
// The bytes all grids hold now.
std::atomic<std::size_t> g_held{0};

// The bytes a grid holds per point and per bucket (next, prev, hash; head,
// count), for the estimate of room_for().
constexpr std::size_t kPointBytes = 3 * sizeof(std::uint32_t);
constexpr std::size_t kBucketBytes = 2 * sizeof(std::uint32_t);

// The buckets of an empty grid; they double whenever the linked points
// outnumber them twice, so a list holds one or two cells on average.
constexpr std::size_t kFirstBuckets = 16;

}  // namespace

// Sixteen buckets is a power of two, which the masking in link, unlink, load and near needs.
SlotGrid::SlotGrid(unsigned ends, double tolerance, std::uint64_t revision)
    : ends_(ends),
      tolerance_(tolerance),
      cell_(2.0 * tolerance),
      revision_(revision),
      buckets_(kFirstBuckets, kNone),
      counts_(kFirstBuckets, 0) {}

SlotGrid::~SlotGrid() { g_held.fetch_sub(accounted_, std::memory_order_relaxed); }

// Each point is estimated at 12 + 8 = 20 bytes, so 1,000,000 points ask for 20,000,000 bytes
// beside what g_held shows.
bool SlotGrid::room_for(std::size_t points) noexcept {
  return g_held.load(std::memory_order_relaxed) + points * (kPointBytes + kBucketBytes) <=
         kHeldBytes;
}

void SlotGrid::account() noexcept {
  const std::size_t bytes = kPointBytes * next_.capacity() + kBucketBytes * buckets_.capacity() +
                            sizeof(std::uint32_t) * 2 * loose_.bucket_count();
  // The difference is taken modulo size_t, so a total smaller than before still lowers g_held by
  // the right amount.
  g_held.fetch_add(bytes - accounted_, std::memory_order_relaxed);
  accounted_ = bytes;
}

bool SlotGrid::answers(Point3 q, double tolerance) noexcept {
  return tolerance >= tol::kMinIndexedTolerance && tolerance <= tol::kMaxIndexedTolerance &&
         PointGrid::cells_around(q, 2.0 * tolerance, tol::kMaxCellCoordinate).has_value();
}

std::optional<std::uint32_t> SlotGrid::cell_hash(Point3 p) const noexcept {
  // Also false for NaN and infinities.
  if (!(std::fabs(p.x / cell_) < tol::kMaxCellCoordinate &&
        std::fabs(p.y / cell_) < tol::kMaxCellCoordinate &&
        std::fabs(p.z / cell_) < tol::kMaxCellCoordinate)) {
    return std::nullopt;
  }
  return cell_hash(PointGrid::cell_of(p, {0.0, 0.0, 0.0}, cell_));
}

void SlotGrid::link(std::uint32_t point, std::uint32_t hash) {
  // The mask picks the bucket only because the bucket count stays a power of two (16 doubled, or
  // bit_ceil in reserve).
  const std::size_t b = hash & (buckets_.size() - 1);
  std::uint32_t& head = buckets_[b];
  ++counts_[b];
  hash_[point] = hash;
  prev_[point] = kNone;
  next_[point] = head;
  if (head != kNone) prev_[head] = point;
  head = point;
}

// The point must be linked; remove checks next_ first.
void SlotGrid::unlink(std::uint32_t point) {
  const std::uint32_t before = prev_[point];
  const std::uint32_t after = next_[point];
  if (after != kNone) prev_[after] = before;
  const std::size_t b = hash_[point] & (buckets_.size() - 1);
  --counts_[b];
  if (before != kNone) {
    next_[before] = after;
  } else {
    buckets_[b] = after;
  }
  // kUnlinked differs from kNone, so a linked list tail (next_ == kNone) stays apart from a point
  // in no list.
  next_[point] = kUnlinked;
}

void SlotGrid::grow() {
  // Every list is dropped and relinked from the stored hashes; linked_ is left alone, as link does
  // not count.
  buckets_.assign(buckets_.size() * 2, kNone);
  counts_.assign(buckets_.size(), 0);
  for (std::size_t p = 0; p < next_.size(); ++p) {
    if (next_[p] != kUnlinked) link(static_cast<std::uint32_t>(p), hash_[p]);
  }
  account();
}

void SlotGrid::reserve(std::uint32_t slots, std::size_t points) {
  const std::size_t numbers = std::size_t{slots} * ends_;
  // Keeping numbers below kUnlinked keeps every point number apart from both markers.
  if (next_.size() < numbers && numbers < kUnlinked) {
    next_.resize(numbers, kUnlinked);
    prev_.resize(numbers, kNone);
    hash_.resize(numbers, 0);
  }
  // Only an empty grid may take new buckets this way, since assign drops the lists without
  // relinking; points = 100 gives bit_ceil(50) = 64 buckets, and 100 <= 128.
  if (linked_ == 0 && points > 2 * buckets_.size()) {
    const std::size_t size = std::bit_ceil((points + 1) / 2);
    buckets_.assign(size, kNone);
    counts_.assign(size, 0);
  }
  account();
}

void SlotGrid::add(std::uint32_t slot, std::span<const Point3> points) {
  std::optional<std::uint32_t> hashes[2];
  bool loose = false;
  for (unsigned e = 0; e < ends_; ++e) {
    hashes[e] = cell_hash(points[e]);
    loose = loose || !hashes[e];
  }
  const std::size_t first = std::size_t{slot} * ends_;
  // Point numbers past 32 bits: loose, like a point the cells cannot hold.
  if (loose || first + ends_ >= kUnlinked) {
    loose_.insert(slot);
    account();
    return;
  }
  if (next_.size() < first + ends_) {
    next_.resize(first + ends_, kUnlinked);
    prev_.resize(first + ends_, kNone);
    hash_.resize(first + ends_, 0);
    account();
  }
  // With 16 buckets and 32 linked points, an edge's 2 more give 34 > 32, so the buckets double to
  // 32 before linking.
  if (linked_ + ends_ > 2 * buckets_.size()) grow();
  for (unsigned e = 0; e < ends_; ++e) link(static_cast<std::uint32_t>(first + e), *hashes[e]);
  linked_ += ends_;
}

void SlotGrid::remove(std::uint32_t slot) {
  // A loose slot has no linked points, so nothing else is undone.
  if (loose_.erase(slot) != 0) return;
  const std::size_t first = std::size_t{slot} * ends_;
  for (unsigned e = 0; e < ends_; ++e) {
    const auto p = static_cast<std::uint32_t>(first + e);
    // A slot past the arrays or already removed is skipped, so removing it twice changes nothing.
    if (p < next_.size() && next_[p] != kUnlinked) {
      unlink(p);
      --linked_;
    }
  }
}

std::size_t SlotGrid::load(Point3 q) const {
  const std::optional<PointGrid::CellBox> box =
      PointGrid::cells_around(q, cell_, tol::kMaxCellCoordinate);
  if (!box) return SIZE_MAX;
  std::size_t out = loose_.size();
  for (std::int64_t x = box->lo.x; x <= box->hi.x; ++x) {
    for (std::int64_t y = box->lo.y; y <= box->hi.y; ++y) {
      for (std::int64_t z = box->lo.z; z <= box->hi.z; ++z) {
        // Whole bucket counts include points of other cells, and two cells of the box can share a
        // bucket, so the sum only bounds what near() reads.
        out += counts_[cell_hash(PointGrid::CellKey{x, y, z}) & (buckets_.size() - 1)];
      }
    }
  }
  return out;
}

std::optional<std::vector<std::uint32_t>> SlotGrid::near(Point3 q) const {
  const std::optional<PointGrid::CellBox> box =
      PointGrid::cells_around(q, cell_, tol::kMaxCellCoordinate);
  if (!box) return std::nullopt;
  std::vector<std::uint32_t> out(loose_.begin(), loose_.end());
  CancelPoll poll(1024);
  for (std::int64_t x = box->lo.x; x <= box->hi.x; ++x) {
    for (std::int64_t y = box->lo.y; y <= box->hi.y; ++y) {
      for (std::int64_t z = box->lo.z; z <= box->hi.z; ++z) {
        const std::uint32_t hash = cell_hash(PointGrid::CellKey{x, y, z});
        for (std::uint32_t p = buckets_[hash & (buckets_.size() - 1)]; p != kNone; p = next_[p]) {
          poll.tick();
          // The full 32-bit hash skips most points of other cells in the bucket; p / ends_ turns a
          // point number back into its slot.
          if (hash_[p] == hash) out.push_back(p / ends_);
        }
      }
    }
  }
  // An edge with both ends near q, or in cells sharing a hash, shows up twice, and loose slots
  // come unordered from the set.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace quorvelid::GraphUtil
