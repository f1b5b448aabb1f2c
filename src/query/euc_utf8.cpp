// The conversions between EUC-JP and UTF-8 through the generated tables.
#include "query/euc_utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "query/euc_tables.h"
#include "query/query_error.h"

namespace zelk {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The code point of the UTF-8 character at text, for a message.
std::string Named(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  unsigned cp = p[0];
  std::size_t n = 1;
  if (cp >= 0xF0) cp &= 0x07, n = 4;
  else if (cp >= 0xE0) cp &= 0x0F, n = 3;
  else if (cp >= 0xC0) cp &= 0x1F, n = 2;
  if (n > text.size()) n = text.size();
  for (std::size_t i = 1; i < n; ++i) cp = cp << 6 | (p[i] & 0x3F);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", cp);
  return "'" + std::string(text.substr(0, n)) + "' (" + code + ")";
}

// Writes the UTF-8 form of a code point of the Basic Multilingual Plane at w.
inline char* PutBmp(uint32_t cp, char* w) {
  if (cp < 0x80) {
    *w++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *w++ = static_cast<char>(0xC0 | cp >> 6);
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *w++ = static_cast<char>(0xE0 | cp >> 12);
    *w++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return w;
}

// The next scalar value of well-formed UTF-8 at text[i], advancing i; false
// on anything else (then iconv decides what the word is).
bool NextScalar(std::string_view text, std::size_t& i, uint32_t& cp) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned c = p[i];
  std::size_t len;
  uint32_t min;
  if (c < 0x80) {
    cp = c, len = 1, min = 0;
  } else if (c >= 0xC2 && c <= 0xDF) {
    cp = c & 0x1F, len = 2, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    cp = c & 0x0F, len = 3, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    cp = c & 0x07, len = 4, min = 0x10000;
  } else {
    return false;
  }
  if (i + len > n) return false;
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return false;
    cp = cp << 6 | (p[i + k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += len;
  return true;
}

}  // namespace

void EucToUtf8::Append(std::string_view euc, std::string& out) const {
  const auto* p = reinterpret_cast<const unsigned char*>(euc.data());
  const std::size_t n = euc.size();
  // At most three UTF-8 bytes for each EUC-JP byte; cut to size at the end.
  const std::size_t at = out.size();
  out.resize(at + 3 * n);
  char* w = out.data() + at;
  std::size_t i = 0;
  while (i < n) {
    // ASCII as it is, eight bytes at a time while no high bit is set.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080u) break;
      std::memcpy(w, p + i, 8);
      w += 8;
      i += 8;
    }
    while (i < n && p[i] < 0x80) *w++ = static_cast<char>(p[i++]);
    // A run of high bytes, one character at a time; it ends before ASCII.
    std::size_t j = i;
    while (j < n && p[j] >= 0x80) ++j;
    while (i < j) {
      const unsigned a = p[i] - 0x80u;
      uint32_t cp = euc_tables::kSingle[a];
      std::size_t len = 1;
      if (cp == 0 && i + 1 < j) {
        cp = euc_tables::kPair[a * 128 + (p[i + 1] - 0x80u)];
        len = 2;
        if (cp == 0 && p[i] == 0x8F && i + 2 < j) {
          cp = euc_tables::kTriple[(p[i + 1] - 0x80u) * 128 + (p[i + 2] - 0x80u)];
          len = 3;
        }
      }
      if (cp == 0) {
        std::memcpy(w, kReplacement, 3);
        w += 3;
        ++i;
      } else {
        w = PutBmp(cp, w);
        i += len;
      }
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
}

std::string Utf8FromEuc(std::string_view euc) {
  std::string out;
  EucToUtf8().Append(euc, out);
  return out;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    if (!NextScalar(text, i, cp)) return false;
  }
  return true;
}

namespace {

// The EUC-JP form of the scalar value cp (0x80 or above), or null.
const euc_tables::Reverse* FormOf(uint32_t cp) {
  const euc_tables::Reverse* end = euc_tables::kReverse + euc_tables::kReverseCount;
  const euc_tables::Reverse* r = std::lower_bound(
      euc_tables::kReverse, end, cp,
      [](const euc_tables::Reverse& e, uint32_t v) { return e.code_point < v; });
  return r == end || r->code_point != cp ? nullptr : r;
}

bool Kept(const euc_tables::Reverse& form, EucForms keep) {
  if (keep == EucForms::kAll) return true;
  return form.length == 2 && form.bytes[0] >= 0xA1 && form.bytes[0] <= 0xFE &&
         form.bytes[1] >= 0xA1 && form.bytes[1] <= 0xFE;
}

}  // namespace

std::string Utf8ToEuc(std::string_view utf8) {
  // Well-formed first, so that the message is about the word, not a character.
  if (!IsUtf8(utf8)) throw QueryError{"'" + std::string(utf8) + "' is not valid UTF-8"};
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t at = i;
    uint32_t cp = 0;
    NextScalar(utf8, i, cp);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    const euc_tables::Reverse* form = FormOf(cp);
    if (!form) throw QueryError{Named(utf8.substr(at)) + " has no EUC-JP form"};
    out.append(reinterpret_cast<const char*>(form->bytes), form->length);
  }
  return out;
}

std::string Utf8ToEucDropping(std::string_view utf8, EucForms keep) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = 0;
    if (!NextScalar(utf8, i, cp)) {
      ++i;  // a byte that starts no character: the next one may
      continue;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    const euc_tables::Reverse* form = FormOf(cp);
    if (form && Kept(*form, keep)) out.append(reinterpret_cast<const char*>(form->bytes), form->length);
  }
  return out;
}

}  // namespace zelk
