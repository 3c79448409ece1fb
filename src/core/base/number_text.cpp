/*
 * Turns doubles into text in three styles: plain positional, JSON float text and fixed four
 * decimals. The first two start from shortest_digits, which parses std::to_chars scientific output
 * into a digit string and a decimal exponent, then lay those digits out according to the exponent.
 * Each write_ function fills a caller's buffer and returns its end; the append_ and string forms
 * run it on a stack buffer sized by kPlainNumberMax or kFloatTextMax.
 */
#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quorvelid {

namespace {

// Appends what a raw writer puts in a stack buffer of its documented room.
template <std::size_t Room>
void append_text(std::string& out, char* (*write)(char*, double) noexcept, double v) {
  char buf[Room];
  out.append(buf, write(buf, v));
}

}  // namespace

ShortestDigits shortest_digits(double x) noexcept {
  // std::to_chars in scientific form gives the shortest round-trip digits,
  // nearest among the shortest, as "d[.ddd]e(+|-)XX".
  char sci[40];
  const auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific);
  const char* s = sci;
  ShortestDigits d;
  d.count = 0;
  // The first digit always stands before the point. For example, 1234.5 prints as "1.2345e+03",
  // giving digits "12345" and exponent 3.
  d.digits[d.count++] = *s++;
  if (*s == '.') {
    ++s;
    while (*s != 'e') d.digits[d.count++] = *s++;
  }
  ++s;  // 'e'
  const bool exp_negative = *s == '-';
  ++s;  // sign
  int e = 0;
  while (s < r.ptr) e = e * 10 + (*s++ - '0');
  d.exponent = exp_negative ? -e : e;
  return d;
}

// ---- positional notation ----

char* write_plain_number(char* o, double v) noexcept {
  if (std::isnan(v)) {
    std::memcpy(o, "NaN", 3);
    return o + 3;
  }
  if (std::isinf(v)) {
    if (v > 0) {
      std::memcpy(o, "inf", 3);
      return o + 3;
    }
    std::memcpy(o, "-inf", 4);
    return o + 4;
  }
  // signbit also catches -0.0, which prints as "-0".
  if (std::signbit(v)) *o++ = '-';
  if (v == 0.0) {
    *o++ = '0';
    return o;
  }
  const ShortestDigits d = shortest_digits(v);
  const auto n = static_cast<std::size_t>(d.count);
  // Value = 0.d1d2...dn * 10^(exponent + 1): `point` digits stand before the point.
  const int point = d.exponent + 1;
  // For example, 0.00123 gives digits "123", exponent -3 and point -2, so the output is "0."
  // followed by two zeros and then "123".
  if (point <= 0) {
    *o++ = '0';
    *o++ = '.';
    std::memset(o, '0', static_cast<std::size_t>(-point));
    o += -point;
    std::memcpy(o, d.digits, n);
    o += n;
  } else if (point >= d.count) {
    std::memcpy(o, d.digits, n);
    o += n;
    std::memset(o, '0', static_cast<std::size_t>(point - d.count));
    o += point - d.count;
  } else {
    const auto whole = static_cast<std::size_t>(point);
    std::memcpy(o, d.digits, whole);
    o += whole;
    *o++ = '.';
    std::memcpy(o, d.digits + whole, n - whole);
    o += n - whole;
  }
  return o;
}

void append_plain_number(std::string& out, double v) {
  append_text<kPlainNumberMax>(out, write_plain_number, v);
}

std::string plain_number(double v) {
  std::string s;
  append_plain_number(s, v);
  return s;
}

// ---- the float text of JSON ----

char* write_float_text(char* o, double x) noexcept {
  // NaN and the infinities become null, since JSON has no literal for them.
  if (!std::isfinite(x)) {
    std::memcpy(o, "null", 4);
    return o + 4;
  }
  const bool negative = std::signbit(x);
  if (x == 0.0) {
    if (negative) {
      std::memcpy(o, "-0.0", 4);
      return o + 4;
    }
    std::memcpy(o, "0.0", 3);
    return o + 3;
  }
  const ShortestDigits d = shortest_digits(x);
  const char* const digits = d.digits;
  const int n = d.count;
  const int e = d.exponent;
  if (negative) *o++ = '-';
  // Exponents from -5 to 15 print positionally and always show a point, so 100 (digits "1", e 2)
  // prints as "100.0". Outside that range the text is mantissa plus exponent, for example 1.5e20
  // as "1.5e+20".
  if (e >= -5 && e <= 15) {
    if (e < 0) {
      *o++ = '0';
      *o++ = '.';
      for (int i = 0; i < -e - 1; ++i) *o++ = '0';
      std::memcpy(o, digits, static_cast<std::size_t>(n));
      o += n;
    } else if (n > e + 1) {
      std::memcpy(o, digits, static_cast<std::size_t>(e + 1));
      o += e + 1;
      *o++ = '.';
      std::memcpy(o, digits + e + 1, static_cast<std::size_t>(n - e - 1));
      o += n - e - 1;
    } else {
      std::memcpy(o, digits, static_cast<std::size_t>(n));
      o += n;
      for (int i = 0; i < e + 1 - n; ++i) *o++ = '0';
      *o++ = '.';
      *o++ = '0';
    }
  } else {
    *o++ = digits[0];
    if (n > 1) {
      *o++ = '.';
      std::memcpy(o, digits + 1, static_cast<std::size_t>(n - 1));
      o += n - 1;
    }
    *o++ = 'e';
    *o++ = e > 0 ? '+' : '-';
    // The exponent's magnitude is at most 324, three digits, which fits the 8 characters allowed
    // here.
    o = std::to_chars(o, o + 8, e > 0 ? e : -e).ptr;
  }
  return o;
}

void append_float_text(std::string& out, double x) {
  append_text<kFloatTextMax>(out, write_float_text, x);
}

std::string float_text(double x) {
  std::string s;
  append_float_text(s, x);
  return s;
}

// ---- fixed notation ----

std::string fixed4_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // DBL_MAX has 309 integral digits; with the sign, the point and 4 decimals
  // it stays well inside the buffer.
  char buf[400];
  // A negative return from snprintf (an encoding error) yields an empty string.
  const int n = std::snprintf(buf, sizeof buf, "%.4f", v);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace quorvelid
