// The bytes a JSON string cannot hold as they are (double quote, backslash,
// controls below 0x20), found 16 at a time: the writer escapes them, the
// reader stops at them.
#pragma once

#include <emmintrin.h>

#include <bit>

namespace quorvelid {

inline bool is_string_special(unsigned char c) noexcept {
  return c == '"' || c == '\\' || c < 0x20;
}

// Bit i is set when byte i of v is special.
inline unsigned string_special_mask(__m128i v) noexcept {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_max = _mm_set1_epi8(0x1F);
  const __m128i hits =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                   _mm_cmpeq_epi8(_mm_min_epu8(v, control_max), v));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// First byte in [p, end) that is special; `end` when there is none.
inline const char* find_string_special(const char* p, const char* end) noexcept {
  while (end - p >= 16) {
    const unsigned mask = string_special_mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
  while (p < end && !is_string_special(static_cast<unsigned char>(*p))) ++p;
  return p;
}

}  // namespace quorvelid
