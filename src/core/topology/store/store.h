// The process-wide entity store: eight append-only tables, each behind its own
// reader-writer lock, and the edge map that lets vertex pairs share one edge.
//
// Lock order (the one order of the whole system): when a thread holds two table
// locks it took the higher-dimension one first (cell complexes, cells, shells,
// faces, wires, edges, vertices). The edge-map lock is never held together with
// a table lock. Locks are not re-entrant: a kernel function is entered with no
// table lock held by its caller and never calls another kernel function while it
// holds one. Code outside the store holds tables only through a TableHold
// (below), whose list of kinds is checked against this order when it compiles.
//
// add_edge creates the edge of a new pair once: the first thread records the pair
// as pending under the edge-map lock, releases it, creates the edge (table locks
// only) and then records the edge; a thread that finds the pair pending waits on
// the map's condition variable, which releases the edge-map lock, and it holds
// no table lock while it waits. A bulk creation marks many pairs pending at
// once (claim_edges, hold_fresh_edges) and settles them the same way.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/background.h"
#include "base/cancel.h"
#include "base/errors.h"
#include "base/hash.h"
#include "base/memory_budget.h"
#include "base/rw_lock.h"
#include "topology/store/handles.h"
#include "topology/store/pair_edge_map.h"
#include "topology/store/records.h"

namespace quorvelid {

// Ids are drawn from one counter shared by all kinds, never reset (not by clear()).
[[nodiscard]] TopologyId next_topology_id() noexcept;
// Draws n consecutive ids at once and returns the first: what n calls of
// next_topology_id() give when no other thread draws meanwhile.
[[nodiscard]] TopologyId next_topology_ids(std::uint64_t n) noexcept;

// Rows are addressed by 32-bit indices.
inline constexpr std::uint64_t kMaxTableRows = std::uint64_t{1} << 32;

// Asks the kernel for the pages of fresh memory at once, ahead of their first
// writes: one request instead of a page fault every few dozen rows. A kernel
// that cannot leaves the pages to fault in as usual.
void populate_pages(void* memory, std::size_t bytes) noexcept;
// populate_pages for each block of `bytes`; many blocks are populated on the
// worker pool (the faults of one thread follow one another, those of several
// overlap). Polls the cancellation hook (Cancelled: some blocks may be left
// to fault in later); the caller holds no table lock.
void populate_blocks(const std::vector<void*>& blocks, std::size_t bytes);
// populate_pages over one large block, in pieces on the worker pool (a block
// under 512 KiB is left to fault in as it is written). Polls the cancellation
// hook as populate_blocks does.
void populate_block(void* memory, std::size_t bytes);

// Rows live in fixed-size chunks that never move: an append never copies
// existing records (parent lists and dictionaries stay where they are) and never
// holds the table lock across a large reallocation.
//
// Fresh memory costs a page fault per page on first touch (microseconds each
// on a virtual machine), even when populated at once. So a table that has
// filled half a chunk keeps kSpareChunks chunks made and populated ahead by
// background jobs (base/background.h): a store that keeps growing finds its
// next chunk ready, at the price of those chunks held ahead per growing table.
// The append that needs a chunk takes a ready one, waits only while a job is
// making one, and makes it itself when no job has started.
template <class R>
class ChunkedRows {
  struct Chunk;
  struct Spare;

 public:
  static constexpr std::size_t kShift = 10;
  static constexpr std::size_t kChunk = std::size_t{1} << kShift;
  // Chunks made ahead for a table that keeps growing (3 x 128 KiB of vertex rows).
  static constexpr std::size_t kSpareChunks = 3;

  ChunkedRows() = default;
  ChunkedRows(const ChunkedRows&) = delete;
  ChunkedRows& operator=(const ChunkedRows&) = delete;
  ~ChunkedRows() { clear(); }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] R& operator[](std::size_t i) noexcept {
    return chunks_[i >> kShift]->at(i & (kChunk - 1));
  }
  [[nodiscard]] const R& operator[](std::size_t i) const noexcept {
    return chunks_[i >> kShift]->at(i & (kChunk - 1));
  }
  [[nodiscard]] R& back() noexcept { return (*this)[size_ - 1]; }

