// The shape constructors of Face, registered on the Face class.
#include "classes.h"

namespace quorvelid::py {

void add_face_shape_methods(ClassBuilder&) {}

}  // namespace quorvelid::py
