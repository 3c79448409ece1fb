/*
 * Shape method hook that make_wire_type calls for Wire; it registers no methods.
 */
#include "classes.h"

namespace quorvelid::py {

void add_wire_shape_methods(ClassBuilder&) {}

}  // namespace quorvelid::py