  // Makes room for one more row (may allocate; the caller draws the id after).
  void prepare_append() {
    if (size_ == chunks_.size() * kChunk) chunks_.push_back(next_chunk());
  }
  // Constructs the next row in place; prepare_append() must have run.
  void append_prepared(R&& r) {
    ::new (static_cast<void*>(&(*this)[size_])) R(std::move(r));
    ++size_;
    request_spares();
  }
  // The same from a default-initialised row (each member as its own initialiser
  // or constructor sets it, nothing zeroed first) that init(row) fills; init
  // must not throw.
  template <class Init>
  void emplace_prepared(Init&& init) noexcept {
    R& row = *::new (static_cast<void*>(&(*this)[size_])) R;
    init(row);
    ++size_;
    request_spares();
  }
  // Appends n default-initialised rows (each member as its own initialiser or
  // constructor sets it) for the caller to fill in place. Chunks are made
  // first, so a failure to allocate leaves no new row.
  void append_default(std::size_t n) {
    while (size_ + n > chunks_.size() * kChunk) chunks_.push_back(next_chunk());
    for (const std::size_t end = size_ + n; size_ < end; ++size_) {
      ::new (static_cast<void*>(&(*this)[size_])) R;
    }
  }
  // Destroys every row; the chunks are kept for reuse.
  void clear() noexcept { truncate(0); }
  // Destroys the rows from n on, last first; the chunks are kept for reuse.
  void truncate(std::size_t n) noexcept {
    for (std::size_t i = size_; i > n; --i) (*this)[i - 1].~R();
    if (n < size_) size_ = n;
  }
  // truncate() for taking back a failed creation, which must end quickly
  // (a cancelled call reacts within some 100 ms): from kDeadChunksAside
  // chunks of rows on, the chunks wholly past n leave the table at once and a
  // background job destroys their rows and frees them (their lists and
  // dictionaries are the creator's own, no other row names them). The rows
  // of a chunk that keeps some are destroyed here, as is everything when the
  // job cannot be queued.
  void take_back(std::size_t n) noexcept {
    const std::size_t kept = (n + kChunk - 1) >> kShift;  // chunks that keep rows
    const std::size_t used = (size_ + kChunk - 1) >> kShift;
    if (n < size_ && used - kept >= kDeadChunksAside) set_aside(kept, used);
    truncate(n);
  }

 private:
  // Chunks of rows above which take_back() hands the rows to a job (a chunk
  // of 1,024 rows takes some 10 microseconds to destroy, more when cold).
  static constexpr std::size_t kDeadChunksAside = 64;

  // Destroys the first `rows` rows of the chunks, in order, and frees them.
  static void destroy(std::vector<std::unique_ptr<Chunk>>& chunks, std::size_t rows) noexcept {
    for (auto& c : chunks) {
      if (c == nullptr) continue;
      const std::size_t in_chunk = rows < kChunk ? rows : kChunk;
      for (std::size_t i = 0; i < in_chunk; ++i) c->at(i).~R();
      rows -= in_chunk;
      c.reset();
    }
  }

