/*
 * Per-kind dictionary method hook called by entity_class; it adds nothing to the class.
 */
#include "classes.h"

namespace quorvelid::py {

void add_dictionary_methods(ClassBuilder&, TopologyKind) {}

}  // namespace quorvelid::py
