// The JSON text of dictionaries.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/number_text.h"
#include "dictionary/dictionary.h"
#include "dictionary/json_read.h"
#include "dictionary/json_write.h"

namespace quorvelid {
namespace {

using Kind = DictionaryValueKind;
using V = DictionaryValue;

// Compares doubles by bit pattern, so the checks tell 0.0 from -0.0 and catch a value that is off
// by one unit in the last place; plain double equality treats the two zeros as equal.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Builds a dictionary with one member; the tests use it for nested maps and for single-member
// texts.
Dictionary one(const char* key, V value) {
  Dictionary d;
  d.set(key, std::move(value));
  return d;
}

// The value under "a" of a text read without error.
V read_a(const std::string& text) {
  // from_json throws DomainError on bad text, so callers pass only text that reads without error.
  // If "a" is missing, the expectation fails and a default V is returned so the caller can go on.
  const Dictionary d = from_json(text);
  const V* v = d.find("a");
  EXPECT_NE(v, nullptr) << text;
  return v == nullptr ? V() : *v;
}

// read_json returns false and fills the JsonError on failure. text() gives the message followed by
// " at line L column C", as the tables below show.
std::string error_of(std::string_view text) {
  Dictionary out;
  JsonError error;
  EXPECT_FALSE(read_json(text, out, error)) << text;
  return error.text();
}

// ---- Float text ----

struct FloatCase {
  // The exact double written into each case, paired with the exact text float_text must give for
  // it.
  double value;
  const char* text;
};

// The table pins the layout. A finite value whose magnitude lies in [1e-5, 1e16) is written in
// fixed form with at least one fractional digit: 1e15 gives "1000000000000000.0". Outside that
// range the form is scientific, with a signed exponent and no ".0": 1e16 gives "1e+16" and 1e-6
// gives "1e-6". Digits are the shortest that read back to the same double, so 0.1 gives "0.1". NaN
// and both infinities of either sign give "null".
TEST(JsonFloatText, LayoutTable) {
  const double max = std::numeric_limits<double>::max();
  const double inf = std::numeric_limits<double>::infinity();
  const FloatCase cases[] = {
      {1.0, "1.0"},
      {100.0, "100.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1e-5, "0.00001"},
      {1.5e-5, "0.000015"},
      {0.1, "0.1"},
      {123.45, "123.45"},
      {1.5e-7, "1.5e-7"},
      {9.999999999999999e-6, "9.999999999999999e-6"},
      {5e-324, "5e-324"},
      {max, "1.7976931348623157e+308"},
      {-max, "-1.7976931348623157e+308"},
      {-1.5, "-1.5"},
      {0.3, "0.3"},
      {1e-6, "1e-6"},
      {1.2345e-5, "0.000012345"},
      {9999999999999998.0, "9999999999999998.0"},
      {3773824308631289.5, "3773824308631289.5"},
      {1022506271.8284061, "1022506271.8284061"},
      {210683417688.13574, "210683417688.13574"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {1e21, "1e+21"},
      {-1e100, "-1e+100"},
      {2.5e-300, "2.5e-300"},
      {0.5, "0.5"},
      {12.0, "12.0"},
      {1e-4, "0.0001"},
      {9.5e15, "9500000000000000.0"},
      {std::nan(""), "null"},
      {-std::nan(""), "null"},
      {inf, "null"},
      {-inf, "null"},
  };
  // Streaming the expected text names the failing case.
  for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.text;
}

TEST(JsonFloatText, RandomDoublesReadBackBitForBitAndFollowTheLayout) {
  // A fixed seed makes any failure repeatable.
  std::mt19937_64 rng(7);
  // Fixed form has an optional minus. It is either "0." with at most four zeros before a nonzero
  // digit, so the smallest is 0.00001, or an integer part of at most 16 digits with a fraction. A
  // fraction of "0" is allowed, as in "1.0".
  const std::regex fixed(R"(-?(0\.0{0,4}[1-9][0-9]*|[1-9][0-9]{0,15}\.[0-9]+))");
  // Scientific form has one nonzero leading digit and an optional fraction that ends in a nonzero
  // digit. The exponent always carries a sign and has no leading zero.
  const std::regex scientific(R"(-?[1-9](\.[0-9]*[1-9])?e[+-][1-9][0-9]*)");
  for (int i = 0; i < 200000; ++i) {
    // Raw bit patterns cover every exponent, including subnormals, NaN and infinity.
    double x = std::bit_cast<double>(rng());
    // Every fourth value, offset 1, is a whole number of varied size, made by shifting a random
    // 64-bit word right.
    if (i % 4 == 1) x = static_cast<double>(static_cast<std::int64_t>(rng() >> (rng() % 64)));
    // Every fourth value, offset 2, is a 53-bit integer scaled by 2^-90 to 2^29. This spans about
    // 1e-27 to 1e24, so values land on both sides of the 1e-5 and 1e16 thresholds.
    if (i % 4 == 2)
      x = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 90);
    // Non-finite values are written as null, and zero is skipped because both patterns demand a
    // nonzero digit, which "0.0" does not have.
    if (!std::isfinite(x) || x == 0.0) continue;
    const std::string t = float_text(x);
    double back = 0.0;
    // from_chars must consume the whole text, and the parsed bits must match. The shortest text is
    // still exact.
    const auto r = std::from_chars(t.data(), t.data() + t.size(), back);
    ASSERT_EQ(r.ptr, t.data() + t.size()) << t;
    ASSERT_EQ(bits(back), bits(x)) << t;
    const double a = std::fabs(x);
    // The magnitude picks which layout must apply, with the same bounds as the table.
    if (a >= 1e-5 && a < 1e16) {
      ASSERT_TRUE(std::regex_match(t, fixed)) << t;
    } else {
      ASSERT_TRUE(std::regex_match(t, scientific)) << t;
    }
  }
}

// ---- writing ----

TEST(JsonWrite, EveryKind) {
  // One member of each kind, plus nested lists and maps, the int64 extremes and non-finite floats.
  Dictionary d;
  d.set("a", V::from_int(1));
  d.set("b", V::from_float(1.0));
  d.set("c", V::from_string("x"));
  d.set("d", V::from_bool(true));
  d.set("e", V::from_bool(false));
  d.set("f", V::null());
  d.set("g", V::from_list({}));
  d.set("h", V::from_map({}));
  d.set("i", V::from_list({V::from_int(-12), V::from_list({V::from_int(0)}),
                           V::from_map(one("k", V::null()))}));
  d.set("j", V::from_int(std::numeric_limits<std::int64_t>::max()));
  d.set("k", V::from_int(std::numeric_limits<std::int64_t>::min()));
  // Non-finite floats become null in the text, so they do not come back as floats (see
  // expected_after_round_trip).
  d.set("l", V::from_float(std::nan("")));
  d.set("m", V::from_float(-std::numeric_limits<double>::infinity()));
  // The float 1.0 is written "1.0" and the int 1 is written "1", which keeps the two kinds apart
  // when read back.
  EXPECT_EQ(to_json(d),
            R"({"a":1,"b":1.0,"c":"x","d":true,"e":false,"f":null,"g":[],"h":{},)"
            R"("i":[-12,[0],{"k":null}],"j":9223372036854775807,"k":-9223372036854775808,)"
            R"("l":null,"m":null})");
  // An empty dictionary gives "{}".
  EXPECT_EQ(to_json(Dictionary()), "{}");
}

TEST(JsonWrite, MembersFollowTheIterationOrder) {
  // The text follows the dictionary's iteration order. Re-setting "a" changes only its value, and
  // removing then setting "z" leaves a single "z" member.
  Dictionary d;
  for (const char* k : {"z", "a", "m"}) d.set(k, V::from_int(0));
  d.set("a", V::from_int(1));
  d.remove("z");
  d.set("z", V::from_int(2));
  EXPECT_EQ(to_json(d), R"({"a":1,"m":0,"z":2})");
}

TEST(JsonWrite, StringEscapes) {
  // The string holds a tab, a quote, a backslash, byte 0x1f, a slash, a two-byte UTF-8 sequence
  // and 0x7f.
  std::string s = "\t\"\\\x1f/\xC3\xA9\x7f";
  // The length-taking constructor is needed because the literal starts with a NUL, which would end
  // a C string.
  s += std::string("\0\x01\x08\x0c\n\r", 6);
  const std::string expected = R"({"s":"\t\"\\\u001f/)"
                               "\xC3\xA9\x7f"
                               R"(\u0000\u0001\b\f\n\r"})";
  EXPECT_EQ(to_json(one("s", V::from_string(s))), expected);
  // Keys are escaped the same way.
  EXPECT_EQ(to_json(one("k\"\n", V::null())), R"({"k\"\n":null})");
  // Long strings go through the vector scan: an escape in every position.
  for (std::size_t pos = 0; pos < 40; ++pos) {
    // A 40-byte string with a single quote at position pos, which must be written as a backslash
    // and a quote.
    std::string text(40, 'a');
    text[pos] = '"';
    std::string want(40, 'a');
    want.replace(pos, 1, "\\\"");
    EXPECT_EQ(to_json(one("k", V::from_string(text))), "{\"k\":\"" + want + "\"}");
  }
  // Reading the text back gives the same string.
  EXPECT_EQ(from_json(to_json(one("s", V::from_string(s)))).find("s")->as_string(), s);
}

