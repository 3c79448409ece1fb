// Converters shared by the shape generators of Wire and Face (and the other
// methods that take an origin or a direction list): the origin vertex, the
// direction list and the placement text, with their exact error texts.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/vec3.h"
#include "binder/compat.h"
#include "binder/typed.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/vector_args.h"
#include "topology/store/handles.h"

namespace quorvelid::py {

// Wrapper parameter types: the origin and the direction list, converted as by
// to_origin and to_direction (None or omitted: none). The placement is a plain
// std::string_view, converted as by to_placement.
using OriginArg = std::optional<VertexHandle>;
using DirectionArg = std::optional<std::vector<double>>;

// None or omitted: no origin; otherwise a Vertex ("... cannot be converted to 'Vertex'").
std::optional<VertexHandle> to_origin(const Args& a, int i);

// The origin's stored coordinates, (0, 0, 0) without one. Refuses a stale vertex
// (ValueError) before the caller creates anything.
Point3 origin_point(const TopologyStore& store, const std::optional<VertexHandle>& origin);

// None or omitted: no list. Otherwise a sequence whose every item converts to a
// float; a str is refused ("Can't extract `str` to `Vec`").
std::optional<std::vector<double>> to_direction(const Args& a, int i);

// Any str, "center" when omitted; anything else names 'PyString'. Callers compare
// the text byte for byte (case-sensitive).
std::string_view to_placement(const Args& a, int i);

}  // namespace quorvelid::py
