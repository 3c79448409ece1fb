// The per-kind entry points to entity dictionaries for code outside the entity
// classes (the Topology class reaches every kind's map through them). Each
// takes its own store frame and refuses a stale handle.
#pragma once

#include "dictionary/dictionary.h"
#include "topology/store/handles.h"

namespace quorvelid::py {

// A copy of the entity's map.
[[nodiscard]] Dictionary entity_dictionary(TopologyHandle entity);

// Replaces the entity's map by a copy of `map`. The caller keeps the
// Dictionary object that owns `map` in shared use throughout.
void set_entity_dictionary(TopologyHandle entity, const Dictionary& map);

}  // namespace quorvelid::py