  // Moves chunks [kept, used) out of the table with their rows (size_ drops
  // to the rows of the kept chunks) and queues their destruction; nothing
  // changes when that cannot be arranged.
  void set_aside(std::size_t kept, std::size_t used) noexcept {
    try {
      auto dead = std::make_shared<std::vector<std::unique_ptr<Chunk>>>();
      dead->reserve(used - kept);
      const std::size_t rows = size_ - kept * kChunk;
      std::function<void()> job = [dead, rows]() noexcept { destroy(*dead, rows); };
      for (std::size_t i = kept; i < used; ++i) dead->push_back(std::move(chunks_[i]));
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(kept),
                    chunks_.begin() + static_cast<std::ptrdiff_t>(used));
      size_ = kept * kChunk;
      if (!run_in_background(std::move(job))) destroy(*dead, rows);
    } catch (...) {
      // No memory for the hand-over: truncate() destroys the rows here.
    }
  }

 public:
  // Chunks still needed for `more` rows past the current ones.
  [[nodiscard]] std::size_t chunks_missing(std::uint64_t more) const noexcept {
    const std::uint64_t needed = (size_ + more + kChunk - 1) >> kShift;
    return needed > chunks_.size() ? static_cast<std::size_t>(needed - chunks_.size()) : 0;
  }
  // Chunks made ahead of a run of appends, outside the table lock.
  using SpareChunks = std::vector<std::unique_ptr<Chunk>>;
  // Polls the cancellation hook every kChunksPerPoll chunks (each is populated
  // at once, some tens of microseconds): the caller holds no table lock. When
  // it throws, a background job frees the chunks made so far (gigabytes of
  // them take longer to unmap than a stop may).
  static constexpr std::size_t kChunksPerPoll = 64;
  [[nodiscard]] static SpareChunks make_chunks(std::size_t count) {
    auto spare = std::make_shared<SpareChunks>();
    spare->reserve(count);
    std::vector<void*> blocks;
    blocks.reserve(count);
    try {
      for (std::size_t i = 0; i < count; ++i) {
        if (i % kChunksPerPoll == kChunksPerPoll - 1) check_cancel();
        spare->push_back(std::unique_ptr<Chunk>(new Chunk));
        blocks.push_back(spare->back()->bytes);
      }
      populate_blocks(blocks, sizeof(Chunk::bytes));
    } catch (const Cancelled&) {
      (void)run_in_background([spare]() noexcept { spare->clear(); });
      throw;
    }
    return std::move(*spare);
  }
  void adopt_chunks(SpareChunks&& spare) {
    chunks_.reserve(chunks_.size() + spare.size());
    for (auto& c : spare) chunks_.push_back(std::move(c));
    spare.clear();
  }

 private:
  struct Chunk {
    alignas(R) unsigned char bytes[sizeof(R) * kChunk];
    R& at(std::size_t i) noexcept { return *std::launder(reinterpret_cast<R*>(bytes) + i); }
    const R& at(std::size_t i) const noexcept {
      return *std::launder(reinterpret_cast<const R*>(bytes) + i);
    }
  };
  static std::unique_ptr<Chunk> new_chunk() {
    std::unique_ptr<Chunk> c(new Chunk);
    populate_pages(c->bytes, sizeof(c->bytes));
    return c;
  }

  // The chunks made ahead of need, shared with the jobs that make them, so
  // that a table dropped while a job runs leaves it nothing dangling.
  struct Spare {
    std::mutex mutex;
    std::condition_variable made;
    std::vector<std::unique_ptr<Chunk>> ready;
    std::size_t queued = 0;  // jobs asked for and not yet started
    int making = 0;          // jobs populating a chunk now
  };

  // A spare chunk, or a chunk made here when none is ready or on its way.
  std::unique_ptr<Chunk> next_chunk() {
    if (spare_ != nullptr) {
      std::unique_lock lock(spare_->mutex);
      // Jobs not yet started are taken back: waiting for them would cost more.
      if (spare_->ready.empty()) spare_->queued = 0;
      spare_->made.wait(lock, [&] { return !spare_->ready.empty() || spare_->making == 0; });
      if (!spare_->ready.empty()) {
        std::unique_ptr<Chunk> c = std::move(spare_->ready.back());
        spare_->ready.pop_back();
        return c;
      }
    }
    return new_chunk();
  }

  // Tops the spares up to kSpareChunks at the first row and the middle row of
  // the last chunk, from the middle of the first chunk on (a table of a few
  // rows asks for nothing). A chunk takes a job longer to populate than the
  // caller takes to fill one, so the jobs run on two threads with a chunk of
  // slack. Nothing is asked when it cannot be: the append makes its chunk.
  void request_spares() noexcept {
    const std::size_t row = size_ & (kChunk - 1);
    if ((row != 1 && row != kChunk / 2) || size_ < kChunk / 2 ||
        size_ - row + kChunk != chunks_.size() * kChunk) {
      return;
    }
    try {
      if (spare_ == nullptr) {
        spare_ = std::make_shared<Spare>();
        spare_->ready.reserve(kSpareChunks);
      }
      std::size_t wanted = 0;
      {
        std::lock_guard lock(spare_->mutex);
        const std::size_t coming =
            spare_->ready.size() + spare_->queued + static_cast<std::size_t>(spare_->making);
        wanted = coming < kSpareChunks ? kSpareChunks - coming : 0;
        spare_->queued += wanted;
      }
      for (; wanted > 0; --wanted) {
        if (!run_in_background([spare = spare_] { make_spare(*spare); })) break;
      }
      if (wanted > 0) {
        std::lock_guard lock(spare_->mutex);
        spare_->queued -= std::min(spare_->queued, wanted);
      }
    } catch (...) {
      // No memory for the request: the chunk is made when it is needed.
    }
  }

  // The background job: makes and populates one chunk unless the table took
  // the request back.
  static void make_spare(Spare& spare) noexcept {
    {
      std::lock_guard lock(spare.mutex);
      if (spare.queued == 0) return;
      --spare.queued;
      ++spare.making;
    }
    std::unique_ptr<Chunk> c;
    try {
      c = new_chunk();
    } catch (...) {
      // Out of memory: the append that needs a chunk tries again and reports it.
    }
    {
      std::lock_guard lock(spare.mutex);
      // ready never outgrows the kSpareChunks reserved for it, so no allocation here.
      if (c != nullptr && spare.ready.size() < spare.ready.capacity()) {
        spare.ready.push_back(std::move(c));
      }
      --spare.making;
    }
    spare.made.notify_all();
  }

  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::size_t size_ = 0;
  std::shared_ptr<Spare> spare_;
};

// The plural noun of each kind's rows, for messages.
inline constexpr const char* kRowNouns[kKindCount] = {
    "vertices", "edges", "wires", "faces", "shells", "cells", "cell complexes", "clusters"};

// "cannot allocate {count} {rows}": the one text of a creation refused for
// memory, whether by a table's reservation or by the estimate of check_room.
[[nodiscard]] inline OutOfMemory cannot_allocate(std::uint64_t count, TopologyKind kind) {
  return OutOfMemory("cannot allocate " + std::to_string(count) + " " +
                     kRowNouns[static_cast<int>(kind)]);
}

// Rows a creation will append, by kind (in TopologyKind order), counted
// before its first row.
using RowCounts = std::array<std::uint64_t, kKindCount>;

