// The parameter tables of the shape generators that Wire and Face both have.
// Each shared list is written once, here; where the two classes differ (the arc
// of Wire.Circle and Wire.Ellipse, the flips of the Wire profiles) a class joins
// its table from these parts, so the parameters the two have in common keep the
// same names, defaults and order.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "binder/typed.h"

namespace quorvelid::py {

template <std::size_t N>
using ParamTable = std::array<Param, N>;

// The parts one after the other.
template <std::size_t... N>
constexpr auto join_params(const ParamTable<N>&... parts) {
  ParamTable<(N + ...)> out{};
  std::size_t k = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + k), k += N), ...);
  return out;
}

// Registers the static method F with the parameters of a table.
template <auto F, std::size_t N>
void add_static_method(ClassBuilder& b, const char* name, const ParamTable<N>& params,
                       const char* doc) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    b.static_method<F>(name, {params[I]...}, doc);
  }
  (std::make_index_sequence<N>{});
}

// ---- parts ----

inline constexpr ParamTable<1> kShapeOrigin{{{"origin", "None", Conv::object}}};

// The direction, placement and tolerance that end every generator but Line.
inline constexpr ParamTable<3> kShapeTail{{{"direction", "None", Conv::object},
                                           {"placement", "\"center\"", Conv::str},
                                           {"tolerance", "0.0001", Conv::f64}}};

inline constexpr ParamTable<2> kRectangleSize{
    {{"width", "1.0", Conv::f64}, {"length", "1.0", Conv::f64}}};

// The arc a Wire circle or ellipse may take (a Face one is always whole).
inline constexpr ParamTable<3> kShapeArc{{{"from_angle", "0.0", Conv::f64},
                                          {"to_angle", "360.0", Conv::f64},
                                          {"close", "True", Conv::boolean}}};

inline constexpr ParamTable<3> kCircleHead{join_params(
    kShapeOrigin, ParamTable<2>{{{"radius", "0.5", Conv::f64}, {"sides", "16", Conv::u64}}})};

inline constexpr ParamTable<4> kEllipseHead{join_params(
    kShapeOrigin,
    ParamTable<3>{
        {{"width", "2.0", Conv::f64}, {"length", "1.0", Conv::f64}, {"sides", "32", Conv::u64}}})};

// The flips a Wire profile accepts (a Face profile has none).
inline constexpr ParamTable<2> kProfileFlips{
    {{"flip_horizontal", "False", Conv::boolean}, {"flip_vertical", "False", Conv::boolean}}};

// L-, T- and cross shapes: width, length and the thicknesses a and b.
inline constexpr ParamTable<5> kTwoThicknessHead{
    join_params(kShapeOrigin, ParamTable<4>{{{"width", "1.0", Conv::f64},
                                             {"length", "1.0", Conv::f64},
                                             {"a", "0.25", Conv::f64},
                                             {"b", "0.25", Conv::f64}}})};

// C- and I-shapes: a third thickness, c.
inline constexpr ParamTable<6> kThreeThicknessHead{
    join_params(kTwoThicknessHead, ParamTable<1>{{{"c", "0.25", Conv::f64}}})};

// ---- whole tables, the same in both classes ----

inline constexpr ParamTable<5> kSquareParams{
    join_params(kShapeOrigin, ParamTable<1>{{{"size", "1.0", Conv::f64}}}, kShapeTail)};

inline constexpr ParamTable<7> kStarParams{join_params(
    kShapeOrigin,
    ParamTable<3>{
        {{"radius_a", "0.5", Conv::f64}, {"radius_b", "0.2", Conv::f64}, {"rays", "8", Conv::u64}}},
    kShapeTail)};

inline constexpr ParamTable<8> kSquircleParams{
    join_params(kShapeOrigin,
                ParamTable<4>{{{"radius", "0.5", Conv::f64},
                               {"sides", "121", Conv::u64},
                               {"a", "2.0", Conv::f64},
                               {"b", "2.0", Conv::f64}}},
                kShapeTail)};

inline constexpr ParamTable<9> kTrapezoidParams{
    join_params(kShapeOrigin,
                ParamTable<5>{{{"width_a", "1.0", Conv::f64},
                               {"width_b", "0.75", Conv::f64},
                               {"offset_a", "0.0", Conv::f64},
                               {"offset_b", "0.0", Conv::f64},
                               {"length", "1.0", Conv::f64}}},
                kShapeTail)};

}  // namespace quorvelid::py
