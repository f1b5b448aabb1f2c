// zelk-find --kanji: the block of a kanji with fields missing, and its tab-separated line.
#include "kanji_out.h"

#include <gtest/gtest.h>

#include "support/euc.h"

namespace zelk::test {
namespace {

TEST(KanjiOut, BlockWithFieldsMissing) {
  // 唖: no grade, frequency, JLPT level or name reading.
  const std::string line =
      Euc("唖 3022 U5516 B30 S10 XJ13560 N939 Yya1 Wa ア アク おし {mute} {dumb} ");
  KanjiEntry e;
  ASSERT_TRUE(ParseKanjiLine(line, e));
  EXPECT_EQ(KanjiBlock(e, false, false),
            "唖\n"
            "  meanings   mute; dumb\n"
            "  on         ア, アク\n"
            "  kun        おし\n"
            "  strokes    10\n"
            "  grade      -\n"
            "  JLPT       -\n"
            "  frequency  -\n"
            "  radical    30 口\n"
            "  components -\n");
  EXPECT_EQ(KanjiBlock(e, true, false), "唖\tmute; dumb\tア アク\tおし\t10\t\t\t\t30\t口\t\t30\t\n");
  EXPECT_EQ(KanjiBlock(e, true, false, "口 亜"), "唖\tmute; dumb\tア アク\tおし\t10\t\t\t\t30\t口\t\t30\t口 亜\n");
  EXPECT_EQ(KanjiBlock(e, false, true).substr(0, 12), "\x1b[1m唖\x1b[0m\n");
  // A tab inside a meaning does not make another field.
  const std::string tabbed = Euc("唖 3022 B30 {mu\tte}");
  ASSERT_TRUE(ParseKanjiLine(tabbed, e));
  EXPECT_EQ(KanjiBlock(e, true, false), "唖\tmu te\t\t\t\t\t\t\t30\t口\t\t30\t\n");
}

}  // namespace
}  // namespace zelk::test