TEST(JsonWrite, AppendValueAndMap) {
  // append_json adds to what the string already holds. It takes both a V and a Dictionary.
  std::string out = "prefix:";
  append_json(out, V::from_list({V::from_float(0.5), V::from_string("q")}));
  EXPECT_EQ(out, R"(prefix:[0.5,"q"])");
  append_json(out, one("a", V::from_int(1)));
  EXPECT_EQ(out, R"(prefix:[0.5,"q"]{"a":1})");
  std::string f = "x=";
  // append_float_text uses the same layout as float_text, so 2.0 gives "2.0".
  append_float_text(f, 2.0);
  EXPECT_EQ(f, "x=2.0");
}

TEST(JsonWrite, DeepValuesAreWrittenWithoutRecursion) {
  // A million levels would exhaust the stack of a writer that recursed once per level.
  constexpr int kDepth = 1'000'000;
  V v = V::from_list({});
  // Even steps wrap the value in a list and odd steps wrap it in a map under "k". The last step, i
  // = 999999, is odd, so the outermost level is a map.
  for (int i = 0; i < kDepth; ++i) {
    if (i % 2 == 0) {
      V::List l;  // (an initializer list would copy the subtree)
      l.push_back(std::move(v));
      v = V::from_list(std::move(l));
    } else {
      v = V::from_map(one("k", std::move(v)));
    }
  }
  const Dictionary d = one("deep", std::move(v));
  const std::string text = to_json(d);
  // {"deep": + one "[" "]" or {"k": "}" per level + the inner [] + the closing brace
  EXPECT_EQ(text.size(), 8u + kDepth / 2 * 2 + kDepth / 2 * 6 + 2 + 1);
  EXPECT_EQ(text.substr(0, 20), R"({"deep":{"k":[{"k":[)");
  // More than 126 nested levels cannot be read back.
  EXPECT_EQ(error_of(text).substr(0, 24), "recursion limit exceeded");
}

