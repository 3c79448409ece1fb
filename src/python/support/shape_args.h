// Converters shared by the shape generators of Wire and Face: the origin vertex,
// the direction list and the placement text, with their exact error texts.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/vec3.h"
#include "binder/typed.h"
#include "support/vector_args.h"
#include "binder/compat.h"
#include "support/frame.h"
#include "topology/store/handles.h"

namespace quorvelid::py {

// None or omitted: no origin; otherwise a Vertex ("... cannot be converted to 'Vertex'").
std::optional<VertexHandle> to_origin(const Args& a, int i);

// The origin's stored coordinates, (0, 0, 0) without one. Refuses a stale vertex
// (ValueError) before the caller creates anything.
Point3 origin_point(const StoreFrame& frame, const std::optional<VertexHandle>& origin);

// None or omitted: no list. Otherwise a sequence whose every item converts to a
// float; a str is refused ("Can't extract `str` to `Vec`").
std::optional<std::vector<double>> to_direction(const Args& a, int i);

// Any str, "center" when omitted; anything else names 'PyString'. Callers compare
// the text byte for byte (case-sensitive).
std::string_view to_placement(const Args& a, int i);

// The direction, placement and tolerance that end every shape generator, at
// positions i, i + 1 and i + 2: converted for their errors. Returns whether the
// placement is exactly "center".
bool to_shape_tail(const Args& a, int i);

// The arguments of a structural profile, converted in signature order:
// (origin, width, length, a, b[, c][, flip_horizontal, flip_vertical], direction,
// placement, tolerance). The flips and the tail have no effect.
struct ProfileArgs {
  std::optional<VertexHandle> origin;
  double width;
  double length;
  double a;
  double b;
  double c;
};
ProfileArgs to_profile_args(const Args& a, bool has_c, bool has_flips);

}  // namespace quorvelid::py