// What one new row of each kind costs at its creator's peak: the record in
// its chunk, the heap of its lists, its parents' entries for it and the
// creator's working lists of handles. Measured on the generators (a wire of n
// points takes some 390 bytes a point, a cone some 1,430 a segment, a sphere
// 1,250 to 2,200 a face) and rounded up, so the estimate stays above the peak.
inline constexpr std::uint64_t kRowBytes[kKindCount] = {192, 224, 320, 480, 128, 160, 64, 64};

// How a TableHold takes its tables: shared to read, exclusive to write.
enum class HoldMode : std::uint8_t { Shared, Exclusive };
template <HoldMode M, TopologyKind... Ks>
class TableHold;
class TopologyStore;

template <TopologyKind K, class R>
class Table {
 public:
  using Record = R;
  using HandleType = Handle<K>;

  // Makes room for `more` appends, so that a large creation fails before its
  // first row. More rows than the table can address, or memory that cannot be
  // had: OutOfMemory "cannot allocate {more} {rows}" (rows as in kRowNouns).
  // The chunks are allocated outside the lock, polling the cancellation hook
  // (Cancelled leaves the table as it was): the caller holds no table lock.
  void reserve(std::uint64_t more) {
    std::size_t missing = 0;
    {
      std::shared_lock lock(mutex);
      if (more > kMaxTableRows - rows_.size()) throw out_of_memory(more);
      missing = rows_.chunks_missing(more);
    }
    if (missing == 0) return;
    try {
      typename ChunkedRows<R>::SpareChunks spare = ChunkedRows<R>::make_chunks(missing);
      std::unique_lock lock(mutex);
      rows_.adopt_chunks(std::move(spare));
    } catch (const std::bad_alloc&) {
      throw out_of_memory(more);
    }
  }

  // "cannot allocate {more} {rows}": what a reservation could not get.
  static OutOfMemory out_of_memory(std::uint64_t more) { return cannot_allocate(more, K); }

  // The row count as of the last append, truncation or clear, read without the
  // lock: exact whenever no writer is inside this table.
  [[nodiscard]] std::size_t published_size() const noexcept {
    return published_rows_.load(std::memory_order_acquire);
  }

  // Reads one record under a shared hold: f gets the record and must copy out.
  template <class F>
  decltype(auto) read(HandleType h, F&& f) const {
    std::shared_lock lock(mutex);
    return f(at_locked(h));
  }

  // The stale check and the read under one shared hold: throws StaleHandleError
  // unless the handle's row holds its entity, before f runs; otherwise as read().
  template <class F>
  decltype(auto) read_live(HandleType h, F&& f) const {
    std::shared_lock lock(mutex);
    if (!contains_locked(h)) throw StaleHandleError();
    return f(rows_[h.index]);
  }

  // Changes one record under an exclusive hold.
  template <class F>
  decltype(auto) write(HandleType h, F&& f) {
    std::unique_lock lock(mutex);
    return f(at_locked(h));
  }

  // Fills a record's cache (a mutable field) under an exclusive hold. Caches are
  // the only fields a query writes, so queries keep taking a const store.
  template <class F>
  void write_cache(HandleType h, F&& f) const {
    std::unique_lock lock(mutex);
    f(at_locked(h));
  }

  [[nodiscard]] std::size_t size() const {
    std::shared_lock lock(mutex);
    return rows_.size();
  }

  [[nodiscard]] bool contains(std::uint32_t i) const {
    std::shared_lock lock(mutex);
    return i < rows_.size();
  }
  [[nodiscard]] bool contains(HandleType h) const {
    std::shared_lock lock(mutex);
    return contains_locked(h);
  }
  // Throws StaleHandleError unless every handle's row holds its entity (one hold).
  void check(const std::vector<HandleType>& handles) const {
    if (handles.empty()) return;
    std::shared_lock lock(mutex);
    for (const HandleType& h : handles) {
      if (!contains_locked(h)) throw StaleHandleError();
    }
  }

  // Whether a writer holds the table at this moment (a probe that never
  // waits: a shared hold is tried and let go at once).
  [[nodiscard]] bool written_now() const noexcept {
    if (!mutex.try_lock_shared()) return true;
    mutex.unlock_shared();
    return false;
  }

  // Drops every record; the table keeps its capacity for reuse.
  void clear() {
    std::unique_lock lock(mutex);
    rows_.clear();
    published_rows_.store(0, std::memory_order_release);
  }

 private:
  // The lock and the accessors that expect it held are the store's own: code
  // outside the store reaches them through a TableHold, which takes tables
  // in the one lock order.
  friend class TopologyStore;
  template <HoldMode, TopologyKind...>
  friend class TableHold;

  // The table's lock. Every *_locked member expects the caller to hold it
  // (shared for reads, exclusive for writes).
  mutable RwLock mutex;

  [[nodiscard]] std::size_t size_locked() const noexcept { return rows_.size(); }
  [[nodiscard]] bool contains_locked(std::uint32_t i) const noexcept { return i < rows_.size(); }
  // The row exists and still holds the handle's entity: ids are never reused,
  // so a different id in the row means the handle outlived its record.
  [[nodiscard]] bool contains_locked(HandleType h) const noexcept {
    return h.index < rows_.size() && rows_[h.index].id == h.id;
  }

