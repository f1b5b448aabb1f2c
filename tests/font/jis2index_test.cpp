// jis2index: every run's ends, the gaps between them, and values that are no JIS code.
#include <gtest/gtest.h>

#include "font/font_state.h"

namespace zelk {
namespace {

// One code and the glyph it must map to. hix and lox are the two bytes with the high bit already
// cleared, so valid values run from 0x21 to 0x7E.
struct Case {
  unsigned hix, lox;
  int mode0, mode1;  // expected with Level2Font 0 and with 1 (and 2)
};

// Within the kanji rows the number grows by 94 a row and 1 a column from the first code of the
// run: 0x4F 0x53 is 524 + 31 * 94 + 50 = 3488, and 0x73 0x7E is 3490 + 35 * 94 + 93 = 6873. The
// number between the two runs, 3489, is the substitute that codes without a glyph get.
constexpr Case kCases[] = {
    {0x21, 0x21, 0, 0},          {0x22, 0x2E, 107, 107},      {0x22, 0x2F, 3489, 3489},
    {0x21, 0x4A, 41, 41},        {0x21, 0x4B, 42, 42},        {0x21, 0x5A, 57, 57},
    {0x21, 0x5B, 58, 58},        {0x21, 0x7E, 93, 93},        {0x22, 0x21, 94, 94},
    {0x23, 0x2F, 3489, 3489},    {0x23, 0x30, 147, 147},      {0x23, 0x39, 156, 156},
    {0x23, 0x3A, 3489, 3489},    {0x23, 0x21, 3489, 3489},    {0x23, 0x41, 157, 157},
    {0x23, 0x5A, 182, 182},      {0x23, 0x5B, 3489, 3489},    {0x23, 0x61, 183, 183},
    {0x23, 0x7A, 208, 208},      {0x23, 0x7B, 3489, 3489},    {0x24, 0x21, 209, 209},
    {0x24, 0x22, 210, 210},      {0x24, 0x73, 291, 291},      {0x24, 0x74, 3489, 3489},
    {0x25, 0x21, 292, 292},      {0x25, 0x76, 377, 377},      {0x25, 0x77, 3489, 3489},
    {0x26, 0x21, 378, 378},      {0x26, 0x38, 401, 401},      {0x26, 0x39, 3489, 3489},
    {0x26, 0x41, 402, 402},      {0x26, 0x58, 425, 425},      {0x26, 0x59, 3489, 3489},
    {0x27, 0x21, 426, 426},      {0x27, 0x41, 458, 458},      {0x27, 0x42, 3489, 3489},
    {0x27, 0x51, 459, 459},      {0x27, 0x71, 491, 491},      {0x27, 0x72, 3489, 3489},
    {0x28, 0x21, 3489, 3489},    {0x28, 0x40, 3489, 3489},    {0x2F, 0x7E, 3489, 3489},
    {0x30, 0x21, 524, 524},      {0x4F, 0x53, 3488, 3488},    {0x4F, 0x54, 3489, 3489},
    {0x4F, 0x7E, 3489, 3489},    {0x50, 0x21, 3489, 3490},    {0x73, 0x7E, 3489, 6873},
    {0x74, 0x21, 3489, 6874},    {0x74, 0x24, 3489, 6877},    {0x74, 0x25, 3489, 3489},
    {0x74, 0x7E, 3489, 3489},    {0x20, 0x21, 3489, 3489},    {0x20, 0x7E, 3489, 3489},
    {0x75, 0x21, 3489, 3489},    {0x7E, 0x7E, 3489, 3489},    {0x21, 0x20, 3489, 3489},
    {0x30, 0x7F, 3489, 3489},    {0x00, 0x00, 3489, 3489},    {0xFF, 0xFF, 3489, 3489},
    // Bytes that kept their high bit, or wrapped below zero, are no code.
    {0xA4, 0xA2, 3489, 3489},    {0x24, 0xA2, 3489, 3489},    {0xFFFFFFE0u, 0x21, 3489, 3489},
    {0x30, 0xFFFFFFFFu, 3489, 3489},
};

TEST(Jis2index, MapsEveryRunAndGapInEachMode) {
  for (const Case& c : kCases) {
    for (int mode : {0, 1, 2}) {
      // No font file is loaded here: the mapping needs only Level2Font.
      FontState font;
      font.Level2Font = mode;
      const int want = mode == 0 ? c.mode0 : c.mode1;
      EXPECT_EQ(jis2index(font, c.hix, c.lox), want)
          << std::hex << "row 0x" << c.hix << " column 0x" << c.lox << std::dec << " mode " << mode;
    }
  }
}

// Over the whole code table each glyph number comes from exactly one code,
// and together they are 0-107, 147-491, 524-3488 and 3490-6877.
TEST(Jis2index, CodeTableCoversEveryGlyphOnce) {
  FontState font;
  // With mode 0 the codes from row 0x50 on would all give the substitute, and the counts of 3490
  // and up would stay 0.
  font.Level2Font = 1;
  std::vector<int> uses(kLastGlyph + 1, 0);
  for (unsigned hix = 0x21; hix <= 0x7E; ++hix)
    for (unsigned lox = 0x21; lox <= 0x7E; ++lox) {
      const int g = jis2index(font, hix, lox);
      // These must stop the test, since g indexes uses on the next lines.
      ASSERT_GE(g, 0);
      ASSERT_LE(g, kLastGlyph);
      // Many codes share the substitute, so it is left out of the count.
      if (g != kSubstituteGlyph) ++uses[g];
    }
  for (int g = 0; g <= kLastGlyph; ++g) {
    // The two gaps lie between runs: 0x22 0x2E gives 107 and 0x23 0x30 gives 147; 0x27 0x71 gives
    // 491 and 0x30 0x21 gives 524.
    const bool unused = (g >= 108 && g <= 146) || (g >= 492 && g <= 523) || g == kSubstituteGlyph;
    EXPECT_EQ(uses[g], unused ? 0 : 1) << "glyph " << g;
  }
}

}  // namespace
}  // namespace zelk