// ---- reading ----

TEST(JsonRead, ValuesOfEveryKind) {
  // Whitespace, including \r, \n and \t, is accepted before and after the top-level object and
  // between tokens.
  const Dictionary d = from_json(
      " {\"i\": 1, \"f\": 1.0, \"s\": \"x\", \"t\": true, \"u\": false, \"n\": null,"
      " \"l\": [1, [2.5], {}], \"m\": {\"k\": [\"v\"]}, \"e\": [], \"o\": {}}\r\n\t ");
  EXPECT_EQ(d.size(), 10u);
  EXPECT_EQ(d.find("i")->as_int(), 1);
  // "1.0" has a fraction, so it reads as Float, not Int.
  EXPECT_EQ(d.find("f")->kind(), Kind::Float);
  EXPECT_EQ(d.find("f")->as_float(), 1.0);
  EXPECT_EQ(d.find("s")->as_string(), "x");
  EXPECT_TRUE(d.find("t")->as_bool());
  EXPECT_FALSE(d.find("u")->as_bool());
  EXPECT_TRUE(d.find("n")->is_null());
  const auto& l = d.find("l")->as_list();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].as_int(), 1);
  EXPECT_EQ(l[1].as_list()[0].as_float(), 2.5);
  // An empty map inside a list keeps its kind.
  EXPECT_TRUE(l[2].is_map());
  EXPECT_TRUE(l[2].as_map().empty());
  EXPECT_EQ(d.find("m")->as_map().find("k")->as_list()[0].as_string(), "v");
  EXPECT_TRUE(d.find("e")->as_list().empty());
  EXPECT_TRUE(d.find("o")->as_map().empty());
  EXPECT_TRUE(from_json("{}").empty());
}

TEST(JsonRead, IntAndFloatAreKeptApart) {
  // Equal numeric values of different kinds must survive a write and a read with their kinds
  // unchanged.
  Dictionary d;
  d.set("a", V::from_int(1));
  d.set("b", V::from_float(1.0));
  const std::string text = to_json(d);
  EXPECT_EQ(text, R"({"a":1,"b":1.0})");
  const Dictionary back = from_json(text);
  EXPECT_EQ(back.find("a")->kind(), Kind::Int);
  EXPECT_EQ(back.find("b")->kind(), Kind::Float);
  // Whole-dictionary equality after the round trip.
  EXPECT_EQ(back, d);
}

// int_value is checked only when kind is Int, and float_value otherwise. Kind::Null marks a case
// that must fail and is checked separately.
struct NumberCase {
  const char* text;
  Kind kind;
  std::int64_t int_value;
  double float_value;
};

