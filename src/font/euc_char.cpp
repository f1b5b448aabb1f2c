// Splits EUC-JP text into characters and picks the glyph of each.
#include "font/euc_char.h"

#include <iterator>

namespace zelk {

namespace {

constexpr unsigned kFirstHalfWidth = 0xA1;
constexpr unsigned kLastHalfWidth = 0xDF;

// The full-width forms of half-width bytes 0xA1 to 0xDF, in byte order.
constexpr uint16_t kHalfWidthKana[] = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523,  // ｡｢｣､･ｦｧｨ
    0x2525, 0x2527, 0x2529, 0x2563, 0x2565, 0x2567, 0x2543, 0x213C,  // ｩｪｫｬｭｮｯｰ
    0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B, 0x252D, 0x252F,  // ｱｲｳｴｵｶｷｸ
    0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F,  // ｹｺｻｼｽｾｿﾀ
    0x2541, 0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D,  // ﾁﾂﾃﾄﾅﾆﾇﾈ
    0x254E, 0x254F, 0x2552, 0x2555, 0x2558, 0x255B, 0x255E, 0x255F,  // ﾉﾊﾋﾌﾍﾎﾏﾐ
    0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569, 0x256A,  // ﾑﾒﾓﾔﾕﾖﾗﾘ
    0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,          // ﾙﾚﾛﾜﾝﾞﾟ
};
static_assert(std::size(kHalfWidthKana) == kLastHalfWidth - kFirstHalfWidth + 1);

bool IsHigh(uint8_t b) { return b >= 0x80; }

}  // namespace

unsigned HalfWidthKana(unsigned b) {
  if (b < kFirstHalfWidth || b > kLastHalfWidth) return 0;
  return kHalfWidthKana[b - kFirstHalfWidth];
}

EucChar NextEucChar(const FontState& font, const uint8_t* text, std::size_t n) {
  const unsigned lead = text[0];
  const bool partner = n > 1 && IsHigh(text[1]);
  if (!partner) return {kSubstituteGlyph, 1};
  if (lead == kSingleShift3) {
    const bool third = n > 2 && IsHigh(text[2]);
    return {kSubstituteGlyph, third ? 3u : 2u};
  }
  if (lead == kSingleShift2) {
    const unsigned code = HalfWidthKana(text[1]);
    if (code == 0) return {kSubstituteGlyph, 2};
    return {jis2index(font, code >> 8, code & 0xFF), 2};
  }
  return {jis2index(font, lead - 0x80, text[1] - 0x80u), 2};
}

}  // namespace zelk
