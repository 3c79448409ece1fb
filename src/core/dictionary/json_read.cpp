// JSON reader: a single-pass state machine with an explicit stack of open
// arrays and objects; elements are collected on two shared stacks (values,
// keys) and moved into their List or Map when the container closes, so each
// container is built with exactly reserved room. The order of the checks and
// the position of every error are fixed texts that users match.
#include "dictionary/json_read.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/errors.h"
#include "base/number_text.h"
#include "dictionary/json_scan.h"

namespace quorvelid {

namespace {

constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kExpectedColon = "expected `:`";
constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr const char* kExpectedIdent = "expected ident";
constexpr const char* kExpectedValue = "expected value";
constexpr const char* kInvalidEscape = "invalid escape";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kNumberOutOfRange = "number out of range";
constexpr const char* kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr const char* kKeyMustBeString = "key must be a string";
constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr const char* kUnexpectedEndOfHex = "unexpected end of hex escape";
constexpr const char* kTrailingComma = "trailing comma";
constexpr const char* kTrailingCharacters = "trailing characters";
constexpr const char* kRecursionLimit = "recursion limit exceeded";

// Internal unwinding of a reader error: the message and the byte offset at
// which the position is reported (the column is the count of bytes of the
// line before that offset).
struct ReadFailure {
  std::string message;
  std::size_t offset;
};

// A number as the reader classifies it.
struct Number {
  enum Type { U64, I64, F64 } type;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
};

// The parts of a number as the reader scans it: enough to make the value
// without a second pass over the digits, except on the slow float path.
struct NumberParts {
  const char* start = nullptr;  // the minus sign of a negative number, else the first digit
  bool negative = false;
  char first = '0';               // the first integer digit
  std::uint64_t significand = 0;  // the integer digits while they fit
  bool long_integer = false;      // more integer digits than a u64 holds
  std::size_t int_digits = 1;
  // Significant digits for the exact fast path (all digits, at most 19).
  std::uint64_t mantissa = 0;
  bool mantissa_exact = true;
  std::int64_t frac_digits = 0;         // fraction digits taken into the mantissa
  std::int64_t frac_leading_zeros = 0;  // zeros before the first non-zero fraction digit
  bool frac_nonzero_seen = false;
  bool is_float = false;  // a fraction, an exponent or a long integer
  std::int64_t exponent = 0;
};

// A value that is neither a container nor a string: a literal or a number.
struct Scalar {
  enum Kind { Null, True, False, Num } kind;
  Number number{};
};

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

inline int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& s, std::uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    const char b[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    s.append(b, 2);
  } else if (cp < 0x10000) {
    const char b[3] = {static_cast<char>(0xE0 | (cp >> 12)),
                       static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (cp & 0x3F))};
    s.append(b, 3);
  } else {
    const char b[4] = {
        static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
        static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    s.append(b, 4);
  }
}

// Code points that the top-level string description escapes as
// non-printable: C0/C1 controls, DEL and a set of invisible format,
// separator, private-use and non-character code points.
bool is_unprintable(std::uint32_t cp) noexcept {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
         (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xFFF0 && cp <= 0xFFFB) ||
         (cp & 0xFFFE) == 0xFFFE || cp >= 0xF0000;
}

// The text in double quotes with backslash escapes, as the reader
// describes an unexpected string: \" \\ \n \r \t \0, and \u{hex} for the
// code points above; everything else unchanged. `s` is valid UTF-8.
std::string debug_quoted(std::string_view s) {
  std::string r = "\"";
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 1;
    std::uint32_t cp = c;
    if (c >= 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else if (c >= 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xC0) {
      len = 2;
      cp = c & 0x1F;
    }
    if (i + len > s.size()) len = s.size() - i;
    for (std::size_t k = 1; k < len; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    switch (cp) {
      case '"':
        r += "\\\"";
        break;
      case '\\':
        r += "\\\\";
        break;
      case '\n':
        r += "\\n";
        break;
      case '\r':
        r += "\\r";
        break;
      case '\t':
        r += "\\t";
        break;
      case 0:
        r += "\\0";
        break;
      default:
        if (is_unprintable(cp)) {
          char buf[8];
          const auto res = std::to_chars(buf, buf + sizeof buf, cp, 16);
          r += "\\u{";
          r.append(buf, res.ptr);
          r += '}';
        } else {
          r.append(s.data() + i, len);
        }
        break;
    }
    i += len;
  }
  r += '"';
  return r;
}

struct ReadFrame {
  std::size_t values_base;
  std::size_t keys_base;
  bool is_object;
  bool first;
};

// The reader's stacks, kept by each thread between documents: a large
// document's stacks then reuse memory already mapped instead of faulting in
// fresh pages and growing again. A thread keeps at most one (a document read
// while another is open on the same thread, from a signal handler run by the
// cancellation hook, gets stacks of its own), and none past kKeepValues.
// A member's key: its bytes in the text when it has no escape, else in the
// document's buffer of decoded keys. Keys are copied once, into the map.
struct KeyText {
  std::size_t offset;
  std::size_t size;
  bool decoded;
};

struct ReadStacks {
  std::vector<ReadFrame> frames;
  std::vector<DictionaryValue> values;
  std::vector<KeyText> keys;
  std::string decoded_keys;
  // The keys of the object being closed, as views (filled at its close).
  std::vector<std::string_view> key_views;
};

constexpr std::size_t kKeepValues = std::size_t{1} << 18;

thread_local std::unique_ptr<ReadStacks> t_spare_stacks;

std::unique_ptr<ReadStacks> take_stacks() {
  if (t_spare_stacks) return std::move(t_spare_stacks);
  auto stacks = std::make_unique<ReadStacks>();
  stacks->frames.reserve(16);
  stacks->values.reserve(64);
  stacks->keys.reserve(32);
  return stacks;
}

// Empties the stacks (values of a failed read included) and keeps them for the
// thread's next document unless they grew past kKeepValues.
void return_stacks(std::unique_ptr<ReadStacks> stacks) noexcept {
  stacks->frames.clear();
  stacks->values.clear();
  stacks->keys.clear();
  stacks->decoded_keys.clear();
  stacks->key_views.clear();
  if (stacks->values.capacity() > kKeepValues || stacks->keys.capacity() > kKeepValues ||
      stacks->key_views.capacity() > kKeepValues || stacks->decoded_keys.capacity() > kKeepValues) {
    return;
  }
  if (!t_spare_stacks) t_spare_stacks = std::move(stacks);
}

class Reader {
 public:
  explicit Reader(std::string_view text)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        stacks_(take_stacks()),
        frames_(stacks_->frames),
        values_(stacks_->values),
        keys_(stacks_->keys),
        decoded_keys_(stacks_->decoded_keys),
        key_views_(stacks_->key_views) {}
  ~Reader() { return_stacks(std::move(stacks_)); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  Dictionary read();

 private:
  // Position reported at the current offset (after the consumed bytes).
  [[noreturn]] void fail(const char* message) const { throw ReadFailure{message, offset()}; }
  // Position reported one byte further (the byte peeked at), at most the end.
  [[noreturn]] void fail_peek(const char* message) const {
    throw ReadFailure{message, std::min(offset() + 1, size())};
  }
  [[noreturn]] void fail_at_end(const char* message) {
    p_ = end_;
    fail(message);
  }
  std::size_t offset() const noexcept { return static_cast<std::size_t>(p_ - begin_); }
  std::size_t size() const noexcept { return static_cast<std::size_t>(end_ - begin_); }

  // Skips whitespace; the next byte, or -1 at the end.
  int peek_after_whitespace() noexcept {
    while (p_ < end_) {
      const char c = *p_;
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++p_;
        continue;
      }
      return static_cast<unsigned char>(c);
    }
    return -1;
  }

  void parse_ident(const char* rest);
  Number parse_number(bool negative);
  // The common case read in place: an integer of 1 to 18 digits without a
  // leading zero, not followed by a digit, a fraction or an exponent (so no
  // overflow, no error and the value parse_number gives). Otherwise false,
  // reading nothing: parse_number then reads the number from the same byte.
  bool parse_short_integer(bool negative, Number& out) noexcept;
  // The steps of parse_number, in their order in the text.
  void scan_integer_part(NumberParts& n);
  void scan_fraction(NumberParts& n);
  // False when a negative exponent beyond 32 bits makes the value a zero.
  bool scan_exponent(NumberParts& n);
  static Number signed_zero(bool negative) noexcept;
  static Number integer_value(const NumberParts& parts) noexcept;
  Number float_value(const NumberParts& parts) const;
  // Reads the literal or number that starts with c; false, reading nothing,
  // when c starts neither.
  bool parse_scalar(int c, Scalar& out);
  std::string parse_string();
  // The string's bytes as a view of the text when it ends before any escape or
  // control byte (p_ then after the closing quote); false otherwise, p_ unmoved.
  bool scan_plain_string(std::string_view& out);
  // The rest of a string from p_ (after the opening quote), escapes decoded.
  std::string parse_escaped_string();
  // A member's key, p_ after its opening quote.
  void parse_key();
  void parse_escape(std::string& s);
  std::uint32_t decode_hex4();
  [[noreturn]] void fail_invalid_type(int c);
  // The steps of read(). At a member of the open object / an element of the
  // open list: reads the separator (and, in an object, the key and the colon)
  // and returns true, or reads the closing bracket, closes the container and
  // returns false.
  bool start_member(ReadFrame& f);
  bool start_element(ReadFrame& f);
  // Reads one value: a scalar or string lands on the value stack, an opening
  // bracket pushes a frame.
  void read_value();
  void push_scalar(const Scalar& scalar);
  void close_container();

  const char* begin_;
  const char* p_;
  const char* end_;
  std::unique_ptr<ReadStacks> stacks_;
  std::vector<ReadFrame>& frames_;
  std::vector<DictionaryValue>& values_;
  std::vector<KeyText>& keys_;
  std::string& decoded_keys_;
  std::vector<std::string_view>& key_views_;
  Dictionary result_;
};

void Reader::parse_ident(const char* rest) {
  for (; *rest != '\0'; ++rest) {
    if (p_ == end_) fail(kEofValue);
    if (*p_++ != *rest) fail(kExpectedIdent);
  }
}

// p_ is after the minus sign of a negative number, at the first digit of a
// positive one. The grammar is checked while scanning; the value is made
// last, from the scanned parts.
Number Reader::parse_number(bool negative) {
  NumberParts n;
  n.start = negative ? p_ - 1 : p_;
  n.negative = negative;
  scan_integer_part(n);
  scan_fraction(n);
  if (!scan_exponent(n)) return signed_zero(negative);
  return n.is_float ? float_value(n) : integer_value(n);
}

bool Reader::parse_short_integer(bool negative, Number& out) noexcept {
  constexpr std::ptrdiff_t kMaxDigits = 18;  // below 10^18: fits a u64 and, negated, an i64
  const char* q = p_;
  if (q == end_ || *q < '1' || *q > '9') return false;
  const char* const digits_end = end_ - q > kMaxDigits ? q + kMaxDigits : end_;
  std::uint64_t v = 0;
  for (; q < digits_end && is_digit(*q); ++q) v = v * 10 + static_cast<std::uint64_t>(*q - '0');
  if (q < end_ && (is_digit(*q) || *q == '.' || *q == 'e' || *q == 'E')) return false;
  p_ = q;
  if (negative) {
    out.type = Number::I64;
    out.i = -static_cast<std::int64_t>(v);
  } else {
    out.type = Number::U64;
    out.u = v;
  }
  return true;
}

void Reader::scan_integer_part(NumberParts& n) {
  if (p_ == end_) fail(kEofValue);
  n.first = *p_++;
  if (n.first == '0') {
    if (p_ < end_ && is_digit(*p_)) fail_peek(kInvalidNumber);
  } else if (n.first >= '1' && n.first <= '9') {
    n.significand = static_cast<std::uint64_t>(n.first - '0');
    while (p_ < end_ && is_digit(*p_)) {
      const auto digit = static_cast<std::uint64_t>(*p_ - '0');
      if (!n.long_integer) {
        if (n.significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          n.long_integer = true;
        } else {
          n.significand = n.significand * 10 + digit;
        }
      }
      ++n.int_digits;
      ++p_;
    }
  } else {
    fail(kInvalidNumber);
  }
  n.mantissa = n.significand;
  n.mantissa_exact = !n.long_integer;
  n.is_float = n.long_integer;
}

void Reader::scan_fraction(NumberParts& n) {
  if (p_ == end_ || *p_ != '.') return;
  ++p_;
  const char* digits = p_;
  while (p_ < end_ && is_digit(*p_)) {
    const auto digit = static_cast<std::uint64_t>(*p_ - '0');
    if (n.mantissa_exact) {
      if (n.mantissa > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        n.mantissa_exact = false;
      } else {
        n.mantissa = n.mantissa * 10 + digit;
        ++n.frac_digits;
      }
    }
    if (!n.frac_nonzero_seen) {
      if (digit == 0) {
        ++n.frac_leading_zeros;
      } else {
        n.frac_nonzero_seen = true;
      }
    }
    ++p_;
  }
  if (p_ == digits) {
    if (p_ < end_) fail_peek(kInvalidNumber);
    fail_peek(kEofValue);
  }
  n.is_float = true;
}

bool Reader::scan_exponent(NumberParts& n) {
  if (p_ == end_ || (*p_ != 'e' && *p_ != 'E')) return true;
  ++p_;
  bool exp_negative = false;
  if (p_ < end_ && (*p_ == '+' || *p_ == '-')) exp_negative = *p_++ == '-';
  if (p_ == end_) fail(kEofValue);
  if (!is_digit(*p_)) {
    ++p_;
    fail(kInvalidNumber);
  }
  const bool nonzero = n.first != '0' || n.frac_nonzero_seen;
  while (p_ < end_ && is_digit(*p_)) {
    const int digit = *p_++ - '0';
    if (n.exponent > (std::numeric_limits<std::int32_t>::max() - digit) / 10) {
      // An exponent beyond 32 bits: a positive one overflows at once (reading
      // stops at this digit), a negative one gives zero.
      if (nonzero && !exp_negative) fail(kNumberOutOfRange);
      while (p_ < end_ && is_digit(*p_)) ++p_;
      return false;
    }
    n.exponent = n.exponent * 10 + digit;
  }
  if (exp_negative) n.exponent = -n.exponent;
  n.is_float = true;
  return true;
}

Number Reader::signed_zero(bool negative) noexcept {
  Number zero{};
  zero.type = Number::F64;
  zero.f = negative ? -0.0 : 0.0;
  return zero;
}

Number Reader::integer_value(const NumberParts& parts) noexcept {
  Number n{};
  if (!parts.negative) {
    n.type = Number::U64;
    n.u = parts.significand;
  } else if (parts.significand == 0 || parts.significand > (std::uint64_t{1} << 63)) {
    // "-0", and negative integers below the signed 64-bit range
    n.type = Number::F64;
    n.f = -static_cast<double>(parts.significand);
  } else {
    n.type = Number::I64;
    n.i = static_cast<std::int64_t>(~parts.significand + 1);
  }
  return n;
}

// p_ is after the last byte of the number.
Number Reader::float_value(const NumberParts& parts) const {
  Number n{};
  n.type = Number::F64;
  const std::int64_t exp10 = parts.exponent - parts.frac_digits;
  if (parts.mantissa_exact && parts.mantissa <= (std::uint64_t{1} << 53) && exp10 >= -22 &&
      exp10 <= 22) {
    // Both operands exact: one correctly rounded operation.
    double f = static_cast<double>(parts.mantissa);
    f = exp10 >= 0 ? f * kPow10[exp10] : f / kPow10[-exp10];
    n.f = parts.negative ? -f : f;
    return n;
  }
  double f = 0.0;
  const auto res = std::from_chars(parts.start, p_, f, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Decimal exponent of the first significant digit decides between an
    // overflow and an underflow to zero.
    std::int64_t scientific = 0;
    if (parts.first != '0') {
      scientific = static_cast<std::int64_t>(parts.int_digits) - 1 + parts.exponent;
    } else {
      scientific = -(parts.frac_leading_zeros + 1) + parts.exponent;
    }
    if (scientific >= 0) fail(kNumberOutOfRange);
    f = parts.negative ? -0.0 : 0.0;
  } else if (res.ec != std::errc() || res.ptr != p_) {
    fail(kInvalidNumber);  // cannot happen: the grammar was checked above
  }
  n.f = f;
  return n;
}

std::uint32_t Reader::decode_hex4() {
  if (end_ - p_ < 4) fail_at_end(kEofString);
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) {
    const int v = hex_value(*p_++);
    if (v < 0) fail(kInvalidEscape);
    n = (n << 4) | static_cast<std::uint32_t>(v);
  }
  return n;
}

// p_ is after the backslash.
void Reader::parse_escape(std::string& s) {
  if (p_ == end_) fail(kEofString);
  const char c = *p_++;
  switch (c) {
    case '"':
      s.push_back('"');
      return;
    case '\\':
      s.push_back('\\');
      return;
    case '/':
      s.push_back('/');
      return;
    case 'b':
      s.push_back('\b');
      return;
    case 'f':
      s.push_back('\f');
      return;
    case 'n':
      s.push_back('\n');
      return;
    case 'r':
      s.push_back('\r');
      return;
    case 't':
      s.push_back('\t');
      return;
    case 'u':
      break;
    default:
      fail(kInvalidEscape);
  }
  const std::uint32_t n = decode_hex4();
  if (n >= 0xDC00 && n <= 0xDFFF) fail(kLoneSurrogate);
  if (n < 0xD800 || n > 0xDBFF) {
    append_utf8(s, n);
    return;
  }
  // A leading surrogate: "\u" and a trailing surrogate must follow.
  if (p_ == end_) fail(kEofString);
  if (*p_++ != '\\') fail(kUnexpectedEndOfHex);
  if (p_ == end_) fail(kEofString);
  if (*p_++ != 'u') fail(kUnexpectedEndOfHex);
  const std::uint32_t n2 = decode_hex4();
  if (n2 < 0xDC00 || n2 > 0xDFFF) fail(kLoneSurrogate);
  append_utf8(s, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
}

bool Reader::scan_plain_string(std::string_view& out) {
  const char* q = find_string_special(p_, end_);
  if (q == end_) fail_at_end(kEofString);
  if (*q != '"') return false;
  out = std::string_view(p_, static_cast<std::size_t>(q - p_));
  p_ = q + 1;
  return true;
}

// p_ is after the opening quote.
std::string Reader::parse_string() {
  std::string_view plain;
  if (scan_plain_string(plain)) return std::string(plain);
  return parse_escaped_string();
}

void Reader::parse_key() {
  std::string_view plain;
  if (scan_plain_string(plain)) {
    keys_.push_back(KeyText{static_cast<std::size_t>(plain.data() - begin_), plain.size(), false});
    return;
  }
  const std::string key = parse_escaped_string();
  keys_.push_back(KeyText{decoded_keys_.size(), key.size(), true});
  decoded_keys_ += key;
}

std::string Reader::parse_escaped_string() {
  const char* q = find_string_special(p_, end_);
  if (q == end_) fail_at_end(kEofString);
  std::string s(p_, q);
  p_ = q;
  for (;;) {
    const char c = *p_++;
    if (c == '"') return s;
    if (c == '\\') {
      parse_escape(s);
    } else {
      fail(kControlCharacter);  // position after the control byte
    }
    q = find_string_special(p_, end_);
    if (q == end_) fail_at_end(kEofString);
    s.append(p_, q);
    p_ = q;
  }
}

bool Reader::parse_scalar(int c, Scalar& out) {
  switch (c) {
    case 'n':
      ++p_;
      parse_ident("ull");
      out.kind = Scalar::Null;
      return true;
    case 't':
      ++p_;
      parse_ident("rue");
      out.kind = Scalar::True;
      return true;
    case 'f':
      ++p_;
      parse_ident("alse");
      out.kind = Scalar::False;
      return true;
    default:
      if (c != '-' && !(c >= '0' && c <= '9')) return false;
      if (c == '-') ++p_;
      out.kind = Scalar::Num;
      if (!parse_short_integer(c == '-', out.number)) out.number = parse_number(c == '-');
      return true;
  }
}

// The top-level value is not an object: read it as far as the reader
// does and report what it is.
void Reader::fail_invalid_type(int c) {
  std::string what;
  Scalar scalar;
  if (parse_scalar(c, scalar)) {
    const Number& n = scalar.number;
    switch (scalar.kind) {
      case Scalar::Null:
        what = "null";
        break;
      case Scalar::True:
        what = "boolean `true`";
        break;
      case Scalar::False:
        what = "boolean `false`";
        break;
      case Scalar::Num:
        if (n.type == Number::U64) {
          what = "integer `" + std::to_string(n.u) + "`";
        } else if (n.type == Number::I64) {
          what = "integer `" + std::to_string(n.i) + "`";
        } else {
          what = "floating point `" + float_text(n.f) + "`";
        }
        break;
    }
  } else if (c == '"') {
    ++p_;
    what = "string " + debug_quoted(parse_string());
  } else if (c == '[') {
    what = "sequence";
  } else {
    fail_peek(kExpectedValue);
  }
  throw ReadFailure{"invalid type: " + what + ", expected a map", offset()};
}

void Reader::close_container() {
  const ReadFrame f = frames_.back();
  frames_.pop_back();
  const std::size_t count = values_.size() - f.values_base;
  if (f.is_object) {
    key_views_.clear();
    for (std::size_t i = f.keys_base; i < keys_.size(); ++i) {
      const KeyText& k = keys_[i];
      key_views_.emplace_back((k.decoded ? decoded_keys_.data() : begin_) + k.offset, k.size);
    }
    Dictionary map =
        Dictionary::from_pairs(key_views_.data(), values_.data() + f.values_base, count);
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(f.keys_base), keys_.end());
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(f.values_base), values_.end());
    if (frames_.empty()) {
      result_ = std::move(map);
    } else {
      values_.push_back(DictionaryValue::from_map(std::move(map)));
    }
  } else {
    const auto first = values_.begin() + static_cast<std::ptrdiff_t>(f.values_base);
    DictionaryValue::List list(std::make_move_iterator(first),
                               std::make_move_iterator(values_.end()));
    values_.erase(first, values_.end());
    values_.push_back(DictionaryValue::from_list(std::move(list)));
  }
}

