// The eight record types of the store. Records change after creation only in
// their dictionary, their parent lists and the two caches (face normal, cell
// volume); the cell-complex merge also rewrites edge ends and shell face lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "base/vec3.h"
#include "dictionary/dictionary.h"
#include "topology/store/handles.h"
#include "topology/store/member_list.h"

namespace quorvelid {

// The rows of an entity's parents in their table, in order of listing. The
// kind is the list's own, and a listed row always holds a live parent (a
// take-back removes new parents from old children before their rows go), so
// the row alone names it: TopologyStore::parents_of reads the ids back.
//
// 4 + 4 * kInline bytes (kInline >= 2): up to kInline rows in place, more on
// the heap in a block whose first word is its capacity (most entities have
// one to three parents). The head word holds the count and, in its top bit,
// whether the rows live on the heap; the block's pointer then follows it.
template <std::uint32_t kInline>
class RowList {
  static_assert(kInline >= 2, "the heap pointer takes two words");

 public:
  RowList() noexcept = default;
  RowList(const RowList& other) { assign(other.begin(), other.size()); }
  RowList(RowList&& other) noexcept { swap(other); }
  RowList& operator=(const RowList& other) {
    if (this != &other) {
      RowList copy(other);
      swap(copy);
    }
    return *this;
  }
  RowList& operator=(RowList&& other) noexcept {
    RowList moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~RowList() {
    if (on_heap()) std::free(block());
  }
  void swap(RowList& other) noexcept { std::swap(words_, other.words_); }

  [[nodiscard]] std::size_t size() const noexcept { return words_[0] & kCountMask; }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] const std::uint32_t* begin() const noexcept {
    return on_heap() ? block() + 1 : &words_[1];
  }
  [[nodiscard]] const std::uint32_t* end() const noexcept { return begin() + size(); }
  [[nodiscard]] std::uint32_t operator[](std::size_t i) const noexcept { return begin()[i]; }
  [[nodiscard]] std::uint32_t back() const noexcept { return begin()[size() - 1]; }

  // Room for `count` rows, so that appends up to it cannot fail. Throws
  // std::bad_alloc (the list unchanged) when the heap refuses.
  void reserve(std::size_t count) {
    if (count <= capacity()) return;
    if (count >= kCountMask) throw std::bad_alloc();
    auto* fresh = static_cast<std::uint32_t*>(std::malloc((count + 1) * sizeof(std::uint32_t)));
    if (fresh == nullptr) throw std::bad_alloc();
    fresh[0] = static_cast<std::uint32_t>(count);
    std::copy(begin(), end(), fresh + 1);
    if (on_heap()) std::free(block());
    words_[0] |= kHeapBit;
    std::memcpy(&words_[1], &fresh, sizeof(fresh));
  }
  // Removes every row for which drop(row) is true, keeping the others' order
  // (no allocation).
  template <class Drop>
  void erase_if(Drop&& drop) noexcept {
    std::uint32_t* rows = data();
    const std::uint32_t n = words_[0] & kCountMask;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!drop(rows[i])) rows[kept++] = rows[i];
    }
    words_[0] = (words_[0] & kHeapBit) | kept;
  }

 protected:
  // Throws std::bad_alloc (the list unchanged) when the heap refuses.
  void push_row(std::uint32_t row) {
    const std::uint32_t n = words_[0] & kCountMask;
    if (n == capacity()) reserve(n < 4 ? std::size_t{4} : std::size_t{n} + n / 2);
    data()[n] = row;
    ++words_[0];
  }

 private:
  static constexpr std::uint32_t kHeapBit = std::uint32_t{1} << 31;
  static constexpr std::uint32_t kCountMask = kHeapBit - 1;

  [[nodiscard]] bool on_heap() const noexcept { return (words_[0] & kHeapBit) != 0; }
  [[nodiscard]] std::uint32_t* block() const noexcept {
    std::uint32_t* b = nullptr;
    std::memcpy(&b, &words_[1], sizeof(b));
    return b;
  }
  [[nodiscard]] std::size_t capacity() const noexcept { return on_heap() ? block()[0] : kInline; }
  [[nodiscard]] std::uint32_t* data() noexcept { return on_heap() ? block() + 1 : &words_[1]; }
  void assign(const std::uint32_t* rows, std::size_t n) {
    reserve(n);
    std::copy(rows, rows + n, data());
    words_[0] = (words_[0] & kHeapBit) | static_cast<std::uint32_t>(n);
  }

  // words_[0]: the count and the heap bit; then the rows in place, or the
  // block's pointer (copied in and out, the words being 4-byte aligned).
  std::uint32_t words_[1 + kInline] = {};
};

