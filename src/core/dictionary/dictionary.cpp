// Insertion-ordered hash map and tagged-union values of entity dictionaries
//. See dictionary.h for the layout and the order rules.
#include "dictionary/dictionary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace quorvelid {

namespace {

constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;
constexpr std::uint32_t kDummySlot = 0xFFFFFFFEu;  // a removed entry's slot
constexpr std::uint64_t kTombstone = std::uint64_t{1} << 63;
constexpr std::size_t kMinIndexSize = 8;
constexpr std::size_t kFirstCapacity = 4;
// Entry positions must stay below the two slot markers.
constexpr std::size_t kMaxCapacity = 0xFFFFFFF0u;

inline std::uint64_t read64(const unsigned char* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline std::uint64_t read32(const unsigned char* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) noexcept {
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

}  // namespace

// A wyhash-style multiply-mix hash under fixed constants: the same key gives
// the same hash in every process. Bit 63 is cleared (it marks tombstones).
std::uint64_t Dictionary::hash_key(std::string_view key) noexcept {
  constexpr std::uint64_t k0 = 0xa0761d6478bd642fULL;
  constexpr std::uint64_t k1 = 0xe7037ed1a0b428dbULL;
  constexpr std::uint64_t k2 = 0x8ebc6af09c88c6e3ULL;
  constexpr std::uint64_t k3 = 0x589965cc75374cc3ULL;
  const auto* p = reinterpret_cast<const unsigned char*>(key.data());
  std::size_t n = key.size();
  std::uint64_t h = k0 ^ mix(static_cast<std::uint64_t>(n) ^ k1, k2);
  while (n > 16) {
    h = mix(read64(p) ^ k1, read64(p + 8) ^ h);
    p += 16;
    n -= 16;
  }
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (n >= 8) {
    a = read64(p);
    b = read64(p + n - 8);
  } else if (n >= 4) {
    a = read32(p);
    b = read32(p + n - 4);
  } else if (n > 0) {
    a = (std::uint64_t{p[0]} << 16) | (std::uint64_t{p[n >> 1]} << 8) | p[n - 1];
  }
  h = mix(a ^ k2, b ^ k3 ^ h);
  h = mix(h ^ k0, k1 ^ key.size());
  return h & ~kTombstone;
}

// Everything that needs the private parts of both classes.
struct DictionaryDetail {
  using Impl = Dictionary::Impl;
  using Entry = Dictionary::Entry;
  using Kind = DictionaryValue::Kind;
  // (destination, source) pairs of containers still to be filled by a copy.
  using CopyWork = std::vector<std::pair<DictionaryValue*, const DictionaryValue*>>;

  static std::size_t index_size_for(std::size_t capacity) noexcept {
    return std::max(kMinIndexSize, std::bit_ceil(capacity * 2));
  }

  static Impl* allocate(std::size_t capacity) {
    if (capacity > kMaxCapacity) throw std::length_error("Dictionary: too many entries");
    const std::size_t index_size = index_size_for(capacity);
    const std::size_t bytes = sizeof(Impl) + capacity * (sizeof(std::uint64_t) + sizeof(Entry)) +
                              index_size * sizeof(std::uint32_t);
    void* block = ::operator new(bytes);
    Impl* impl = ::new (block) Impl{index_size, capacity, 0, 0};
    std::memset(impl->index(), 0xFF, index_size * sizeof(std::uint32_t));
    return impl;
  }

  static void release(Impl* impl) noexcept {
    Entry* e = impl->entries();
    for (std::size_t i = 0, n = impl->used; i < n; ++i) e[i].~Entry();
    impl->~Impl();
    ::operator delete(static_cast<void*>(impl));
  }

  // Index slot of the key, or SIZE_MAX when absent.
  static std::size_t find_slot(const Impl* impl, std::uint64_t h, std::string_view key) noexcept {
    const std::size_t mask = impl->index_size - 1;
    const std::uint32_t* index = impl->index();
    const std::uint64_t* hashes = impl->hashes();
    const Entry* entries = impl->entries();
    for (std::size_t pos = h & mask;; pos = (pos + 1) & mask) {
      const std::uint32_t ix = index[pos];
      if (ix == kEmptySlot) return SIZE_MAX;
      if (ix != kDummySlot && hashes[ix] == h && entries[ix].key == key) return pos;
    }
  }

  // Appends an entry for an absent key; requires used < capacity.
  static void append(Impl* impl, std::uint64_t h, std::string&& key,
                     DictionaryValue&& value) noexcept {
    const std::size_t mask = impl->index_size - 1;
    std::uint32_t* index = impl->index();
    std::size_t pos = h & mask;
    while (index[pos] != kEmptySlot) pos = (pos + 1) & mask;
    const std::size_t ix = impl->used;
    ::new (impl->entries() + ix) Entry{std::move(key), std::move(value)};
    impl->hashes()[ix] = h;
    index[pos] = static_cast<std::uint32_t>(ix);
    ++impl->used;
    ++impl->live;
  }

  // Places entry ix (already constructed, hash set) into the index.
  static void link(Impl* impl, std::size_t ix, std::uint64_t h) noexcept {
    const std::size_t mask = impl->index_size - 1;
    std::uint32_t* index = impl->index();
    std::size_t pos = h & mask;
    while (index[pos] != kEmptySlot) pos = (pos + 1) & mask;
    index[pos] = static_cast<std::uint32_t>(ix);
  }

  // A new block with the given capacity holding the live entries of `old`
  // moved over in order; `old` is released.
  static Impl* rebuild(Impl* old, std::size_t capacity) {
    Impl* impl = allocate(capacity);
    const std::uint64_t* old_hashes = old->hashes();
    Entry* old_entries = old->entries();
    Entry* entries = impl->entries();
    std::uint64_t* hashes = impl->hashes();
    std::size_t ix = 0;
    for (std::size_t i = 0, n = old->used; i < n; ++i) {
      if ((old_hashes[i] & kTombstone) != 0) continue;
      ::new (entries + ix) Entry{std::move(old_entries[i].key), std::move(old_entries[i].value)};
      hashes[ix] = old_hashes[i];
      link(impl, ix, old_hashes[i]);
      ++ix;
    }
    impl->used = ix;
    impl->live = ix;
    release(old);
    return impl;
  }

  // Makes room for one more entry.
  static void grow_for_insert(Dictionary& d) {
    if (d.impl_ == nullptr) {
      d.impl_ = allocate(kFirstCapacity);
    } else if (d.impl_->used == d.impl_->capacity) {
      d.impl_ = rebuild(d.impl_, std::max(kFirstCapacity, d.impl_->live * 2));
    }
  }

  // A value of the same kind as `src`, a container, still empty.
  static DictionaryValue empty_like(const DictionaryValue& src) noexcept {
    return src.kind_ == Kind::List ? DictionaryValue::from_list({}) : DictionaryValue::from_map({});
  }

  // A tight copy of the live entries of `src`, in order; nested non-empty
  // containers are left empty and listed in `work`.
  static Impl* clone(const Impl* src, CopyWork& work) {
    Impl* impl = allocate(src->live);
    const std::uint64_t* src_hashes = src->hashes();
    const Entry* src_entries = src->entries();
    Entry* entries = impl->entries();
    std::uint64_t* hashes = impl->hashes();
    std::size_t ix = 0;
    try {
      for (std::size_t i = 0, n = src->used; i < n; ++i) {
        if ((src_hashes[i] & kTombstone) != 0) continue;
        const Entry& s = src_entries[i];
        if (s.value.is_nonempty_container()) {
          ::new (entries + ix) Entry{s.key, empty_like(s.value)};
        } else {
          ::new (entries + ix) Entry{s.key, DictionaryValue(s.value)};
        }
        impl->used = ix + 1;
        hashes[ix] = src_hashes[i];
        link(impl, ix, src_hashes[i]);
        if (s.value.is_nonempty_container()) work.emplace_back(&entries[ix].value, &s.value);
        ++ix;
      }
    } catch (...) {
      release(impl);
      throw;
    }
    impl->live = ix;
    return impl;
  }

  // Fills one deferred container `dst` (empty, same kind as `src`).
  static void fill(DictionaryValue& dst, const DictionaryValue& src, CopyWork& work) {
    if (src.kind_ == Kind::List) {
      const auto& from = src.list_;
      auto& to = dst.list_;
      to.reserve(from.size());  // no reallocation below: pointers stay valid
      for (const DictionaryValue& c : from) {
        if (c.is_nonempty_container()) {
          to.push_back(empty_like(c));
          work.emplace_back(&to.back(), &c);
        } else {
          to.push_back(c);
        }
      }
    } else {
      dst.map_.impl_ = clone(src.map_.impl_, work);
    }
  }

  static void drain(CopyWork& work) {
    while (!work.empty()) {
      auto [dst, src] = work.back();
      work.pop_back();
      fill(*dst, *src, work);
    }
  }

  // Moves the nested non-empty containers of `v` (a container) to `out`.
  static void harvest(DictionaryValue& v, std::vector<DictionaryValue>& out) {
    if (v.kind_ == Kind::List) {
      for (DictionaryValue& c : v.list_) {
        if (c.is_nonempty_container()) out.push_back(std::move(c));
      }
    } else if (v.kind_ == Kind::Map && v.map_.impl_ != nullptr) {
      Impl* impl = v.map_.impl_;
      Entry* e = impl->entries();
      for (std::size_t i = 0, n = impl->used; i < n; ++i) {
        if (e[i].value.is_nonempty_container()) out.push_back(std::move(e[i].value));
      }
    }
  }

  // Pairs of values still to compare.
  using EqualWork = std::vector<std::pair<const DictionaryValue*, const DictionaryValue*>>;

  static bool maps_equal_shallow(const Dictionary& a, const Dictionary& b, EqualWork& work) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
      const DictionaryValue* other = b.find(key);
      if (other == nullptr) return false;
      work.emplace_back(&value, other);
    }
    return true;
  }

