// EUC-JP characters of one to three bytes and the glyph of each; half-width katakana.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "font/euc_char.h"
#include "support/euc.h"

namespace zelk {
namespace {

using test::Euc;
using test::Utf8;

// The glyph of a JIS X 0208 character given in UTF-8.
int GlyphOf(const FontState& font, const std::string& utf8) {
  const std::string euc = Euc(utf8);
  EXPECT_EQ(euc.size(), 2u) << utf8;
  return jis2index(font, static_cast<unsigned char>(euc[0]) - 0x80u,
                   static_cast<unsigned char>(euc[1]) - 0x80u);
}

TEST(EucChar, CharactersAndTheirGlyphs) {
  FontState font;
  font.Level2Font = 0;
  const std::string neko = Euc("猫");
  struct Case {
    const char* name;
    std::string bytes;
    int glyph;  // -1: the glyph of 猫
    std::size_t length;
  } cases[] = {
      {"a JIS X 0208 pair", neko + "x", -1, 2},
      {"a pair at the end of the text", neko, -1, 2},
      {"three bytes of JIS X 0212 (é)", "\x8F\xAB\xB1" + neko, kSubstituteGlyph, 3},
      {"0x8F with one byte left", "\x8F\xAB", kSubstituteGlyph, 2},
      {"0x8F with one byte, then ASCII", "\x8F\xAB z", kSubstituteGlyph, 2},
      {"a lone 0x8F", "\x8F z", kSubstituteGlyph, 1},
      {"half-width katakana ｱ", "\x8E\xB1\x8E\xB1", GlyphOf(font, "ア"), 2},
      {"0x8E with a byte of no kana", "\x8E\xE0" + neko, kSubstituteGlyph, 2},
      {"a lone byte before ASCII", "\xB0" "a", kSubstituteGlyph, 1},
      {"a lone byte at the end of the text", "\xB0", kSubstituteGlyph, 1},
      {"a lone byte before a newline", "\xB0\n", kSubstituteGlyph, 1},
  };
  for (const Case& c : cases) {
    const auto* text = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const EucChar ch = NextEucChar(font, text, c.bytes.size());
    EXPECT_EQ(ch.glyph, c.glyph < 0 ? GlyphOf(font, "猫") : c.glyph) << c.name;
    EXPECT_EQ(ch.bytes, c.length) << c.name;
  }
  // Only the given bytes are read: a pair cut by the end of the text is lone.
  const auto* text = reinterpret_cast<const uint8_t*>(neko.data());
  EXPECT_EQ(NextEucChar(font, text, 1).bytes, 1u);
}

TEST(EucChar, HalfWidthKanaGiveTheirFullWidthForms) {
  // Byte order of JIS X 0201 from 0xA1, and what each stands for.
  const std::string half =
      "｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
  const std::string full =
      "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
      "マミムメモヤユヨラリルレロワン゛゜";
  const std::string half_euc = Euc(half), full_euc = Euc(full);
  ASSERT_EQ(half_euc.size(), 2u * 63);
  ASSERT_EQ(full_euc.size(), 2u * 63);
  for (std::size_t k = 0; k < 63; ++k) {
    const unsigned b = static_cast<unsigned char>(half_euc[2 * k + 1]);
    ASSERT_EQ(static_cast<unsigned char>(half_euc[2 * k]), kSingleShift2);
    ASSERT_EQ(b, 0xA1 + k);
    const unsigned code = HalfWidthKana(b);
    const std::string got = {static_cast<char>((code >> 8) | 0x80), static_cast<char>((code & 0xFF) | 0x80)};
    EXPECT_EQ(Utf8(got), Utf8(full_euc.substr(2 * k, 2))) << "byte " << std::hex << b;
  }
  EXPECT_EQ(HalfWidthKana(0xA0), 0u);
  EXPECT_EQ(HalfWidthKana(0xE0), 0u);
  EXPECT_EQ(HalfWidthKana(0x31), 0u);
}

}  // namespace
}  // namespace zelk
