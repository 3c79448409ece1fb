/*
 * Checks the number-to-text writers against tables of values. Each edge value goes through
 * shortest_digits, plain_number, float_text and fixed4_text, and its expected plain and JSON texts
 * must fit within kPlainNumberMax and kFloatTextMax. The shortest-digits check runs only when the
 * case gives digits. A second table checks plain_number alone on everyday values.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace quorvelid {
namespace {

// "0." and `zeros` zeros, then `digits`: the positional text of a tiny value.
std::string tiny(int zeros, const char* digits) {
  // For example, tiny(323, "5") is "0." and 323 zeros, then "5", which puts the 5 at the 324th
  // decimal place: 5e-324 written out in full.
  return "0." + std::string(static_cast<std::size_t>(zeros), '0') + digits;
}

// The exact binary value of DBL_MAX in fixed notation.
const char* const kDblMaxFixed4 =
    "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
    "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
    "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
    "168738177180919299881250404026184124858368.0000";

// Every rendering of one value; `digits` is empty where the value has no
// shortest digits (zero, NaN, the infinities).
struct TextCase {
  // Also the gtest name of the instantiated case, through the naming lambda below.
  const char* name;
  double value;
  std::string digits;
  // The power of ten of the leading digit: 0.03125 is "3125" with exponent -2, and 1/3 is
  // "3333333333333333" with exponent -1.
  int exponent;
  std::string plain;
  std::string json;
  // Exactly four decimals. Values below 0.00005 come out as "0.0000", and negative ones keep their
  // "-".
  std::string fixed4;
};

class NumberText : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberText, EveryRenderingOfOneValue) {
  const TextCase& c = GetParam();
  if (!c.digits.empty()) {
    const ShortestDigits d = shortest_digits(c.value);
    // The digits are read by count, so only the first d.count characters of the buffer are
    // compared.
    EXPECT_EQ(std::string(d.digits, static_cast<std::size_t>(d.count)), c.digits);
    EXPECT_EQ(d.exponent, c.exponent);
  }
  EXPECT_EQ(plain_number(c.value), c.plain);
  EXPECT_EQ(float_text(c.value), c.json);
  EXPECT_EQ(fixed4_text(c.value), c.fixed4);
  // The raw writers stay inside their documented room.
  EXPECT_LE(c.plain.size(), kPlainNumberMax);
  EXPECT_LE(c.json.size(), kFloatTextMax);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rows show where the writers differ. 1e23 has shortest digits "1", so plain gives 1 and 23
// zeros, while fixed4 shows the exact binary value 99999999999999991611392. Both NaN signs give
// "NaN" and JSON null. The infinities give "inf" and null. Signed zero keeps its sign in every
// writer, and JSON always has a fraction or an exponent ("0.0", "1e+23").
INSTANTIATE_TEST_SUITE_P(
    EdgeValues, NumberText,
    ::testing::Values(
        TextCase{"Zero", 0.0, "", 0, "0", "0.0", "0.0000"},
        TextCase{"NegativeZero", -0.0, "", 0, "-0", "-0.0", "-0.0000"},
        TextCase{"SmallestDenormal", 5e-324, "5", -324, tiny(323, "5"), "5e-324", "0.0000"},
        TextCase{"NegativeSmallestDenormal", -5e-324, "5", -324, "-" + tiny(323, "5"), "-5e-324",
                 "-0.0000"},
        TextCase{"Denormal", 1e-310, "1", -310, tiny(309, "1"), "1e-310", "0.0000"},
        TextCase{"LargestDenormal", 2.225073858507201e-308, "2225073858507201", -308,
                 tiny(307, "2225073858507201"), "2.225073858507201e-308", "0.0000"},
        TextCase{"SmallestNormal", DBL_MIN, "22250738585072014", -308,
                 tiny(307, "22250738585072014"), "2.2250738585072014e-308", "0.0000"},
        TextCase{"TenToThe23", 1e23, "1", 23, "1" + std::string(23, '0'), "1e+23",
                 "99999999999999991611392.0000"},
        TextCase{"DblMax", DBL_MAX, "17976931348623157", 308,
                 "17976931348623157" + std::string(292, '0'), "1.7976931348623157e+308",
                 kDblMaxFixed4},
        TextCase{"NegativeDblMax", -DBL_MAX, "17976931348623157", 308,
                 "-17976931348623157" + std::string(292, '0'), "-1.7976931348623157e+308",
                 std::string("-") + kDblMaxFixed4},
        TextCase{"LongestJsonText", -1.2345678901234568e-5, "12345678901234568", -5,
                 "-" + tiny(4, "12345678901234568"), "-0.000012345678901234568", "-0.0000"},
        TextCase{"OneThird", 1.0 / 3.0, "3333333333333333", -1, "0.3333333333333333",
                 "0.3333333333333333", "0.3333"},
        TextCase{"HalfwayRoundsToEven", 0.03125, "3125", -2, "0.03125", "0.03125", "0.0312"},
        TextCase{"NaN", kNaN, "", 0, "NaN", "null", "NaN"},
        TextCase{"NegativeNaN", -kNaN, "", 0, "NaN", "null", "NaN"},
        TextCase{"Infinity", kInf, "", 0, "inf", "null", "inf"},
        TextCase{"NegativeInfinity", -kInf, "", 0, "-inf", "null", "-inf"}),
    [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });

struct NumberCase {
  double value;
  const char* text;
};

class PlainNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PlainNumber, ShortestDigitsWithoutExponent) {
  EXPECT_EQ(plain_number(GetParam().value), GetParam().text);
}

// plain_number never switches to an exponent: 1e21 comes out with all 21 zeros, and 1.5e-7 as
// "0.00000015".
INSTANTIATE_TEST_SUITE_P(
    Texts, PlainNumber,
    ::testing::Values(NumberCase{1.0, "1"}, NumberCase{-0.0, "-0"}, NumberCase{0.0, "0"},
                      NumberCase{0.5, "0.5"}, NumberCase{100.0, "100"}, NumberCase{0.1, "0.1"},
                      NumberCase{2.5, "2.5"}, NumberCase{-2.5, "-2.5"},
                      NumberCase{1e21, "1000000000000000000000"},
                      NumberCase{1e23, "100000000000000000000000"},
                      NumberCase{1.5e-7, "0.00000015"}, NumberCase{1e-7, "0.0000001"},
                      NumberCase{123.456, "123.456"}, NumberCase{1.0 / 3.0, "0.3333333333333333"},
                      NumberCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      NumberCase{-std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      NumberCase{std::numeric_limits<double>::infinity(), "inf"},
                      NumberCase{-std::numeric_limits<double>::infinity(), "-inf"}));

}  // namespace
}  // namespace quorvelid