  // Bounds-checked record access: a row past the end (a handle kept across
  // clear_store()) throws instead of reading out of bounds.
  [[nodiscard]] const R& at_locked(std::uint32_t i) const {
    if (i >= rows_.size()) throw StaleHandleError();
    return rows_[i];
  }
  [[nodiscard]] R& at_locked(std::uint32_t i) {
    if (i >= rows_.size()) throw StaleHandleError();
    return rows_[i];
  }
  // The same through a handle, by its row: callers that take handles from users
  // check them first (TopologyStore::check); handles read from records are live.
  [[nodiscard]] const R& at_locked(HandleType h) const { return at_locked(h.index); }
  [[nodiscard]] R& at_locked(HandleType h) { return at_locked(h.index); }
  // The handle of the entity in row i, bounds-checked as at_locked.
  [[nodiscard]] HandleType handle_at_locked(std::uint32_t i) const {
    return HandleType{at_locked(i).id, i};
  }

  // Appends a record under the exclusive hold the caller took: the row is the
  // table length before the append and the id is drawn while the lock is held,
  // so ids grow with rows within one table.
  HandleType append_locked(R&& record) {
    return append_row_locked([&](TopologyId id) {
      record.id = id;
      rows_.append_prepared(std::move(record));
    });
  }

  // append_locked for a record filled in place: init(row) sets the fields of a
  // default-constructed row and must not throw, so no temporary record is moved
  // and destroyed. Same rows, ids and errors as append_locked.
  template <class Init>
  HandleType emplace_locked(Init&& init) {
    return append_row_locked([&](TopologyId id) {
      rows_.emplace_prepared([&](R& row) noexcept {
        init(row);
        row.id = id;
      });
    });
  }

  // Appends n default rows at once under the exclusive hold the caller took,
  // for a bulk append that fills them in place (ids included) while it holds
  // the lock, possibly from the worker pool, and then calls publish_locked().
  // Returns the first new row. Throws OverflowError as append_locked when the
  // rows would not fit, before creating any row.
  std::uint32_t append_default_locked(std::size_t n) {
    if (n > kMaxTableRows - rows_.size()) throw overflow_error();
    const auto first = static_cast<std::uint32_t>(rows_.size());
    rows_.append_default(n);
    return first;
  }
  // Publishes the row count after rows were filled in place (published_size).
  void publish_locked() noexcept { published_rows_.store(rows_.size(), std::memory_order_release); }

  // Destroys the rows from n on (the caller holds the lock exclusively);
  // many rows are destroyed by a background job (ChunkedRows::take_back).
  void truncate_locked(std::size_t n) noexcept {
    rows_.take_back(n);
    published_rows_.store(rows_.size(), std::memory_order_release);
  }

  // The overflow check, room for one row and its id, then put(id) constructs
  // the row: the id is drawn only once nothing can fail before the row exists.
  template <class Put>
  HandleType append_row_locked(Put&& put) {
    if (rows_.size() >= kMaxTableRows) throw overflow_error();
    rows_.prepare_append();
    const auto index = static_cast<std::uint32_t>(rows_.size());
    const TopologyId id = next_topology_id();
    put(id);
    published_rows_.store(rows_.size(), std::memory_order_release);
    return HandleType{id, index};
  }

  static OverflowError overflow_error() {
    return OverflowError("the " + std::string(type_name(K)) +
                         " table cannot hold more than 4294967296 records");
  }

  ChunkedRows<R> rows_;
  std::atomic<std::size_t> published_rows_{0};
};

class TopologyStore {
 public:
  Table<TopologyKind::Vertex, VertexRecord> vertices;
  Table<TopologyKind::Edge, EdgeRecord> edges;
  Table<TopologyKind::Wire, WireRecord> wires;
  Table<TopologyKind::Face, FaceRecord> faces;
  Table<TopologyKind::Shell, ShellRecord> shells;
  Table<TopologyKind::Cell, CellRecord> cells;
  Table<TopologyKind::CellComplex, CellComplexRecord> cell_complexes;
  Table<TopologyKind::Cluster, ClusterRecord> clusters;

  TopologyStore() = default;
  TopologyStore(const TopologyStore&) = delete;
  TopologyStore& operator=(const TopologyStore&) = delete;

  template <TopologyKind K>
  [[nodiscard]] auto& table() noexcept {
    if constexpr (K == TopologyKind::Vertex)
      return vertices;
    else if constexpr (K == TopologyKind::Edge)
      return edges;
    else if constexpr (K == TopologyKind::Wire)
      return wires;
    else if constexpr (K == TopologyKind::Face)
      return faces;
    else if constexpr (K == TopologyKind::Shell)
      return shells;
    else if constexpr (K == TopologyKind::Cell)
      return cells;
    else if constexpr (K == TopologyKind::CellComplex)
      return cell_complexes;
    else
      return clusters;
  }
  template <TopologyKind K>
  [[nodiscard]] const auto& table() const noexcept {
    return const_cast<TopologyStore*>(this)->table<K>();
  }

