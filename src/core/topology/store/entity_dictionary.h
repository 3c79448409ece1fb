// The dictionary of an entity: reads and writes of the map held in every
// record, one instance per kind. Each function takes the kind's table lock
// itself (shared to read, exclusive to write) and never holds it while it
// copies or drops a whole map, so a writer blocks readers only for a swap or
// one insertion. Callers hold no table lock; every handle must denote an
// existing row (a row past the table throws StaleHandleError).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "dictionary/dictionary.h"
#include "topology/store/store.h"

namespace quorvelid {

// A copy of the entity's map; it iterates in the order of the stored map.
template <TopologyKind K>
[[nodiscard]] Dictionary get_dictionary(const TopologyStore& store, Handle<K> entity) {
  return store.table<K>().read(entity, [](const auto& record) { return record.dictionary; });
}

// Replaces the entity's map by a copy of `map`. The copy is made before the
// lock is taken and the old map is dropped after it is released.
template <TopologyKind K>
void set_dictionary(TopologyStore& store, Handle<K> entity, const Dictionary& map) {
  Dictionary copy(map);
  store.table<K>().write(entity, [&](auto& record) { std::swap(record.dictionary, copy); });
}

// Stores the value under the key: a present key keeps its place and gets the
// new value (the old one is dropped after the lock is released).
template <TopologyKind K>
void set_dictionary_value(TopologyStore& store, Handle<K> entity, std::string_view key,
                          DictionaryValue value) {
  store.table<K>().write(entity, [&](auto& record) {
    if (DictionaryValue* present = record.dictionary.find(key)) {
      std::swap(*present, value);
    } else {
      record.dictionary.set(key, std::move(value));
    }
  });
}

// A copy of the value stored under the key, or nullopt when the key is absent.
template <TopologyKind K>
[[nodiscard]] std::optional<DictionaryValue> get_dictionary_value(const TopologyStore& store,
                                                                  Handle<K> entity,
                                                                  std::string_view key) {
  return store.table<K>().read(entity, [&](const auto& record) -> std::optional<DictionaryValue> {
    if (const DictionaryValue* v = record.dictionary.find(key)) return *v;
    return std::nullopt;
  });
}

// Calls f.template operator()<K>() with the kind as a template argument.
template <class F>
decltype(auto) dispatch_kind(TopologyKind kind, F&& f) {
  switch (kind) {
    case TopologyKind::Vertex:
      return f.template operator()<TopologyKind::Vertex>();
    case TopologyKind::Edge:
      return f.template operator()<TopologyKind::Edge>();
    case TopologyKind::Wire:
      return f.template operator()<TopologyKind::Wire>();
    case TopologyKind::Face:
      return f.template operator()<TopologyKind::Face>();
    case TopologyKind::Shell:
      return f.template operator()<TopologyKind::Shell>();
    case TopologyKind::Cell:
      return f.template operator()<TopologyKind::Cell>();
    case TopologyKind::CellComplex:
      return f.template operator()<TopologyKind::CellComplex>();
    case TopologyKind::Cluster:
      break;
  }
  return f.template operator()<TopologyKind::Cluster>();
}

// The same operations for a handle whose kind is known only at run time.
[[nodiscard]] Dictionary get_dictionary(const TopologyStore& store, TopologyHandle entity);
void set_dictionary(TopologyStore& store, TopologyHandle entity, const Dictionary& map);

namespace Shell {
// The shell kind's instance of get_dictionary.
[[nodiscard]] Dictionary get_dictionary(const TopologyStore& store, ShellHandle shell);
}  // namespace Shell

}  // namespace quorvelid
