// JSON writer: one growing buffer, numbers formatted in place, a 16-byte scan
// for the bytes a string must escape, an explicit stack instead of recursion.
#include "dictionary/json_write.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "base/cancel.h"
#include "base/number_text.h"
#include "dictionary/json_scan.h"

namespace quorvelid {

namespace {

using Kind = DictionaryValue::Kind;

constexpr char kHexDigits[] = "0123456789abcdef";

// The output buffer: a small inline area first, then one heap block grown
// with realloc (which can move large blocks without copying them); the
// result is appended to the caller's std::string once, at the end.
class Out {
 public:
  Out() noexcept = default;
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  ~Out() {
    if (buf_ != inline_) std::free(buf_);
  }

  // Makes room for n more bytes.
  void need(std::size_t n) {
    if (cap_ - len_ < n) grow(n);
  }
  char* cursor() noexcept { return buf_ + len_; }
  void advance(std::size_t n) noexcept { len_ += n; }
  void put(char c) {
    need(1);
    buf_[len_++] = c;
  }
  void put(const char* p, std::size_t n) {
    need(n);
    std::memcpy(buf_ + len_, p, n);
    len_ += n;
  }
  void put(std::string_view v) { put(v.data(), v.size()); }
  void finish(std::string& s) const { s.append(buf_, len_); }
  [[nodiscard]] std::string take() const { return std::string(buf_, len_); }

 private:
  void grow(std::size_t n) {
    const std::size_t cap = std::max(cap_ * 2, len_ + n + 64);
    char* block = nullptr;
    if (buf_ == inline_) {
      block = static_cast<char*>(std::malloc(cap));
      if (block != nullptr) std::memcpy(block, buf_, len_);
    } else {
      block = static_cast<char*>(std::realloc(buf_, cap));
    }
    if (block == nullptr) throw std::bad_alloc();
    buf_ = block;
    cap_ = cap;
  }