  // True when the handle's row exists and holds the handle's entity (same id).
  template <TopologyKind K>
  [[nodiscard]] bool contains(Handle<K> h) const {
    return table<K>().contains(h);
  }
  [[nodiscard]] bool contains(TopologyHandle h) const;

  // Throws StaleHandleError unless contains(h): the row is past its table (a
  // handle kept across clear()) or holds another entity.
  template <TopologyKind K>
  void check(Handle<K> h) const {
    if (!contains(h)) throw StaleHandleError();
  }
  void check(TopologyHandle h) const {
    if (!contains(h)) throw StaleHandleError();
  }
  // The same for every handle, under one shared hold of the table.
  template <TopologyKind K>
  void check(const std::vector<Handle<K>>& handles) const {
    table<K>().check(handles);
  }

  // The parents that the child's list names, as handles, in listed order:
  // the parents' table is held shared, then the child's (the parents are of
  // the higher kind), and each listed row gives its parent's id. A child row
  // past its table throws StaleHandleError, as Table::read.
  template <TopologyKind K, class R, class H, std::uint32_t N>
  [[nodiscard]] std::vector<H> parents_of(Handle<K> child, ParentList<H, N> R::*list) const {
    const TableHold<HoldMode::Shared, H::kind, K> hold(*this);
    const ParentList<H, N>& rows = hold.at(child).*list;
    std::vector<H> out;
    out.reserve(rows.size());
    for (const std::uint32_t row : rows) out.push_back(hold.template handle_at<H::kind>(row));
    return out;
  }

  // Creates a vertex; never reuses one at the same position.
  VertexHandle add_vertex(double x, double y, double z);
  // The edge recorded for the unordered pair of vertex rows, whatever its
  // direction, or a new edge from start to end recorded for the pair.
  EdgeHandle add_edge(VertexHandle start, VertexHandle end);
  // add_edge, and whether the edge it returns runs from start to end (an edge
  // recorded for the pair earlier may run either way; a self-loop runs forward).
  struct DirectedEdge {
    EdgeHandle edge;
    bool forward = true;
  };
  DirectedEdge add_edge_directed(VertexHandle start, VertexHandle end);
  // Always a new edge; not entered in the edge map.
  EdgeHandle add_edge_no_share(VertexHandle start, VertexHandle end);
  WireHandle add_wire(std::vector<EdgeHandle> edge_list, std::vector<bool> orientations,
                      bool closed);
  FaceHandle add_face(WireHandle outer, std::vector<WireHandle> holes);
  // Appends a shell record with its face list as given and its closed flag, and
  // lists the shell on each face once per occurrence (shells, then faces).
  ShellHandle add_shell(std::vector<FaceHandle> face_list, bool closed);
  CellHandle add_cell(ShellHandle outer, std::vector<ShellHandle> inner);
  // Appends a cluster record with a prepared member list (no parent list is
  // touched). The list is built before the cluster table is locked.
  ClusterHandle add_cluster(const std::vector<TopologyHandle>& members);
  ClusterHandle add_cluster(MemberList members);

  // Refuses, before anything is allocated, a creation of `rows` new rows
  // (and `working_bytes` of lists of its own besides) that could not
  // complete: more rows than a table can address, or an estimate (rows times
  // kRowBytes, plus the working bytes) past what this process may still take
  // (fits_in_memory). Either way OutOfMemory "cannot allocate {n} {rows}"
  // names the first kind that has rows, the one its creator makes first.
  void check_room(const RowCounts& rows, std::uint64_t working_bytes = 0) const;
  // check_room, then room made in each table that grows (Table::reserve,
  // polling the cancellation hook). The caller holds no table lock.
  void reserve(const RowCounts& rows, std::uint64_t working_bytes = 0);

  // Empties every table and the edge map; ids keep counting.
  void clear();
  // Counts clear() and every in-place rewrite of an edge's ends (the only
  // change to a stored record that a reader of coordinates, edge ends or
  // member lists can see): what was read while it stayed the same still holds.
  [[nodiscard]] std::uint64_t revision() const noexcept {
    return revision_.load(std::memory_order_acquire);
  }
  // Called by a writer of edge ends once the new ends are stored.
  void note_rewrite() noexcept { revision_.fetch_add(1, std::memory_order_acq_rel); }
  // Takes back every row appended since the tables had these sizes (a stats()
  // snapshot): the edge-map entries and parent-list entries that name them
  // are removed, then the rows are destroyed. Only sound while no other
  // operation appends: see StoreRollback. Costs a pass over the surviving
  // rows of each kind that lists a kind that grew.
  void truncate(const std::array<std::size_t, kKindCount>& sizes) noexcept;
  // Row counts of the eight tables, taken as one snapshot.
  [[nodiscard]] std::array<std::size_t, kKindCount> stats() const;
  // The same counts read without locks (published_size): exact when no
  // operation is appending, which is when a store frame opens.
  [[nodiscard]] std::array<std::size_t, kKindCount> published_sizes() const noexcept {
    return {vertices.published_size(),       edges.published_size(),   wires.published_size(),
            faces.published_size(),          shells.published_size(),  cells.published_size(),
            cell_complexes.published_size(), clusters.published_size()};
  }

