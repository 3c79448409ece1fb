/*
 * Turns a parameter table's default text into a DefaultValue and checks that the parameter's
 * converter can read it. parse_default tries the fixed words first, then an integer, then a float
 * literal, then a quoted string. Each numeric branch is guarded by a text filter, so from_chars
 * only sees literal shapes. check_param combines the parse with default_mismatch and with the rule
 * that required parameters come first.
 */
#include "binder/defaults.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace quorvelid::py {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "-"? digits: the integer literals a signature shows.
bool is_integer_text(std::string_view t) {
  // Example: "-" and "" both fail, and "+5" fails because only a leading minus is allowed.
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  if (t.empty()) return false;
  for (const char c : t) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// "-"? digits "." digits? exponent? or digits exponent: a float literal that
// starts with a digit (from_chars alone would also take "inf" and "nan").
bool is_float_text(std::string_view t) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  if (t.empty() || !is_digit(t.front())) return false;
  bool point_or_exponent = false;
  for (const char c : t) {
    // The filter only admits characters; from_chars decides the layout. So "1e" passes here yet
    // fails below, because the parse stops before the e. "12-3" has no point or exponent and is
    // refused.
    if (c == '.' || c == 'e' || c == 'E') point_or_exponent = true;
    if (!is_digit(c) && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') return false;
  }
  return point_or_exponent;
}

const char* kind_name(DefaultValue::Kind k) {
  switch (k) {
    case DefaultValue::Kind::none:
      return "None";
    case DefaultValue::Kind::boolean:
      return "a bool";
    case DefaultValue::Kind::integer:
      return "an integer";
    case DefaultValue::Kind::real:
      return "a float";
    case DefaultValue::Kind::text:
      return "a str";
    case DefaultValue::Kind::ellipsis:
      return "...";
  }
  return "?";
}

bool integer_in(const DefaultValue& d, std::int64_t lo, std::int64_t hi) {
  return d.kind == DefaultValue::Kind::integer && d.integer >= lo && d.integer <= hi;
}

}  // namespace

std::optional<DefaultValue> parse_default(std::string_view text) {
  DefaultValue d;
  using Kind = DefaultValue::Kind;
  if (text == "None") {
    d.kind = Kind::none;
    return d;
  }
  if (text == "True" || text == "False") {
    d.kind = Kind::boolean;
    d.boolean = text == "True";
    return d;
  }
  if (text == "...") {
    d.kind = Kind::ellipsis;
    return d;
  }
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (is_integer_text(text)) {
    // A value beyond int64, such as 99999999999999999999, gives result_out_of_range and so
    // nullopt.
    const auto [end, ec] = std::from_chars(first, last, d.integer);
    if (ec != std::errc() || end != last) return std::nullopt;
    d.kind = Kind::integer;
    // The float copy lets a float converter read an integer default like "1", because to_f64_other
    // reads the real field.
    d.real = static_cast<double>(d.integer);
    return d;
  }
  if (is_float_text(text)) {
    // from_chars rounds correctly, as the compiler does a literal.
    const auto [end, ec] = std::from_chars(first, last, d.real);
    if (ec != std::errc() || end != last) return std::nullopt;
    d.kind = Kind::real;
    return d;
  }
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    const std::string_view body = text.substr(1, text.size() - 2);
    // Refusing an inner quote or any backslash keeps the body exactly as the text shows it: 'a'
    // gives a, and '' gives an empty str.
    if (body.find(text.front()) != std::string_view::npos) return std::nullopt;
    if (body.find('\\') != std::string_view::npos) return std::nullopt;
    d.kind = Kind::text;
    d.text = std::string(body);
    return d;
  }
  return std::nullopt;
}

std::string default_mismatch(Conv conv, const DefaultValue& d) {
  using Kind = DefaultValue::Kind;
  constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
  constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
  bool ok = false;
  bool reads_integers = true;
  const char* reader = "";
  switch (conv) {
    case Conv::unspecified:
      return "a defaulted parameter must name its converter";
    case Conv::object:
      ok = d.kind == Kind::none;
      reads_integers = false;
      reader = "an object converter";
      break;
    case Conv::f64:
      ok = d.kind == Kind::real || d.kind == Kind::integer;
      reader = "a float converter";
      break;
    case Conv::i32:
      ok = integer_in(d, kI32Min, kI32Max);
      reader = "a 32-bit integer converter";
      break;
    case Conv::u32:
      ok = integer_in(d, 0, kU32Max);
      reader = "an unsigned 32-bit integer converter";
      break;
    case Conv::u64:
      // The upper bound is the int64 maximum because the parsed integer is an int64; negative
      // defaults are refused.
      ok = integer_in(d, 0, kI64Max);
      reader = "an unsigned integer converter";
      break;
    case Conv::boolean:
      ok = d.kind == Kind::boolean;
      reads_integers = false;
      reader = "a bool converter";
      break;
    case Conv::str:
      ok = d.kind == Kind::text;
      reads_integers = false;
      reader = "a str converter";
      break;
    case Conv::mantissa:
      // Both mantissa forms pass here. Which form a converter needs is checked by mantissa_default
      // only when the argument is omitted.
      ok = d.kind == Kind::none || d.kind == Kind::ellipsis || integer_in(d, 0, kU32Max);
      reader = "a mantissa converter";
      break;
  }
  if (ok) return {};
  std::string why = std::string(reader) + " cannot read " + kind_name(d.kind);
  // Example: an i32 converter with "3000000000" gives "a 32-bit integer converter cannot read an
  // integer 3000000000 (out of range)". A bool converter with "1" gives no number, because it
  // reads no integers.
  if (d.kind == Kind::integer && reads_integers)
    why += " " + std::to_string(d.integer) + " (out of range)";
  return why;
}

std::string check_param(const char* default_text, Conv conv, bool after_default,
                        std::optional<DefaultValue>* parsed) {
  // Clearing first means a parameter without a default leaves *parsed empty, never holding a value
  // from an earlier call.
  parsed->reset();
  if (default_text == nullptr) {
    return after_default ? "a required parameter follows a defaulted one" : std::string();
  }
  *parsed = parse_default(default_text);
  if (!*parsed) return std::string("cannot parse the default text '") + default_text + "'";
  return default_mismatch(conv, **parsed);
}

}  // namespace quorvelid::py
