// Key/value maps of entities and of Python Dictionary objects:
// `Dictionary`, an insertion-ordered hash map from UTF-8 keys to values, and
// `DictionaryValue`, the tagged union Int / Float / String / Bool / List / Map /
// Null. Pure C++; the JSON text is in dictionary/json_read.h and json_write.h.
//
// Iteration order: the order in which the present keys were first inserted
// (like a Python dict). Replacing the value of a present key keeps its place;
// removing a key keeps the order of the others; a copy iterates exactly like
// its source. The order is a function of the map's history only (the hash is
// fixed and process-independent and does not influence it at all).
//
// Memory: an empty map is one null pointer and owns no heap block; creating,
// moving or dropping an empty map allocates nothing. A non-empty map owns one
// heap block holding its entries (in order), their hashes and an
// open-addressing index (power-of-two slots, linear probing, load <= 1/2).
// Lookup, insertion, replacement and removal take expected constant time.
//
// Values are plain trees with deep-copy semantics. Copying, destroying and
// comparing a value never recurses on the nesting depth of the data, so
// arbitrarily deep values (built, say, from nested Python lists) cannot
// overflow the native stack.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvelid {

class DictionaryValue;

// The map. Default-constructible (noexcept, no allocation), copyable (deep
// copy, same iteration order), nothrow-movable; sizeof == sizeof(void*).
class Dictionary {
 public:
  // One entry as iteration yields it: `for (const auto& [key, value] : map)`.
  struct Entry;
  class const_iterator;
  using iterator = const_iterator;
  using size_type = std::size_t;

  Dictionary() noexcept = default;
  Dictionary(const Dictionary& other);
  Dictionary(Dictionary&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {}
  Dictionary& operator=(const Dictionary& other);
  Dictionary& operator=(Dictionary&& other) noexcept;
  ~Dictionary();

  // Dictionary::set: adds the entry when the key is absent;
  // otherwise replaces the value in place (the stored key and its place in
  // the iteration order stay). The key is copied (or moved from an rvalue).
  void set(std::string_view key, DictionaryValue value);
  void set(std::string&& key, DictionaryValue value);
  void set(const char* key, DictionaryValue value);

  // The map that set(keys[i], values[i]) for i = 0..n-1 in turn builds from an
  // empty map (a repeated key keeps its first place and takes its last value),
  // made in one block sized for n entries; copies the keys (once each) and
  // moves the values. Hashes all keys first so that each insertion's index
  // slot is fetched ahead of it.
  [[nodiscard]] static Dictionary from_pairs(const std::string_view* keys, DictionaryValue* values,
                                             size_type n);

  // Lookup by exact byte comparison; nullptr when absent. The pointer stays
  // valid until the next set/remove/reserve/clear/assignment of this map.
  [[nodiscard]] const DictionaryValue* find(std::string_view key) const noexcept;
  [[nodiscard]] DictionaryValue* find(std::string_view key) noexcept;
  [[nodiscard]] bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }

  // Removes the entry when present (true) and does nothing otherwise (false).
  // Removing the last entry frees the heap block.
  bool remove(std::string_view key) noexcept;

  [[nodiscard]] size_type size() const noexcept;
  [[nodiscard]] bool empty() const noexcept;

  // Makes room so that the map can hold n entries without reallocating
  // (allocates even while the map is empty). Never changes the order.
  void reserve(size_type n);
  // Drops every entry and the heap block.
  void clear() noexcept;

  [[nodiscard]] const_iterator begin() const noexcept;
  [[nodiscard]] const_iterator end() const noexcept;

  // Same keys, each with an identical value (DictionaryValue ==); order is
  // ignored. Use iteration to compare orders.
  friend bool operator==(const Dictionary& a, const Dictionary& b);

  // The fixed, process-independent 64-bit hash of a key (exposed for tests).
  [[nodiscard]] static std::uint64_t hash_key(std::string_view key) noexcept;

 private:
  struct Impl;
  friend class DictionaryValue;
  friend struct DictionaryDetail;
  Impl* impl_ = nullptr;
};

enum class DictionaryValueKind : std::uint8_t {
  Int = 0,
  Float = 1,
  String = 2,
  Bool = 3,
  List = 4,
  Map = 5,
  Null = 6,
};

// The tagged union of dictionary values. Default value: Null. The accessors as_*()
// require the matching kind (checked by assert in debug builds only).
class DictionaryValue {
 public:
  using Kind = DictionaryValueKind;
  using List = std::vector<DictionaryValue>;

  DictionaryValue() noexcept : kind_(Kind::Null), int_(0) {}
  DictionaryValue(const DictionaryValue& other);
  DictionaryValue(DictionaryValue&& other) noexcept;
  DictionaryValue& operator=(const DictionaryValue& other);
  DictionaryValue& operator=(DictionaryValue&& other) noexcept;
  ~DictionaryValue() { destroy(); }