// Integer text without a fraction or exponent that fits int64 reads as Int. "-0" reads as Float
// -0.0 so its sign survives. Integers beyond int64 read as the nearest double: 9223372036854775808
// is exactly 2^63, and 18446744073709551615 rounds up to 2^64. Underflow gives a signed zero, and
// a zero mantissa with a huge exponent gives 0. 2.4703282292062328e-324, just above half the
// smallest subnormal, rounds up to 5e-324, while ...327 rounds down to 0.
TEST(JsonRead, NumberTable) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const NumberCase cases[] = {
      {"0", Kind::Int, 0, 0},
      {"-0", Kind::Float, 0, -0.0},
      {"-0.0", Kind::Float, 0, -0.0},
      {"0.0", Kind::Float, 0, 0.0},
      {"12", Kind::Int, 12, 0},
      {"-12", Kind::Int, -12, 0},
      {"999999999999999999", Kind::Int, 999999999999999999, 0},
      {"-999999999999999999", Kind::Int, -999999999999999999, 0},
      {"1000000000000000000", Kind::Int, 1000000000000000000, 0},
      {"-1000000000000000000", Kind::Int, -1000000000000000000, 0},
      {"7e2", Kind::Float, 0, 700.0},
      {"9223372036854775807", Kind::Int, kMax, 0},
      {"9223372036854775808", Kind::Float, 0, 9223372036854775808.0},
      {"-9223372036854775808", Kind::Int, kMin, 0},
      {"-9223372036854775809", Kind::Float, 0, -9223372036854775808.0},
      {"18446744073709551615", Kind::Float, 0, 18446744073709551616.0},
      {"18446744073709551616", Kind::Float, 0, 18446744073709551616.0},
      {"123456789012345678901234567890", Kind::Float, 0, 1.2345678901234568e+29},
      {"1e400", Kind::Null, 0, 0},  // checked as an error below
      {"1e-400", Kind::Float, 0, 0.0},
      {"-1e-400", Kind::Float, 0, -0.0},
      {"1e-99999999999999999999", Kind::Float, 0, 0.0},
      {"0e99999999999999999999", Kind::Float, 0, 0.0},
      {"0.0000e400", Kind::Float, 0, 0.0},
      {"1.5", Kind::Float, 0, 1.5},
      {"1E2", Kind::Float, 0, 100.0},
      {"1e+2", Kind::Float, 0, 100.0},
      {"1e-2", Kind::Float, 0, 0.01},
      {"-2.5E-3", Kind::Float, 0, -0.0025},
      {"1.0e0", Kind::Float, 0, 1.0},
      {"5e-324", Kind::Float, 0, 5e-324},
      {"2.4703282292062328e-324", Kind::Float, 0, 5e-324},
      {"2.4703282292062327e-324", Kind::Float, 0, 0.0},
      {"1.7976931348623157e308", Kind::Float, 0, std::numeric_limits<double>::max()},
      {"2.2250738585072011e-308", Kind::Float, 0, 2.2250738585072011e-308},
      {"1022506271.8284061", Kind::Float, 0, 1022506271.8284061},
      {"210683417688.13574", Kind::Float, 0, 210683417688.13574},
      {"3773824308631289.5", Kind::Float, 0, 3773824308631289.5},
      {"0.1", Kind::Float, 0, 0.1},
      {"8.349263e-63", Kind::Float, 0, 8.349263e-63},
      {"1000000000000000000000000000000000000000000000000000000000000.5e-40", Kind::Float, 0, 1e20},
  };
  for (const auto& c : cases) {
    // Error cases are covered by the two checks after the loop.
    if (c.kind == Kind::Null) continue;
    const V v = read_a(std::string("{\"a\":") + c.text + "}");
    ASSERT_EQ(v.kind(), c.kind) << c.text;
    if (c.kind == Kind::Int) {
      EXPECT_EQ(v.as_int(), c.int_value) << c.text;
    } else {
      // Comparing bits makes a -0.0 that came back as 0.0 fail.
      EXPECT_EQ(bits(v.as_float()), bits(c.float_value)) << c.text;
    }
  }
  // The column is the count of characters read on the line. `{"a":1e400` is 10 characters, so the
  // error points at the end of the number.
  EXPECT_EQ(error_of(R"({"a":1e400})"), "number out of range at line 1 column 10");
  // This value rounds past the largest double, so it is out of range. The number is 22 characters
  // after the 5-character prefix, giving column 27.
  EXPECT_EQ(error_of(R"({"a":1.7976931348623159e308})"), "number out of range at line 1 column 27");
}

