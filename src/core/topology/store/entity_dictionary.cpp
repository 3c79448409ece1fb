#include "topology/store/entity_dictionary.h"

namespace quorvelid {

Dictionary get_dictionary(const TopologyStore& store, TopologyHandle entity) {
  return dispatch_kind(entity.kind,
                       [&]<TopologyKind K>() { return get_dictionary<K>(store, entity.index); });
}

void set_dictionary(TopologyStore& store, TopologyHandle entity, const Dictionary& map) {
  dispatch_kind(entity.kind,
                [&]<TopologyKind K>() { set_dictionary<K>(store, entity.index, map); });
}

Dictionary Shell::get_dictionary(const TopologyStore& store, std::uint32_t index) {
  return quorvelid::get_dictionary<TopologyKind::Shell>(store, index);
}

}  // namespace quorvelid