Dictionary Reader::read() {
  const int c = peek_after_whitespace();
  if (c < 0) fail_peek(kEofValue);
  if (c != '{') fail_invalid_type(c);
  ++p_;
  frames_.push_back(ReadFrame{0, 0, true, true});

  // One tick per member or element: a large document polls the cancellation
  // hook every few thousand values.
  CancelPoll poll;
  while (!frames_.empty()) {
    poll.tick();
    ReadFrame& f = frames_.back();
    const bool value_follows = f.is_object ? start_member(f) : start_element(f);
    if (value_follows) read_value();
  }

  if (peek_after_whitespace() >= 0) fail_peek(kTrailingCharacters);
  return std::move(result_);
}

bool Reader::start_member(ReadFrame& f) {
  int c = peek_after_whitespace();
  if (c < 0) fail_peek(kEofObject);
  if (c == '}') {
    ++p_;
    close_container();
    return false;
  }
  if (c == ',' && !f.first) {
    ++p_;
    c = peek_after_whitespace();
  } else if (f.first) {
    f.first = false;
  } else {
    fail_peek(kExpectedObjectCommaOrEnd);
  }
  if (c == '"') {
    ++p_;
    parse_key();
  } else if (c == '}') {
    fail_peek(kTrailingComma);
  } else if (c < 0) {
    fail_peek(kEofValue);
  } else {
    fail_peek(kKeyMustBeString);
  }
  c = peek_after_whitespace();
  if (c < 0) fail_peek(kEofObject);
  if (c != ':') fail_peek(kExpectedColon);
  ++p_;
  return true;
}