// A parent list of one kind: written with handles of that kind, read as rows.
// Two rows in place (12 bytes) unless the kind's entities often have more.
template <class H, std::uint32_t kInline = 2>
class ParentList : public RowList<kInline> {
 public:
  using Handle = H;
  void push_back(H parent) { this->push_row(parent.index); }
};

// A wire's edges as edge rows (each names a live edge, as a parent list's
// rows do) and their orientation flags, in one heap block: the rows, then
// the flags, 32 to a word. One flag per edge by convention, true when the
// edge is walked start to end; a caller may give fewer (the rest read as
// forward) or more, and the count given is kept.
class WireEdges {
 public:
  WireEdges() noexcept = default;
  // Throws std::bad_alloc when the heap refuses.
  WireEdges(const std::vector<EdgeHandle>& edges, const std::vector<bool>& flags) {
    resize(edges.size(), flags.size());
    for (std::size_t i = 0; i < edges.size(); ++i) block_[i] = edges[i].index;
    for (std::size_t i = 0; i < flags.size(); ++i) set_flag(i, flags[i]);
  }
  WireEdges(const WireEdges& other) {
    resize(other.edges_, other.flags_);
    std::copy(other.block_, other.block_ + other.words(), block_);
  }
  WireEdges(WireEdges&& other) noexcept { swap(other); }
  WireEdges& operator=(const WireEdges& other) {
    if (this != &other) {
      WireEdges copy(other);
      swap(copy);
    }
    return *this;
  }
  WireEdges& operator=(WireEdges&& other) noexcept {
    WireEdges moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~WireEdges() { std::free(block_); }
  void swap(WireEdges& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(edges_, other.edges_);
    std::swap(flags_, other.flags_);
  }

  // Makes room for `edges` rows and `flags` flags, all zero (row 0, walked
  // end to start), dropping what was held. Throws std::bad_alloc when the
  // heap refuses (the list unchanged).
  void resize(std::size_t edges, std::size_t flags) {
    if (edges > UINT32_MAX || flags > UINT32_MAX) throw std::bad_alloc();
    const std::size_t words = edges + (flags + 31) / 32;
    std::uint32_t* block = nullptr;
    if (words > 0) {
      block = static_cast<std::uint32_t*>(std::calloc(words, sizeof(std::uint32_t)));
      if (block == nullptr) throw std::bad_alloc();
    }
    std::free(block_);
    block_ = block;
    edges_ = static_cast<std::uint32_t>(edges);
    flags_ = static_cast<std::uint32_t>(flags);
  }
  void set_row(std::size_t i, std::uint32_t row) noexcept { block_[i] = row; }
  void set_flag(std::size_t i, bool forward) noexcept {
    std::uint32_t& word = block_[edges_ + i / 32];
    const std::uint32_t bit = std::uint32_t{1} << (i % 32);
    word = forward ? (word | bit) : (word & ~bit);
  }

  [[nodiscard]] std::size_t size() const noexcept { return edges_; }
  [[nodiscard]] bool empty() const noexcept { return edges_ == 0; }
  [[nodiscard]] const std::uint32_t* begin() const noexcept { return block_; }
  [[nodiscard]] const std::uint32_t* end() const noexcept { return block_ + edges_; }
  [[nodiscard]] std::uint32_t operator[](std::size_t i) const noexcept { return block_[i]; }
  [[nodiscard]] std::uint32_t front() const noexcept { return block_[0]; }

  [[nodiscard]] std::size_t flag_count() const noexcept { return flags_; }
  [[nodiscard]] bool flag(std::size_t i) const noexcept {
    return ((block_[edges_ + i / 32] >> (i % 32)) & 1U) != 0;
  }
  // Edge i's flag, forward past the flags given.
  [[nodiscard]] bool forward(std::size_t i) const noexcept { return i < flags_ ? flag(i) : true; }
  [[nodiscard]] std::vector<bool> flags() const {
    std::vector<bool> out(flags_);
    for (std::size_t i = 0; i < flags_; ++i) out[i] = flag(i);
    return out;
  }

 private:
  [[nodiscard]] std::size_t words() const noexcept { return edges_ + (flags_ + 31) / 32; }

  std::uint32_t* block_ = nullptr;
  std::uint32_t edges_ = 0;
  std::uint32_t flags_ = 0;
};

struct VertexRecord {
  Dictionary dictionary;
  TopologyId id = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  // Three in place: a box's corner has three edges.
  ParentList<EdgeHandle, 3> edges;
};

// The ends are vertex rows: an edge's vertices are older than it (a take-back
// removes it first), so a row read under the vertex table's lock gives the
// vertex's handle (Table::handle_at_locked).
struct EdgeRecord {
  Dictionary dictionary;
  TopologyId id = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  ParentList<WireHandle> wires;
  ParentList<FaceHandle> faces;
};

struct WireRecord {
  WireEdges edges;
  Dictionary dictionary;
  TopologyId id = 0;
  ParentList<FaceHandle> faces;
  bool closed = false;
};

struct FaceRecord {
  // A cache, written by queries through Table::write_cache.
  mutable std::optional<Point3> cached_normal;
  std::vector<WireHandle> internal_boundaries;
  Dictionary dictionary;
  TopologyId id = 0;
  WireHandle external_boundary;
  ParentList<ShellHandle> shells;
  ParentList<CellHandle> cells;
};

struct ShellRecord {
  std::vector<FaceHandle> faces;
  Dictionary dictionary;
  TopologyId id = 0;
  ParentList<CellHandle> cells;
  bool closed = false;
};

struct CellRecord {
  // A cache, written by queries through Table::write_cache.
  mutable std::optional<double> cached_volume;
  std::vector<ShellHandle> inner_shells;
  Dictionary dictionary;
  TopologyId id = 0;
  ShellHandle outer_shell;
  ParentList<CellComplexHandle> cell_complexes;
};

struct CellComplexRecord {
  std::vector<CellHandle> cells;
  Dictionary dictionary;
  TopologyId id = 0;
};

// The members are shared with the clusters made from this one (MemberList).
struct ClusterRecord {
  MemberList members;
  Dictionary dictionary;
  TopologyId id = 0;
};

// Appends h unless an equal handle (same id and index) is already listed.
template <class List, class H>
void append_unique(List& list, const H& h) {
  for (const auto& e : list) {
    if (e == h) return;
  }
  list.push_back(h);
}

// append_unique for an entity created by the caller's own operation, which is
// the only writer of the list while it holds the table exclusively: an earlier
// entry equal to h can only be the one this operation appended last, so the
// check costs O(1) instead of a scan (a hub vertex keeps linear creation).
template <class H, std::uint32_t N>
void append_unique_new(ParentList<H, N>& list, H h) {
  if (!list.empty() && list.back() == h.index) return;
  list.push_back(h);
}

// The one write of each parent list: list_parent(child, parent) lists a new
// parent on the child's list of the parent's kind. Every creation goes
// through these (TopologyStore's add functions and the bulk append), so the
// rule of repeats lives here once:
// - a parent that names the child in its own list of children (a wire's
//   edges, a face's boundary wires, a shell's faces, a cell's shells) is
//   listed once per time it names it;
// - a parent reached through an edge's two ends, or through its boundary (a
//   face on its wires' edges, a cell on its shells' faces), is listed once.
// The parent is always the caller's new entity: see append_unique_new.
inline void list_parent(VertexRecord& child, EdgeHandle parent) {
  append_unique_new(child.edges, parent);
}
inline void list_parent(EdgeRecord& child, WireHandle parent) { child.wires.push_back(parent); }
inline void list_parent(EdgeRecord& child, FaceHandle parent) {
  append_unique_new(child.faces, parent);
}
inline void list_parent(WireRecord& child, FaceHandle parent) { child.faces.push_back(parent); }
inline void list_parent(FaceRecord& child, ShellHandle parent) { child.shells.push_back(parent); }
inline void list_parent(FaceRecord& child, CellHandle parent) {
  append_unique_new(child.cells, parent);
}
inline void list_parent(ShellRecord& child, CellHandle parent) { child.cells.push_back(parent); }

}  // namespace quorvelid