TEST(JsonRead, StringEscapes) {
  const V v =
      read_a(R"({"a":"q\"b\\s\/B\bF\fN\nR\rT\t\u00e9\u00E9\u0041\u0000\ud83d\ude00\u20AC"})");
  // The NUL is appended on its own because inside a literal it would end the char* string.
  const std::string want = std::string(
                               "q\"b\\s/B\bF\fN\nR\rT\t\xC3\xA9\xC3\xA9"
                               "A") +
                           std::string(1, '\0') + "\xF0\x9F\x98\x80\xE2\x82\xAC";
  EXPECT_EQ(v.as_string(), want);
  // Raw non-ASCII bytes, 0x7F and the slash pass unchanged.
  EXPECT_EQ(read_a("{\"a\":\"/\x7f\xE2\x82\xAC\"}").as_string(), "/\x7f\xE2\x82\xAC");
  // Long strings with escapes at every position (vector scan boundaries).
  for (std::size_t pos = 0; pos < 40; ++pos) {
    std::string text(40, 'b');
    // The two-character escape at pos becomes one newline byte in the result.
    text.replace(pos, 1, "\\n");
    std::string want_s(40, 'b');
    want_s[pos] = '\n';
    EXPECT_EQ(read_a("{\"a\":\"" + text + "\"}").as_string(), want_s);
  }
}

TEST(JsonRead, RepeatedKeysKeepTheFirstPlaceAndTheLastValue) {
  // A repeated key keeps the place of its first occurrence and the value of its last. The same
  // holds inside nested maps.
  const Dictionary d = from_json(R"({"a":1,"b":2,"a":3,"c":{"x":1,"y":2,"x":[4]}})");
  EXPECT_EQ(d.size(), 3u);
  EXPECT_EQ(d.find("a")->as_int(), 3);
  std::vector<std::string> keys;
  for (const auto& e : d) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
  const Dictionary& c = d.find("c")->as_map();
  EXPECT_EQ(c.size(), 2u);
  EXPECT_EQ(c.find("x")->as_list()[0].as_int(), 4);
  // Writing the dictionary out shows the kept order: "a" before "b" though its value came from the
  // third member, and "x" before "y".
  EXPECT_EQ(to_json(d), R"({"a":3,"b":2,"c":{"x":[4],"y":2}})");
}

// Keys with escapes are decoded apart from the text; a repeat is found
// whichever way each occurrence is written.
TEST(JsonRead, RepeatedKeysMatchAcrossEscapes) {
  const Dictionary d = from_json(R"({"\u0061":1,"b\n":2,"a":3,"b\u000a":4,"c":5})");
  std::vector<std::string> keys;
  for (const auto& e : d) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b\n", "c"}));
  EXPECT_EQ(d.find("a")->as_int(), 3);
  EXPECT_EQ(d.find("b\n")->as_int(), 4);
}

TEST(JsonRead, NestingLimitIs127Levels) {
  // arrays(n) puts n nested lists under "a", the innermost one empty.
  auto arrays = [](int n) {
    return "{\"a\":" + std::string(static_cast<std::size_t>(n), '[') +
           std::string(static_cast<std::size_t>(n), ']') + "}";
  };
  // objects(n) puts n nested maps under "a", each keyed "b", with 1 at the bottom.
  auto objects = [](int n) {
    std::string s = "{\"a\":";
    for (int i = 0; i < n; ++i) s += "{\"b\":";
    s += "1";
    s += std::string(static_cast<std::size_t>(n), '}');
    return s + "}";
  };
  // The top-level object and 126 arrays inside it: 127 levels.
  const Dictionary ok = from_json(arrays(126));
  const V* v = ok.find("a");
  int depth = 0;
  // This walks into first elements until it reaches the empty innermost list. Of 126 lists, the
  // walk steps down 125 times.
  while (v->is_list() && !v->as_list().empty()) {
    v = &v->as_list()[0];
    ++depth;
  }
  EXPECT_EQ(depth, 125);
  EXPECT_NO_THROW((void)from_json(objects(126)));
  // A 128th level: the column is that of its opening bracket.
  EXPECT_EQ(error_of(arrays(127)), "recursion limit exceeded at line 1 column 132");
  // Each map opener `{"b":` is 5 characters. The 127th '{' is at 5 + 126 × 5 + 1 = 636.
  EXPECT_EQ(error_of(objects(127)), "recursion limit exceeded at line 1 column 636");
  // Far deeper input stops at the limit without exhausting anything.
  EXPECT_EQ(error_of("{\"a\":" + std::string(10'000'000, '[')),
            "recursion limit exceeded at line 1 column 132");
}

struct ErrorCase {
  const char* text;
  const char* error;
};