  static bool drain_equal(EqualWork& work) {
    while (!work.empty()) {
      auto [a, b] = work.back();
      work.pop_back();
      if (a->kind_ != b->kind_) return false;
      switch (a->kind_) {
        case Kind::Int:
          if (a->int_ != b->int_) return false;
          break;
        case Kind::Float:
          if (std::bit_cast<std::uint64_t>(a->float_) != std::bit_cast<std::uint64_t>(b->float_)) {
            return false;
          }
          break;
        case Kind::String:
          if (a->string_ != b->string_) return false;
          break;
        case Kind::Bool:
          if (a->bool_ != b->bool_) return false;
          break;
        case Kind::List:
          if (a->list_.size() != b->list_.size()) return false;
          for (std::size_t i = 0; i < a->list_.size(); ++i)
            work.emplace_back(&a->list_[i], &b->list_[i]);
          break;
        case Kind::Map:
          if (!maps_equal_shallow(a->map_, b->map_, work)) return false;
          break;
        case Kind::Null:
          break;
      }
    }
    return true;
  }
};

// ---- Dictionary ----

Dictionary::Dictionary(const Dictionary& other) {
  if (other.empty()) return;  // an empty copy owns no block
  DictionaryDetail::CopyWork work;
  impl_ = DictionaryDetail::clone(other.impl_, work);
  try {
    DictionaryDetail::drain(work);
  } catch (...) {
    clear();
    throw;
  }
}

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (this != &other) {
    Dictionary copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept {
  if (this != &other) {
    // `other` may live inside this map: take it over before dropping ours.
    Impl* taken = std::exchange(other.impl_, nullptr);
    clear();
    impl_ = taken;
  }
  return *this;
}

Dictionary::~Dictionary() { clear(); }

void Dictionary::clear() noexcept {
  if (impl_ != nullptr) DictionaryDetail::release(std::exchange(impl_, nullptr));
}

void Dictionary::set(std::string_view key, DictionaryValue value) {
  const std::uint64_t h = hash_key(key);
  if (impl_ != nullptr) {
    const std::size_t pos = DictionaryDetail::find_slot(impl_, h, key);
    if (pos != SIZE_MAX) {
      impl_->entries()[impl_->index()[pos]].value = std::move(value);
      return;
    }
  }
  std::string owned(key);  // before any rebuild: `key` may point into this map
  DictionaryDetail::grow_for_insert(*this);
  DictionaryDetail::append(impl_, h, std::move(owned), std::move(value));
}

void Dictionary::set(std::string&& key, DictionaryValue value) {
  const std::uint64_t h = hash_key(key);
  if (impl_ != nullptr) {
    const std::size_t pos = DictionaryDetail::find_slot(impl_, h, key);
    if (pos != SIZE_MAX) {
      impl_->entries()[impl_->index()[pos]].value = std::move(value);
      return;
    }
  }
  std::string owned(std::move(key));
  DictionaryDetail::grow_for_insert(*this);
  DictionaryDetail::append(impl_, h, std::move(owned), std::move(value));
}

Dictionary Dictionary::from_pairs(const std::string_view* keys, DictionaryValue* values,
                                  size_type n) {
  Dictionary d;
  if (n == 0) return d;
  Impl* impl = DictionaryDetail::allocate(n);
  d.impl_ = impl;
  // hashes[i] holds key i's hash until entry i is written: entries are never
  // ahead of keys (used <= i), so a read of hashes[i] or of a later slot always
  // finds a key's hash.
  std::uint64_t* hashes = impl->hashes();
  for (size_type i = 0; i < n; ++i) hashes[i] = hash_key(keys[i]);
  // Insertions this far ahead have their index slot fetched while earlier
  // ones probe: a large map's index does not fit the cache.
  constexpr size_type kAhead = 8;
  const std::size_t mask = impl->index_size - 1;
  std::uint32_t* index = impl->index();
  Entry* entries = impl->entries();
  for (size_type i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(index + (hashes[i + kAhead] & mask));
    const std::uint64_t h = hashes[i];
    std::size_t pos = h & mask;
    bool replaced = false;
    for (std::uint32_t ix = index[pos]; ix != kEmptySlot; ix = index[pos]) {
      if (hashes[ix] == h && entries[ix].key == keys[i]) {
        entries[ix].value = std::move(values[i]);
        replaced = true;
        break;
      }
      pos = (pos + 1) & mask;
    }
    if (replaced) continue;
    const std::size_t ix = impl->used;
    ::new (entries + ix) Entry{std::string(keys[i]), std::move(values[i])};
    hashes[ix] = h;
    index[pos] = static_cast<std::uint32_t>(ix);
    ++impl->used;
    ++impl->live;
  }
  return d;
}

void Dictionary::set(const char* key, DictionaryValue value) {
  set(std::string_view(key), std::move(value));
}

const DictionaryValue* Dictionary::find(std::string_view key) const noexcept {
  if (impl_ == nullptr) return nullptr;
  const std::size_t pos = DictionaryDetail::find_slot(impl_, hash_key(key), key);
  return pos == SIZE_MAX ? nullptr : &impl_->entries()[impl_->index()[pos]].value;
}

DictionaryValue* Dictionary::find(std::string_view key) noexcept {
  if (impl_ == nullptr) return nullptr;
  const std::size_t pos = DictionaryDetail::find_slot(impl_, hash_key(key), key);
  return pos == SIZE_MAX ? nullptr : &impl_->entries()[impl_->index()[pos]].value;
}

bool Dictionary::remove(std::string_view key) noexcept {
  if (impl_ == nullptr) return false;
  const std::size_t pos = DictionaryDetail::find_slot(impl_, hash_key(key), key);
  if (pos == SIZE_MAX) return false;
  if (impl_->live == 1) {
    clear();
    return true;
  }
  const std::uint32_t ix = impl_->index()[pos];
  impl_->index()[pos] = kDummySlot;
  impl_->hashes()[ix] = kTombstone;
  Entry& e = impl_->entries()[ix];
  // Drop the payload now; the emptied entry stays as a tombstone until the
  // next rebuild so that the other entries keep their order.
  std::string().swap(e.key);
  e.value = DictionaryValue();
  --impl_->live;
  return true;
}

void Dictionary::reserve(size_type n) {
  if (n == 0) return;
  if (impl_ == nullptr) {
    impl_ = DictionaryDetail::allocate(n);
    return;
  }
  if (impl_->capacity - impl_->used >= n - std::min(n, impl_->live)) return;
  impl_ = DictionaryDetail::rebuild(impl_, std::max(n, impl_->live));
}

bool operator==(const Dictionary& a, const Dictionary& b) {
  DictionaryDetail::EqualWork work;
  if (!DictionaryDetail::maps_equal_shallow(a, b, work)) return false;
  return DictionaryDetail::drain_equal(work);
}

// ---- DictionaryValue ----

DictionaryValue::DictionaryValue(const DictionaryValue& other) : kind_(other.kind_) {
  switch (kind_) {
    case Kind::Int:
      int_ = other.int_;
      return;
    case Kind::Float:
      float_ = other.float_;
      return;
    case Kind::Bool:
      bool_ = other.bool_;
      return;
    case Kind::Null:
      int_ = 0;
      return;
    case Kind::String:
      ::new (&string_) std::string(other.string_);
      return;
    case Kind::List:
      ::new (&list_) List();
      break;
    case Kind::Map:
      ::new (&map_) Dictionary();
      break;
  }
  if (!other.is_nonempty_container()) return;
  DictionaryDetail::CopyWork work;
  try {
    DictionaryDetail::fill(*this, other, work);
    DictionaryDetail::drain(work);
  } catch (...) {
    destroy();  // the partial tree is valid; drop it
    throw;
  }
}

DictionaryValue& DictionaryValue::operator=(const DictionaryValue& other) {
  if (this != &other) {
    DictionaryValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

DictionaryValue& DictionaryValue::operator=(DictionaryValue&& other) noexcept {
  if (this != &other) {
    // `other` may live inside this value: take it over before dropping ours.
    DictionaryValue taken(std::move(other));
    destroy();
    ::new (this) DictionaryValue(std::move(taken));
  }
  return *this;
}

void DictionaryValue::teardown() noexcept {
  std::vector<DictionaryValue> work;
  try {
    DictionaryDetail::harvest(*this, work);
    while (!work.empty()) {
      DictionaryValue v = std::move(work.back());
      work.pop_back();
      DictionaryDetail::harvest(v, work);
      v.drop_shallow();
    }
  } catch (...) {
    // Out of memory for the work list: what is left is dropped by the
    // ordinary (recursive) destructors.
  }
}

void DictionaryValue::drop_shallow() noexcept {
  switch (kind_) {
    case Kind::String:
      string_.~basic_string();
      break;
    case Kind::List:
      list_.~List();
      break;
    case Kind::Map:
      map_.~Dictionary();
      break;
    default:
      break;
  }
  kind_ = Kind::Null;
  int_ = 0;
}

bool operator==(const DictionaryValue& a, const DictionaryValue& b) {
  DictionaryDetail::EqualWork work;
  work.emplace_back(&a, &b);
  return DictionaryDetail::drain_equal(work);
}

}  // namespace quorvelid