  // The edge map for a caller that resolves many vertex pairs at once (the
  // bulk append, bulk.h): add_edge's claims and waits, under one exclusive
  // hold of the edge map for every pair and with no table lock held.
  //
  // claim_edges visits the distinct keys in `order` (PairEdgeMap::slot_order:
  // one sweep over the map), prefetching the next few. found[p] becomes the
  // entry recorded for keys[p], or, for a pair neither recorded nor pending,
  // the pending entry (lower_first[p]) this call recorded for it: the caller
  // creates that edge and settles the claim. A pair pending for another
  // creator makes the call drop its own claims, wait for that creator and
  // start over, so no claim is held while waiting. Throws std::bad_alloc with
  // no claim left.
  void claim_edges(const std::vector<std::uint64_t>& keys, const std::vector<std::uint32_t>& order,
                   const std::vector<bool>& lower_first, std::vector<PairEdge>& found);
  // Ends `count` claims of claim_edges under one exclusive hold, then wakes
  // every waiter. claim(i) gives the i-th claimed key and the settled entry to
  // record for it, or no entry to drop the claim (its edge was not created).
  // An entry is recorded with insert_or_assign, as add_edge does: clear() may
  // have dropped the claim meanwhile. Claims in slot order sweep the map once.
  template <class Claim>
  void settle_edge_claims(std::size_t count, Claim&& claim) noexcept {
    {
      std::unique_lock lock(edge_map_mutex_);
      for (std::size_t i = 0; i < count; ++i) {
        if (i + PairEdgeMap::kPrefetchAhead < count) {
          edge_map_.prefetch(claim(i + PairEdgeMap::kPrefetchAhead).first);
        }
        const std::pair<std::uint64_t, std::optional<PairEdge>> c = claim(i);
        if (c.second) {
          edge_map_.insert_or_assign(c.first, *c.second);
        } else {
          edge_map_.erase(c.first);
        }
      }
    }
    edge_map_settled_.notify_all();
  }
  // The edge map for a bulk creation of edges between pairs that no recorded
  // or pending pair names (a graph's new vertices, bulk.h): under one
  // exclusive hold of the map, every pair whose higher vertex row lies in
  // [low, high] is held (PairEdgeMap::hold_fresh) and reads as pending, so
  // add_edge and claim_edges wait for it. Returns the hold's number, or 0
  // when some pair already names such a row (nothing held). Throws
  // std::bad_alloc with nothing held.
  [[nodiscard]] std::uint64_t hold_fresh_edges(std::uint32_t low, std::uint32_t high);
  // Ends the hold, recording the run's entries (an empty run: no edge was
  // created), then wakes every waiter.
  void settle_fresh_edges(std::uint64_t hold, PairEdgeMap::Run&& run) noexcept;

 private:
  // store.cpp's helpers that list new parents on their children: they take and
  // let go of table locks in the lock order themselves.
  struct ParentLinks;

  static constexpr bool runs_forward(const PairEdge& p, VertexHandle start,
                                     VertexHandle end) noexcept {
    return start.index == end.index || p.lower_first == (start.index < end.index);
  }

  mutable RwLock edge_map_mutex_;
  std::condition_variable_any edge_map_settled_;
  PairEdgeMap edge_map_;
  std::atomic<std::uint64_t> revision_{0};
};

// Holds the tables of kinds Ks (shared or exclusive, as M says) for its
// lifetime: the one way code outside the store reads or writes records under a
// table lock. The kinds are listed in the lock order (each above the next:
// clusters, cell complexes, cells, shells, faces, wires, edges, vertices), a
// compile-time check, and taken in that order; they are let go in reverse.
// then<More...>() holds lower tables as well, for a part of the hold's life.
// The rules of the contract at the top of this file stay the caller's: no
// kernel call and no cancellation poll while a hold lives.
template <HoldMode M, TopologyKind... Ks>
class TableHold {
  static constexpr std::size_t kCount = sizeof...(Ks);
  static constexpr std::array<TopologyKind, kCount> kKinds{Ks...};
  static constexpr bool in_lock_order() noexcept {
    for (std::size_t i = 1; i < kCount; ++i) {
      if (kKinds[i - 1] <= kKinds[i]) return false;
    }
    return true;
  }
  static_assert(kCount > 0, "a hold names at least one table");
  static_assert(in_lock_order(),
                "tables are held in the store's lock order: each kind above the next");

