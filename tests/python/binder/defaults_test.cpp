// Parameter tables are checked when a method is registered: each default text is
// parsed once and must suit the converter the table names.
#include "binder/defaults.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvelid::py {
namespace {

// One table entry: default text (nullptr for a required parameter), its converter, whether an
// earlier parameter had a default, and the expected reason.
struct Row {
  const char* text;
  Conv conv;
  bool after_default;
  const char* why;  // "" when the parameter is sound
};

class CheckParam : public ::testing::TestWithParam<Row> {};

TEST_P(CheckParam, RefusesUnsoundTablesWithTheirReason) {
  const Row& r = GetParam();
  std::optional<DefaultValue> parsed;
  EXPECT_EQ(check_param(r.text, r.conv, r.after_default, &parsed), r.why);
  // parsed is filled only when a default text exists and is accepted.
  EXPECT_EQ(parsed.has_value(), r.text != nullptr && std::string(r.why).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CheckParam,
    ::testing::Values(Row{nullptr, Conv::unspecified, false, ""},
                      Row{nullptr, Conv::unspecified, true,
                          "a required parameter follows a defaulted one"},
                      Row{"0.0001", Conv::f64, false, ""}, Row{"0.0001", Conv::f64, true, ""},
                      Row{"0.0.1", Conv::f64, false, "cannot parse the default text '0.0.1'"},
                      Row{"None", Conv::mantissa, false, ""}, Row{"...", Conv::mantissa, false, ""},
                      Row{"\"center\"", Conv::str, false, ""},
                      Row{"False", Conv::boolean, false, ""}));

TEST(CheckParam, ConverterOfTheWrongKindIsRefused) {
  std::optional<DefaultValue> parsed;
  // Each literal parses but suits another converter; only a non-empty reason is required, not its
  // wording.
  EXPECT_FALSE(check_param("0.5", Conv::boolean, false, &parsed).empty());
  EXPECT_FALSE(check_param("-1", Conv::u32, false, &parsed).empty());
  EXPECT_FALSE(check_param("True", Conv::f64, false, &parsed).empty());
}

TEST(ParseDefault, ReadsEachLiteralOnce) {
  EXPECT_EQ(parse_default("None")->kind, DefaultValue::Kind::none);
  EXPECT_EQ(parse_default("6")->integer, 6);
  // The literal 6 fills both integer and real, so one parse serves either converter.
  EXPECT_EQ(parse_default("6")->real, 6.0);
  EXPECT_EQ(parse_default("0.0001")->real, 0.0001);
  EXPECT_EQ(parse_default("'xyz'")->text, "xyz");
  EXPECT_EQ(parse_default("...")->kind, DefaultValue::Kind::ellipsis);
  // A list literal is unreadable and gives no value.
  EXPECT_FALSE(parse_default("[1, 2]").has_value());
}

}  // namespace
}  // namespace quorvelid::py
