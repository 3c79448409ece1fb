// The three Boolean operations on two cells. Kept apart from boolean.h so that
// the route files (box arithmetic) name an operation without depending on the
// entry point that calls them.
#pragma once

#include <cstdint>

namespace quorvelid::Boolean {

enum class BooleanOperation : std::uint8_t { Union = 0, Intersection = 1, Difference = 2 };

}  // namespace quorvelid::Boolean
