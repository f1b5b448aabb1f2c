// One character of EUC-JP text and the glyph that shows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "font/font_state.h"

namespace zelk {

constexpr unsigned kSingleShift2 = 0x8E;  // then one byte: half-width katakana (JIS X 0201)
constexpr unsigned kSingleShift3 = 0x8F;  // then two bytes: JIS X 0212, which the fonts lack

struct EucChar {
  int glyph;          // glyph number to draw
  std::size_t bytes;  // bytes the character takes, 1 to 3
};

// The character that starts at text[0], a byte of 0x80 or above, within the
// n bytes of text (n >= 1). A character's bytes follow each other with no
// ASCII byte between them:
//   0x8F and the two bytes after it: the substitute glyph;
//   0x8E and the byte after it: the glyph of the full-width form of that
//     half-width katakana, or the substitute glyph;
//   any other byte and the byte after it: jis2index of the pair, high bits
//     cleared.
// A byte whose partner is missing (the text ends, or an ASCII byte follows)
// is a character of its own, drawn as the substitute glyph; 0x8F with only
// one byte after it takes that byte along.
EucChar NextEucChar(const FontState& font, const uint8_t* text, std::size_t n);

// The JIS X 0208 code (row << 8 | column) of the full-width form of the
// half-width katakana byte b (0xA1 to 0xDF): ｱ gives ア, the voiced marks
// ﾞ and ﾟ give ゛ and ゜, the punctuation ｡｢｣､･ｰ its full-width forms;
// 0 for any other byte.
unsigned HalfWidthKana(unsigned b);

}  // namespace zelk
