/*
 * Face-link hooks for the Edge and Wire classes; both leave the class unchanged.
 */
#include "classes.h"

namespace quorvelid::py {

void add_edge_face_methods(ClassBuilder&) {}
void add_wire_face_methods(ClassBuilder&) {}

}  // namespace quorvelid::py