  char inline_[1024];
  char* buf_ = inline_;
  std::size_t cap_ = sizeof inline_;
  std::size_t len_ = 0;
};

// Writes the escape sequence of a byte that a string must escape; returns
// the number of bytes written (2 or 6) at `o`.
inline std::size_t write_escape(char* o, unsigned char c) noexcept {
  o[0] = '\\';
  switch (c) {
    case '"':
      o[1] = '"';
      return 2;
    case '\\':
      o[1] = '\\';
      return 2;
    case 0x08:
      o[1] = 'b';
      return 2;
    case 0x0C:
      o[1] = 'f';
      return 2;
    case 0x0A:
      o[1] = 'n';
      return 2;
    case 0x0D:
      o[1] = 'r';
      return 2;
    case 0x09:
      o[1] = 't';
      return 2;
    default:
      o[1] = 'u';
      o[2] = '0';
      o[3] = '0';
      o[4] = kHexDigits[c >> 4];
      o[5] = kHexDigits[c & 0xF];
      return 6;
  }
}

void write_string(Out& out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // Room for the plain bytes, both quotes and one 16-byte store of slack;
  // every escape re-checks the room for its extra bytes.
  out.need(text.size() + 2 + 16);
  char* o = out.cursor();
  *o++ = '"';
  for (;;) {
    // Copy 16 bytes at a time up to the next byte to escape.
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      const unsigned mask = string_special_mask(v);
      if (mask != 0) {
        const int k = std::countr_zero(mask);
        p += k;
        o += k;
        goto escape;
      }
      p += 16;
      o += 16;
    }
    while (p < end && !is_string_special(static_cast<unsigned char>(*p))) *o++ = *p++;
    if (p == end) break;
  escape : {
    const std::size_t written = static_cast<std::size_t>(o - out.cursor());
    out.advance(written);
    out.need(6 + static_cast<std::size_t>(end - p) + 1 + 16);
    o = out.cursor();
    o += write_escape(o, static_cast<unsigned char>(*p++));
  }
  }
  *o++ = '"';
  out.advance(static_cast<std::size_t>(o - out.cursor()));
}

void write_int(Out& out, std::int64_t v) {
  out.need(24);
  char* p = out.cursor();
  const auto r = std::to_chars(p, p + 24, v);
  out.advance(static_cast<std::size_t>(r.ptr - p));
}

void write_float(Out& out, double x) {
  out.need(kFloatTextMax);
  char* const start = out.cursor();
  out.advance(static_cast<std::size_t>(write_float_text(start, x) - start));
}

// Writes one scalar (or an empty container); false for a non-empty container.
bool write_leaf(Out& out, const DictionaryValue& v) {
  switch (v.kind()) {
    case Kind::Int:
      write_int(out, v.as_int());
      return true;
    case Kind::Float:
      write_float(out, v.as_float());
      return true;
    case Kind::String:
      write_string(out, v.as_string());
      return true;
    case Kind::Bool:
      if (v.as_bool()) {
        out.put("true", 4);
      } else {
        out.put("false", 5);
      }
      return true;
    case Kind::Null:
      out.put("null", 4);
      return true;
    case Kind::List:
      if (v.as_list().empty()) {
        out.put("[]", 2);
        return true;
      }
      return false;
    case Kind::Map:
      if (v.as_map().empty()) {
        out.put("{}", 2);
        return true;
      }
      return false;
  }
  return true;
}

// Starts loading the heap block of a container value that will be written
// soon (the tree's blocks are scattered: hiding that latency pays).
inline void prefetch_payload(const DictionaryValue& v) noexcept {
  if (v.is_list()) {
    __builtin_prefetch(v.as_list().data());
  } else if (v.is_map()) {
    if (!v.as_map().empty()) __builtin_prefetch(&*v.as_map().begin());
  }
}

constexpr std::ptrdiff_t kPrefetchAhead = 8;

// Prefetches the blocks of the first children of a container being opened,
// so that their cache misses overlap instead of following one another.
inline void prefetch_children(const DictionaryValue::List& l) noexcept {
  const std::size_t n = std::min<std::size_t>(l.size(), kPrefetchAhead + 1);
  for (std::size_t i = 0; i < n; ++i) prefetch_payload(l[i]);
}
inline void prefetch_children(const Dictionary& m) noexcept {
  std::ptrdiff_t k = 0;
  for (auto it = m.begin(), end = m.end(); it != end && k <= kPrefetchAhead; ++it, ++k) {
    prefetch_payload(it->value);
  }
}

// An open, non-empty container whose remaining elements are still to write.
struct WriteFrame {
  bool is_map;
  const DictionaryValue* list_next;
  const DictionaryValue* list_end;
  Dictionary::const_iterator map_next;
  Dictionary::const_iterator map_end;
};

// Writes the non-empty container `v`, or, when `top` is given, the non-empty
// map `top`, depth first with an explicit stack instead of recursion.
void write_tree(Out& out, const DictionaryValue* v, const Dictionary* top) {
  std::vector<WriteFrame> stack;
  auto open_map = [&](const Dictionary& m) -> const DictionaryValue* {
    prefetch_children(m);
    auto it = m.begin();
    out.put('{');
    write_string(out, it->key);
    out.put(':');
    const DictionaryValue* first = &it->value;
    ++it;
    stack.push_back(WriteFrame{true, nullptr, nullptr, it, m.end()});
    return first;
  };
  if (top != nullptr) v = open_map(*top);
  // One tick per value written: a large document polls the cancellation hook
  // every few thousand values.
  CancelPoll poll;
  for (;;) {
    poll.tick();
    // Write v, descending into non-empty containers.
    while (!write_leaf(out, *v)) {
      if (v->is_list()) {
        const auto& l = v->as_list();
        prefetch_children(l);
        out.put('[');
        stack.push_back(WriteFrame{false, l.data() + 1, l.data() + l.size(), {}, {}});
        v = l.data();
      } else {
        v = open_map(v->as_map());
      }
    }
    // Move on to the next element, closing finished containers.
    for (;;) {
      if (stack.empty()) return;
      WriteFrame& f = stack.back();
      if (!f.is_map) {
        if (f.list_next != f.list_end) {
          out.put(',');
          v = f.list_next++;
          if (f.list_end - f.list_next > kPrefetchAhead)
            prefetch_payload(f.list_next[kPrefetchAhead]);
          break;
        }
        out.put(']');
      } else {
        if (f.map_next != f.map_end) {
          out.put(',');
          write_string(out, f.map_next->key);
          out.put(':');
          v = &f.map_next->value;
          ++f.map_next;
          if (f.map_next != f.map_end) prefetch_payload(f.map_next->value);
          break;
        }
        out.put('}');
      }
      stack.pop_back();
    }
  }
}

void write_map(Out& out, const Dictionary& map) {
  if (map.empty()) {
    out.put("{}", 2);
    return;
  }
  write_tree(out, nullptr, &map);
}

void write_value(Out& out, const DictionaryValue& v) {
  if (!write_leaf(out, v)) write_tree(out, &v, nullptr);
}
}  // namespace

void append_json(std::string& out, const Dictionary& map) {
  Out o;
  write_map(o, map);
  o.finish(out);
}

void append_json(std::string& out, const DictionaryValue& value) {
  Out o;
  write_value(o, value);
  o.finish(out);
}

std::string to_json(const Dictionary& map) {
  Out o;
  write_map(o, map);
  return o.take();
}

}  // namespace quorvelid
