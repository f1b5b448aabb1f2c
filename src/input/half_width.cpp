// Folding half-width katakana keys to full-width kana.
#include "input/half_width.h"

#include <cstdint>

#include "font/euc_char.h"

namespace zelk {
namespace {

constexpr unsigned kVoicedMark = 0xDE;      // ﾞ
constexpr unsigned kSemiVoicedMark = 0xDF;  // ﾟ
constexpr unsigned kKatakanaU = 0x2526;     // ウ, whose voiced form is ヴ
constexpr unsigned kKatakanaVu = 0x2574;

// The full-width katakana (JIS X 0208 codes) that take a voiced mark as the
// next code: カ to ト; and ハ to ホ, which take the semi-voiced mark as the
// code after that.
constexpr uint16_t kVoiceable[] = {0x252B, 0x252D, 0x252F, 0x2531, 0x2533, 0x2535, 0x2537,
                                   0x2539, 0x253B, 0x253D, 0x253F, 0x2541, 0x2544, 0x2546,
                                   0x2548, 0x254F, 0x2552, 0x2555, 0x2558, 0x255B};
constexpr unsigned kFirstH = 0x254F;  // ハ: the kana from here on in kVoiceable take ﾟ too

// The code of base with the mark joined, or 0 when base does not take it.
unsigned Joined(unsigned base, unsigned mark) {
  if (mark == kVoicedMark && base == kKatakanaU) return kKatakanaVu;
  for (uint16_t v : kVoiceable) {
    if (v != base) continue;
    if (mark == kVoicedMark) return base + 1;
    return base >= kFirstH ? base + 2 : 0;
  }
  return 0;
}

void AppendCode(std::string& out, unsigned code) {
  out += static_cast<char>(code >> 8 | 0x80);
  out += static_cast<char>((code & 0xFF) | 0x80);
}

}  // namespace

std::string FoldHalfWidthKana(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (std::size_t i = 0; i < key.size();) {
    const auto b = static_cast<unsigned char>(key[i]);
    const bool half = b == kSingleShift2 && i + 1 < key.size();
    const unsigned code = half ? HalfWidthKana(static_cast<unsigned char>(key[i + 1])) : 0;
    if (code == 0) {
      // Not a half-width kana: copied, a whole character at a time.
      std::size_t n = 1;
      if (b == kSingleShift3) n = 3;
      else if (b >= 0x80) n = 2;
      out.append(key.substr(i, n));
      i += n;
      continue;
    }
    i += 2;
    unsigned joined = 0;
    if (i + 1 < key.size() && static_cast<unsigned char>(key[i]) == kSingleShift2) {
      const auto mark = static_cast<unsigned char>(key[i + 1]);
      if (mark == kVoicedMark || mark == kSemiVoicedMark) joined = Joined(code, mark);
    }
    if (joined) i += 2;
    AppendCode(out, joined ? joined : code);
  }
  return out;
}

}  // namespace zelk