 public:
  static constexpr bool kExclusive = M == HoldMode::Exclusive;
  using Store = std::conditional_t<kExclusive, TopologyStore, const TopologyStore>;
  template <TopologyKind K>
  static constexpr bool kHolds = ((K == Ks) || ...);
  static constexpr TopologyKind kLowest = kKinds[kCount - 1];

  explicit TableHold(Store& store) noexcept : store_(store) {
    std::size_t i = 0;
    ((locks_[i++] = &take(store.template table<Ks>().mutex)), ...);
  }
  ~TableHold() {
    for (std::size_t i = kCount; i > 0; --i) {
      if constexpr (kExclusive) {
        locks_[i - 1]->unlock();
      } else {
        locks_[i - 1]->unlock_shared();
      }
    }
  }
  TableHold(const TableHold&) = delete;
  TableHold& operator=(const TableHold&) = delete;

  // A hold of lower tables in the same mode, taken after (below) this one's.
  template <TopologyKind... More>
  [[nodiscard]] TableHold<M, More...> then() const noexcept {
    static_assert(((More < kLowest) && ...), "a nested hold names only lower tables");
    return TableHold<M, More...>(store_);
  }

  template <TopologyKind K>
  [[nodiscard]] std::size_t size() const noexcept {
    return table<K>().size_locked();
  }
  template <TopologyKind K>
  [[nodiscard]] bool contains(std::uint32_t row) const noexcept {
    return table<K>().contains_locked(row);
  }
  template <TopologyKind K>
  [[nodiscard]] bool contains(Handle<K> h) const noexcept {
    return table<K>().contains_locked(h);
  }
  // The record in a row, bounds-checked (Table's at_locked): const under a
  // shared hold, writable under an exclusive one.
  template <TopologyKind K>
  [[nodiscard]] decltype(auto) at(std::uint32_t row) const {
    return table<K>().at_locked(row);
  }
  template <TopologyKind K>
  [[nodiscard]] decltype(auto) at(Handle<K> h) const {
    return table<K>().at_locked(h);
  }
  template <TopologyKind K>
  [[nodiscard]] Handle<K> handle_at(std::uint32_t row) const {
    return table<K>().handle_at_locked(row);
  }

  // Appends under the exclusive hold, as Table's append_locked and emplace_locked.
  template <TopologyKind K, class R>
  Handle<K> append(R&& record) const requires kExclusive {
    return table<K>().append_locked(std::forward<R>(record));
  }
  template <TopologyKind K, class Init>
  Handle<K> emplace(Init&& init) const requires kExclusive {
    return table<K>().emplace_locked(std::forward<Init>(init));
  }
  // Table's append_default_locked and publish_locked, for a bulk append.
  template <TopologyKind K>
  std::uint32_t append_default(std::size_t n) const requires kExclusive {
    return table<K>().append_default_locked(n);
  }
  template <TopologyKind K>
  void publish() const noexcept requires kExclusive {
    table<K>().publish_locked();
  }

 private:
  static RwLock& take(RwLock& lock) noexcept {
    if constexpr (kExclusive) {
      lock.lock();
    } else {
      lock.lock_shared();
    }
    return lock;
  }
  template <TopologyKind K>
  [[nodiscard]] auto& table() const noexcept {
    static_assert(kHolds<K>, "the hold does not hold this table");
    return store_.template table<K>();
  }

  Store& store_;
  std::array<RwLock*, kCount> locks_{};
};

// A shared hold (to read) and an exclusive hold (to write) of the tables Ks.
template <TopologyKind... Ks>
using SharedHold = TableHold<HoldMode::Shared, Ks...>;
template <TopologyKind... Ks>
using ExclusiveHold = TableHold<HoldMode::Exclusive, Ks...>;

// All-or-nothing creation: the guard records the table sizes when an operation
// starts, and unless commit() was called, its destructor takes back every row
// appended since (TopologyStore::truncate). This is sound only while one
// operation writes at a time: rows another operation appended meanwhile would
// be taken too. The binding's store frame uses it only when no other thread's
// frame opened during its own (the interpreter lock serialises callers).
class StoreRollback {
 public:
  // The snapshot needs no lock: the interpreter lock keeps every other
  // operation out while a frame opens, so no table is being appended to.
  explicit StoreRollback(TopologyStore& store) : store_(store), sizes_(store.published_sizes()) {}
  ~StoreRollback() {
    if (!committed_) store_.truncate(sizes_);
  }
  StoreRollback(const StoreRollback&) = delete;
  StoreRollback& operator=(const StoreRollback&) = delete;

  // Keeps what the operation created.
  void commit() noexcept { committed_ = true; }
  [[nodiscard]] const std::array<std::size_t, kKindCount>& sizes() const noexcept { return sizes_; }

 private:
  TopologyStore& store_;
  std::array<std::size_t, kKindCount> sizes_;
  bool committed_ = false;
};

}  // namespace quorvelid