  // Factories.
  [[nodiscard]] static DictionaryValue from_int(std::int64_t v) noexcept;
  [[nodiscard]] static DictionaryValue from_float(double v) noexcept;
  [[nodiscard]] static DictionaryValue from_string(std::string v) noexcept;
  [[nodiscard]] static DictionaryValue from_bool(bool v) noexcept;
  [[nodiscard]] static DictionaryValue from_list(List v) noexcept;
  [[nodiscard]] static DictionaryValue from_map(Dictionary v) noexcept;
  [[nodiscard]] static DictionaryValue null() noexcept { return DictionaryValue(); }

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] bool is_int() const noexcept { return kind_ == Kind::Int; }
  [[nodiscard]] bool is_float() const noexcept { return kind_ == Kind::Float; }
  [[nodiscard]] bool is_string() const noexcept { return kind_ == Kind::String; }
  [[nodiscard]] bool is_bool() const noexcept { return kind_ == Kind::Bool; }
  [[nodiscard]] bool is_list() const noexcept { return kind_ == Kind::List; }
  [[nodiscard]] bool is_map() const noexcept { return kind_ == Kind::Map; }
  [[nodiscard]] bool is_null() const noexcept { return kind_ == Kind::Null; }

  [[nodiscard]] std::int64_t as_int() const noexcept;
  [[nodiscard]] double as_float() const noexcept;
  [[nodiscard]] bool as_bool() const noexcept;
  [[nodiscard]] const std::string& as_string() const noexcept;
  [[nodiscard]] std::string& as_string() noexcept;
  [[nodiscard]] const List& as_list() const noexcept;
  [[nodiscard]] List& as_list() noexcept;
  [[nodiscard]] const Dictionary& as_map() const noexcept;
  [[nodiscard]] Dictionary& as_map() noexcept;

  // Structural identity: same kind and equal payload, recursively; floats
  // compare by bit pattern (so NaN == the same NaN, 0.0 != -0.0); maps
  // compare as Dictionary ==. Not recursive on the nesting depth.
  friend bool operator==(const DictionaryValue& a, const DictionaryValue& b);

 private:
  friend struct DictionaryDetail;
  explicit DictionaryValue(Kind k) noexcept : kind_(k), int_(0) {}
  void destroy() noexcept;
  // Dismantles the nested containers of a non-empty List or Map with an
  // explicit work list, so that destruction never recurses on the depth.
  void teardown() noexcept;
  // Drops the payload of a value whose children hold no non-empty container
  // (no scan, no teardown) and leaves it Null.
  void drop_shallow() noexcept;
  // A List or Map with at least one element.
  [[nodiscard]] bool is_nonempty_container() const noexcept;

  Kind kind_;
  union {
    std::int64_t int_;
    double float_;
    bool bool_;
    std::string string_;
    List list_;
    Dictionary map_;
  };
};

struct Dictionary::Entry {
  std::string key;
  DictionaryValue value;
};

// Forward iterator over the entries in iteration order.
class Dictionary::const_iterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Entry;
  using difference_type = std::ptrdiff_t;
  using pointer = const Entry*;
  using reference = const Entry&;

  const_iterator() noexcept = default;
  reference operator*() const noexcept { return *entry_; }
  pointer operator->() const noexcept { return entry_; }
  const_iterator& operator++() noexcept {
    ++entry_;
    ++hash_;
    skip();
    return *this;
  }
  const_iterator operator++(int) noexcept {
    const_iterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept {
    return a.entry_ == b.entry_;
  }

 private:
  friend class Dictionary;
  // Hashes with the top bit set mark removed entries (tombstones).
  static constexpr std::uint64_t kTombstone = std::uint64_t{1} << 63;
  const_iterator(const Entry* e, const std::uint64_t* h, const Entry* last) noexcept
      : entry_(e), hash_(h), last_(last) {
    skip();
  }
  void skip() noexcept {
    while (entry_ != last_ && (*hash_ & kTombstone) != 0) {
      ++entry_;
      ++hash_;
    }
  }
  const Entry* entry_ = nullptr;
  const std::uint64_t* hash_ = nullptr;
  const Entry* last_ = nullptr;
};

// The heap block of a non-empty map: this header, then `capacity` hashes,
// then `capacity` entries (the first `used` constructed, in insertion order,
// tombstones included), then `index_size` 32-bit index slots.
struct Dictionary::Impl {
  std::size_t index_size;  // power of two, >= 8
  std::size_t capacity;    // room for entries; <= index_size / 2
  std::size_t used;        // constructed entries, tombstones included
  std::size_t live;        // present keys (0 only after a reserve on an empty map)