bool Reader::start_element(ReadFrame& f) {
  int c = peek_after_whitespace();
  if (c < 0) fail_peek(kEofList);
  if (c == ']') {
    ++p_;
    close_container();
    return false;
  }
  if (f.first) {
    f.first = false;
  } else if (c == ',') {
    ++p_;
    c = peek_after_whitespace();
    if (c == ']') fail_peek(kTrailingComma);
    if (c < 0) fail_peek(kEofValue);
  } else {
    fail_peek(kExpectedListCommaOrEnd);
  }
  return true;
}

void Reader::read_value() {
  const int c = peek_after_whitespace();
  switch (c) {
    case -1:
      fail_peek(kEofValue);
    case '{':
    case '[':
      if (frames_.size() >= kJsonMaxDepth) fail_peek(kRecursionLimit);
      ++p_;
      frames_.push_back(ReadFrame{values_.size(), keys_.size(), c == '{', true});
      return;
    case '"':
      ++p_;
      values_.push_back(DictionaryValue::from_string(parse_string()));
      return;
    default: {
      Scalar scalar;
      if (!parse_scalar(c, scalar)) fail_peek(kExpectedValue);
      push_scalar(scalar);
    }
  }
}

void Reader::push_scalar(const Scalar& scalar) {
  const Number& n = scalar.number;
  switch (scalar.kind) {
    case Scalar::Null:
      values_.emplace_back();
      return;
    case Scalar::True:
      values_.push_back(DictionaryValue::from_bool(true));
      return;
    case Scalar::False:
      values_.push_back(DictionaryValue::from_bool(false));
      return;
    case Scalar::Num:
      if (n.type == Number::I64) {
        values_.push_back(DictionaryValue::from_int(n.i));
      } else if (n.type == Number::F64) {
        values_.push_back(DictionaryValue::from_float(n.f));
      } else if (n.u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        values_.push_back(DictionaryValue::from_int(static_cast<std::int64_t>(n.u)));
      } else {
        values_.push_back(DictionaryValue::from_float(static_cast<double>(n.u)));
      }
      return;
  }
}

}  // namespace

std::string JsonError::text() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

bool read_json(std::string_view text, Dictionary& out, JsonError& error) {
  try {
    Reader reader(text);
    out = reader.read();
    return true;
  } catch (const ReadFailure& failure) {
    const std::string_view before = text.substr(0, failure.offset);
    const std::size_t last_newline = before.rfind('\n');
    const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    std::size_t line = 1;
    for (std::size_t i = 0; i < line_start; ++i) line += text[i] == '\n' ? 1 : 0;
    error.message = failure.message;
    error.line = line;
    error.column = failure.offset - line_start;
    return false;
  }
}

Dictionary from_json(std::string_view text) {
  Dictionary out;
  JsonError error;
  if (!read_json(text, out, error)) throw DomainError(error.text());
  return out;
}

}  // namespace quorvelid
