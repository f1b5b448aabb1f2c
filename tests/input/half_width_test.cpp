// Half-width katakana keys folded to full-width kana.
#include "input/half_width.h"

#include <gtest/gtest.h>

#include <string>

#include "support/euc.h"

namespace zelk::test {
namespace {

TEST(FoldHalfWidthKana, TurnsHalfWidthIntoTheDictionarysKana) {
  static const struct Case {
    const char* key;   // UTF-8, converted to EUC-JP (half-width kana: 0x8E, byte)
    const char* want;  // UTF-8
  } kCases[] = {
      {"ｶﾌｪ", "カフェ"},
      {"ｶﾞｷﾞｸﾞｹﾞｺﾞ", "ガギグゲゴ"},
      {"ｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ", "ザジズゼゾダヂヅデド"},
      {"ﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", "バビブベボパピプペポ"},
      {"ｳﾞｧｲｵﾘﾝ", "ヴァイオリン"},
      {"ｺｰﾋｰ｡", "コーヒー。"},
      {"ｱﾞｶﾟﾞ", "ア゛カ゜゛"},  // marks a kana does not take stay marks
      {"ﾞｶ", "゛カ"},
      {"cat ねこ 猫 カ", "cat ねこ 猫 カ"},  // nothing else changes
      {"丂ｶ", "丂カ"},                    // a JIS X 0212 character is kept whole
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Utf8(FoldHalfWidthKana(Euc(c.key))), c.want) << c.key;
  }
}

TEST(FoldHalfWidthKana, ALoneShiftByteAtTheEndIsKept) {
  const std::string key = Euc("ｶ") + "\x8E";
  EXPECT_EQ(FoldHalfWidthKana(key), Euc("カ") + "\x8E");
  EXPECT_EQ(FoldHalfWidthKana("\x8E\x20"), "\x8E\x20");  // no kana: the bytes stay
}

}  // namespace
}  // namespace zelk::test