  std::uint64_t* hashes() noexcept { return reinterpret_cast<std::uint64_t*>(this + 1); }
  const std::uint64_t* hashes() const noexcept {
    return reinterpret_cast<const std::uint64_t*>(this + 1);
  }
  Entry* entries() noexcept { return reinterpret_cast<Entry*>(hashes() + capacity); }
  const Entry* entries() const noexcept {
    return reinterpret_cast<const Entry*>(hashes() + capacity);
  }
  std::uint32_t* index() noexcept { return reinterpret_cast<std::uint32_t*>(entries() + capacity); }
  const std::uint32_t* index() const noexcept {
    return reinterpret_cast<const std::uint32_t*>(entries() + capacity);
  }
};

// ---- inline definitions of DictionaryValue ----

inline DictionaryValue::DictionaryValue(DictionaryValue&& other) noexcept : kind_(other.kind_) {
  switch (kind_) {
    case Kind::Int:
      int_ = other.int_;
      break;
    case Kind::Float:
      float_ = other.float_;
      break;
    case Kind::Bool:
      bool_ = other.bool_;
      break;
    case Kind::String:
      ::new (&string_) std::string(std::move(other.string_));
      break;
    case Kind::List:
      ::new (&list_) List(std::move(other.list_));
      break;
    case Kind::Map:
      ::new (&map_) Dictionary(std::move(other.map_));
      break;
    case Kind::Null:
      int_ = 0;
      break;
  }
}

inline DictionaryValue DictionaryValue::from_int(std::int64_t v) noexcept {
  DictionaryValue r(Kind::Int);
  r.int_ = v;
  return r;
}
inline DictionaryValue DictionaryValue::from_float(double v) noexcept {
  DictionaryValue r(Kind::Float);
  r.float_ = v;
  return r;
}
inline DictionaryValue DictionaryValue::from_bool(bool v) noexcept {
  DictionaryValue r(Kind::Bool);
  r.bool_ = v;
  return r;
}
inline DictionaryValue DictionaryValue::from_string(std::string v) noexcept {
  DictionaryValue r(Kind::String);
  ::new (&r.string_) std::string(std::move(v));
  return r;
}
inline DictionaryValue DictionaryValue::from_list(List v) noexcept {
  DictionaryValue r(Kind::List);
  ::new (&r.list_) List(std::move(v));
  return r;
}
inline DictionaryValue DictionaryValue::from_map(Dictionary v) noexcept {
  DictionaryValue r(Kind::Map);
  ::new (&r.map_) Dictionary(std::move(v));
  return r;
}

inline std::int64_t DictionaryValue::as_int() const noexcept {
  assert(kind_ == Kind::Int);
  return int_;
}
inline double DictionaryValue::as_float() const noexcept {
  assert(kind_ == Kind::Float);
  return float_;
}
inline bool DictionaryValue::as_bool() const noexcept {
  assert(kind_ == Kind::Bool);
  return bool_;
}
inline const std::string& DictionaryValue::as_string() const noexcept {
  assert(kind_ == Kind::String);
  return string_;
}
inline std::string& DictionaryValue::as_string() noexcept {
  assert(kind_ == Kind::String);
  return string_;
}
inline const DictionaryValue::List& DictionaryValue::as_list() const noexcept {
  assert(kind_ == Kind::List);
  return list_;
}
inline DictionaryValue::List& DictionaryValue::as_list() noexcept {
  assert(kind_ == Kind::List);
  return list_;
}
inline const Dictionary& DictionaryValue::as_map() const noexcept {
  assert(kind_ == Kind::Map);
  return map_;
}
inline Dictionary& DictionaryValue::as_map() noexcept {
  assert(kind_ == Kind::Map);
  return map_;
}

inline bool DictionaryValue::is_nonempty_container() const noexcept {
  return (kind_ == Kind::List && !list_.empty()) || (kind_ == Kind::Map && !map_.empty());
}

inline void DictionaryValue::destroy() noexcept {
  switch (kind_) {
    case Kind::String:
      string_.~basic_string();
      break;
    case Kind::List:
      if (!list_.empty()) teardown();
      list_.~List();
      break;
    case Kind::Map:
      if (!map_.empty()) teardown();
      map_.~Dictionary();
      break;
    default:
      break;
  }
}

inline Dictionary::size_type Dictionary::size() const noexcept {
  return impl_ == nullptr ? 0 : impl_->live;
}

inline bool Dictionary::empty() const noexcept { return impl_ == nullptr || impl_->live == 0; }

inline Dictionary::const_iterator Dictionary::begin() const noexcept {
  if (impl_ == nullptr) return const_iterator();
  const Entry* first = impl_->entries();
  return const_iterator(first, impl_->hashes(), first + impl_->used);
}

inline Dictionary::const_iterator Dictionary::end() const noexcept {
  if (impl_ == nullptr) return const_iterator();
  const Entry* last = impl_->entries() + impl_->used;
  return const_iterator(last, impl_->hashes() + impl_->used, last);
}

}  // namespace quorvelid