TEST(JsonRead, ErrorMessagesAndPositions) {
  const ErrorCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {" \n  ", "EOF while parsing a value at line 2 column 2"},
      {"\n\n", "EOF while parsing a value at line 3 column 0"},
      {"5", "invalid type: integer `5`, expected a map at line 1 column 1"},
      {"  5", "invalid type: integer `5`, expected a map at line 1 column 3"},
      {"-5", "invalid type: integer `-5`, expected a map at line 1 column 2"},
      {"\"abc\"", "invalid type: string \"abc\", expected a map at line 1 column 5"},
      {"\"a\\tb\\\"c\"", "invalid type: string \"a\\tb\\\"c\", expected a map at line 1 column 9"},
      {"true", "invalid type: boolean `true`, expected a map at line 1 column 4"},
      {"false", "invalid type: boolean `false`, expected a map at line 1 column 5"},
      {"[1]", "invalid type: sequence, expected a map at line 1 column 0"},
      {" [1]", "invalid type: sequence, expected a map at line 1 column 1"},
      {"[]", "invalid type: sequence, expected a map at line 1 column 0"},
      {"\n[", "invalid type: sequence, expected a map at line 2 column 0"},
      {"x", "expected value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {"]", "expected value at line 1 column 1"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"tx", "expected ident at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"{}x", "trailing characters at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n  x", "trailing characters at line 2 column 3"},
      {"{}}", "trailing characters at line 1 column 3"},
      {"{\"a\":1}{}", "trailing characters at line 1 column 8"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{ ", "EOF while parsing an object at line 1 column 2"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"{\"a\":[", "EOF while parsing a list at line 1 column 6"},
      {"{\"a\":[1", "EOF while parsing a list at line 1 column 7"},
      {"{\"a\":[1,", "EOF while parsing a value at line 1 column 8"},
      {"{\"a\":\"", "EOF while parsing a string at line 1 column 6"},
      {"{\"a\":\"b", "EOF while parsing a string at line 1 column 7"},
      {"{\"a\":\"\\", "EOF while parsing a string at line 1 column 7"},
      {"{\"a\":\"\\u00", "EOF while parsing a string at line 1 column 10"},
      {"{\"a\":\"\\ud800", "EOF while parsing a string at line 1 column 12"},
      {"{\"a\":\"\\ud800\\", "EOF while parsing a string at line 1 column 13"},
      {"{\"a\":\"\\ud800\\u", "EOF while parsing a string at line 1 column 14"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":[1 2]}", "expected `,` or `]` at line 1 column 9"},
      {"{\"a\":[1:2]}", "expected `,` or `]` at line 1 column 8"},
      {"{\"a\":tru}", "expected ident at line 1 column 9"},
      {"{\"a\":trux}", "expected ident at line 1 column 9"},
      {"{\"a\":nulL}", "expected ident at line 1 column 9"},
      {"{\"a\":fals}", "expected ident at line 1 column 10"},
      {"{\"a\":x}", "expected value at line 1 column 6"},
      {"{\"a\":+1}", "expected value at line 1 column 6"},
      {"{\"a\":.5}", "expected value at line 1 column 6"},
      {"{\"a\":NaN}", "expected value at line 1 column 6"},
      {"{\"a\":Infinity}", "expected value at line 1 column 6"},
      {"{'a':1}", "key must be a string at line 1 column 2"},
      {"{\"a\":1}/**/", "trailing characters at line 1 column 8"},
      {"{\"a\":-}", "invalid number at line 1 column 7"},
      {"{\"a\":-x}", "invalid number at line 1 column 7"},
      {"{\"a\":01}", "invalid number at line 1 column 7"},
      {"{\"a\":-01}", "invalid number at line 1 column 8"},
      {"{\"a\":1.}", "invalid number at line 1 column 8"},
      {"{\"a\":1.x}", "invalid number at line 1 column 8"},
      {"{\"a\":1e}", "invalid number at line 1 column 8"},
      {"{\"a\":1e+}", "invalid number at line 1 column 9"},
      {"{\"a\":1ex}", "invalid number at line 1 column 8"},
      {"{\"a\":1E-x}", "invalid number at line 1 column 9"},
      {"{\"a\":1e400}", "number out of range at line 1 column 10"},
      {"{\"a\":-1e400}", "number out of range at line 1 column 11"},
      {"{\"a\":1e99999999999}", "number out of range at line 1 column 17"},
      {"{\"a\":123456789012345678901234567890e300}", "number out of range at line 1 column 39"},
      {"{\"a\":\"\\x\"}", "invalid escape at line 1 column 8"},
      {"{\"a\":\"\\U0041\"}", "invalid escape at line 1 column 8"},
      {"{\"a\":\"\\u12g4\"}", "invalid escape at line 1 column 11"},
      {"{\"a\":\"\\udc00\"}", "lone leading surrogate in hex escape at line 1 column 12"},
      {"{\"a\":\"\\ud800x\"}", "unexpected end of hex escape at line 1 column 13"},
      {"{\"a\":\"\\ud800\\n\"}", "unexpected end of hex escape at line 1 column 14"},
      {"{\"a\":\"\\ud800\\u0041\"}", "lone leading surrogate in hex escape at line 1 column 18"},
      {"{\"a\":\"\\ud800\\ud800\"}", "lone leading surrogate in hex escape at line 1 column 18"},
      {"{\"a\":\"x\x01"
       "\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
      {"{\"a\":\"tab\there\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 10"},
      {"{\"a\":\"line\nbreak\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{\"a\":\"\x1f"
       "\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,,}", "key must be a string at line 1 column 8"},
      {"{null:1}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":[1,]}", "trailing comma at line 1 column 9"},
      {"{\"a\":[1,2,]}", "trailing comma at line 1 column 11"},
      {"{\"a\":[,1]}", "expected value at line 1 column 7"},
      {"{\"a\":[1,,2]}", "expected value at line 1 column 9"},
      {"{\n  \"a\": [\n    1,\n    2,\n  ]\n}", "trailing comma at line 5 column 3"},
      {"{\n\"a\":\n  1e400\n}", "number out of range at line 3 column 7"},
      {"{\r\n\"a\":\r\n  x}", "expected value at line 3 column 3"},
  };
  // Printing the input names the failing case.
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << "input: " << c.text;
  // Raw control bytes and a NUL inside a string.
  EXPECT_EQ(error_of(std::string_view("{\"a\":\"\0\"}", 9)),
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7");
  // A top-level number that is a float, and a top-level -0.
  EXPECT_EQ(error_of("1.5"),
            "invalid type: floating point `1.5`, expected a map at line 1 column 3");
  EXPECT_EQ(error_of(" 1e16 "),
            "invalid type: floating point `1e+16`, expected a map at line 1 column 5");
  EXPECT_EQ(error_of("-0"),
            "invalid type: floating point `-0.0`, expected a map at line 1 column 2");
  EXPECT_EQ(error_of("null"), "invalid type: null, expected a map at line 1 column 4");
  // At top level, this value is reported as an integer, though under a key it reads as a Float
  // (see NumberTable).
  EXPECT_EQ(error_of("18446744073709551615"),
            "invalid type: integer `18446744073709551615`, expected a map at line 1 column 20");
  EXPECT_EQ(error_of("\"a\\u0001\x7f\""),
            "invalid type: string \"a\\u{1}\\u{7f}\", expected a map at line 1 column 10");
  EXPECT_EQ(error_of("\"\\uedc0\xC3\xA9\\n\\\"\\\\\\u0000\""),
            "invalid type: string \"\\u{edc0}\xC3\xA9\\n\\\"\\\\\\0\", expected a map at line 1 "
            "column 22");
}

TEST(JsonRead, FailureThrowsDomainErrorAndLeavesTheTargetAlone) {
  // from_json throws DomainError whose what() is the same text that read_json's error gives.
  try {
    (void)from_json("");
    FAIL() << "no exception";
  } catch (const DomainError& e) {
    EXPECT_STREQ(e.what(), "EOF while parsing a value at line 1 column 0");
  }
  try {
    (void)from_json("[]");
    FAIL() << "no exception";
  } catch (const DomainError& e) {
    EXPECT_STREQ(e.what(), "invalid type: sequence, expected a map at line 1 column 0");
  }
  EXPECT_THROW((void)from_json("{} a"), DomainError);
  Dictionary out = one("keep", V::from_int(1));
  JsonError error;
  // The error is at the 'b' of bad, the 28th character. The partly read members must not reach
  // out.
  EXPECT_FALSE(read_json(R"({"a":[1,2,{"b":"c"}], "x": bad})", out, error));
  EXPECT_EQ(error.message, "expected value");
  EXPECT_EQ(error.line, 1u);
  EXPECT_EQ(error.column, 28u);
  // A failed read leaves the target as it was.
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(out.find("keep")->as_int(), 1);
  // A successful read replaces the target's members rather than merging: "keep" is gone.
  EXPECT_TRUE(read_json(R"({"new":2})", out, error));
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(out.find("new")->as_int(), 2);
}

// ---- round trips ----

V random_value(std::mt19937_64& rng, int depth) {
  // Past depth 4, only scalars (picks 0 to 4) are chosen, so trees stop growing.
  const auto pick = rng() % (depth > 4 ? 5 : 8);
  switch (pick) {
    case 0:
      // An arithmetic shift of a random int64 gives ints of every size and both signs.
      return V::from_int(static_cast<std::int64_t>(rng()) >> (rng() % 64));
    case 1: {
      // Raw bits include NaN and infinity. About a third are small integers scaled by 2^-20 to
      // 2^19, and about one in seventeen is a signed zero.
      double x = std::bit_cast<double>(rng());
      if (rng() % 3 == 0)
        x = std::ldexp(static_cast<double>(rng() % 100000), static_cast<int>(rng() % 40) - 20);
      if (rng() % 17 == 0) x = (rng() % 2 == 0) ? 0.0 : -0.0;
      return V::from_float(x);
    }
    case 2: {
      // Up to 29 bytes mix control bytes, a three-byte UTF-8 sequence, quotes, backslashes and
      // letters, so every escape path is hit.
      std::string s;
      const auto n = rng() % 30;
      for (std::size_t i = 0; i < n; ++i) {
        const auto r = rng() % 10;
        if (r == 0) {
          s += static_cast<char>(rng() % 0x20);
        } else if (r == 1) {
          s += "\xE2\x82\xAC";
        } else if (r == 2) {
          s += (rng() % 2 == 0) ? '"' : '\\';
        } else {
          s += static_cast<char>('a' + rng() % 26);
        }
      }
      return V::from_string(std::move(s));
    }
    case 3:
      return V::from_bool(rng() % 2 == 0);
    case 4:
      return V::null();
    case 5:
    case 6: {
      V::List l;
      const auto n = rng() % 6;
      for (std::size_t i = 0; i < n; ++i) l.push_back(random_value(rng, depth + 1));
      return V::from_list(std::move(l));
    }
    default: {
      Dictionary m;
      const auto n = rng() % 6;
      for (std::size_t i = 0; i < n; ++i)
        m.set("k" + std::to_string(rng() % 10), random_value(rng, depth + 1));
      return V::from_map(std::move(m));
    }
  }
}

// What a round trip should give: non-finite floats become null.
V expected_after_round_trip(const V& v) {
  // This rebuilds the value recursively in the same member order, with every non-finite float
  // turned into null as to_json writes it.
  switch (v.kind()) {
    case Kind::Float:
      return std::isfinite(v.as_float()) ? v : V::null();
    case Kind::List: {
      V::List l;
      for (const V& x : v.as_list()) l.push_back(expected_after_round_trip(x));
      return V::from_list(std::move(l));
    }
    case Kind::Map: {
      Dictionary m;
      for (const auto& [key, value] : v.as_map()) m.set(key, expected_after_round_trip(value));
      return V::from_map(std::move(m));
    }
    default:
      return v;
  }
}

TEST(JsonRoundTrip, RandomMapsComeBackBitForBit) {
  std::mt19937_64 rng(2024);
  for (int i = 0; i < 3000; ++i) {
    Dictionary d;
    // Up to 11 top-level keys drawn from key0 to key19, each holding a value tree that starts at
    // depth 1.
    const auto n = rng() % 12;
    for (std::size_t k = 0; k < n; ++k)
      d.set("key" + std::to_string(rng() % 20), random_value(rng, 1));
    const std::string text = to_json(d);
    const Dictionary back = from_json(text);
    const V expected = expected_after_round_trip(V::from_map(d));
    // The map read back must equal the original with non-finite floats nulled.
    ASSERT_EQ(V::from_map(back), expected) << text;
    // Written again, the text is the same (the reader keeps document order).
    ASSERT_EQ(to_json(back), to_json(expected.as_map())) << text;
  }
}

TEST(JsonRoundTrip, EveryFiniteFloatIsExact) {
  std::mt19937_64 rng(99);
  Dictionary d;
  // Edge values: both smallest subnormals, the smallest normal, the largest double, both zeros,
  // the 1e16 and 1e-5 layout thresholds and values whose shortest text is long.
  std::vector<double> xs = {5e-324,
                            -5e-324,
                            2.2250738585072014e-308,
                            1022506271.8284061,
                            210683417688.13574,
                            3773824308631289.5,
                            std::numeric_limits<double>::max(),
                            -0.0,
                            0.0,
                            1e15,
                            1e16,
                            1e-5};
  for (int i = 0; i < 20000; ++i) {
    const double x = std::bit_cast<double>(rng());
    // Only finite doubles are kept, because the others come back as null.
    if (std::isfinite(x)) xs.push_back(x);
  }
  V::List l;
  for (double x : xs) l.push_back(V::from_float(x));
  d.set("xs", V::from_list(std::move(l)));
  const Dictionary back = from_json(to_json(d));
  const auto& got = back.find("xs")->as_list();
  ASSERT_EQ(got.size(), xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    ASSERT_EQ(got[i].kind(), Kind::Float);
    // A bit-level match must hold for every entry, including -0.0. The text is printed on failure.
    ASSERT_EQ(bits(got[i].as_float()), bits(xs[i])) << float_text(xs[i]);
  }
}

}  // namespace
}  // namespace quorvelid
