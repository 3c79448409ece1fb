/*
 * Routes dictionary reads and writes on a handle of runtime kind: dispatch_kind picks K from
 * entity.kind, and the lambda converts the handle with as<K>() for the per-kind template.
 */
#include "topology/store/entity_dictionary.h"

namespace quorvelid {

Dictionary get_dictionary(const TopologyStore& store, TopologyHandle entity) {
  return dispatch_kind(entity.kind,
                       [&]<TopologyKind K>() { return get_dictionary<K>(store, entity.as<K>()); });
}

void set_dictionary(TopologyStore& store, TopologyHandle entity, const Dictionary& map) {
  dispatch_kind(entity.kind,
                [&]<TopologyKind K>() { set_dictionary<K>(store, entity.as<K>(), map); });
}

Dictionary Shell::get_dictionary(const TopologyStore& store, ShellHandle shell) {
  // The quorvelid:: prefix is needed because, inside this member, an unqualified get_dictionary
  // would find Shell::get_dictionary itself.
  return quorvelid::get_dictionary<TopologyKind::Shell>(store, shell);
}

}  // namespace quorvelid
