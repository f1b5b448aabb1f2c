// The whole-string romaji converter against the search line editor's own key.
#include <gtest/gtest.h>

#include "input/romaji.h"
#include "line_fixture.h"
#include "support/euc.h"

namespace zelk::test {
namespace {

// Typed through the editor in mode (H) or (K): the key left in sch.
std::string EditorKey(const std::string& romaji, int mode) {
  SearchLine line;
  line.input.Smode = mode;
  line.screen.AddKeys(romaji + "\r");
  line.cur.prow = line.drv.maxy - 16;
  RunLineEditor(line.ctx);
  EXPECT_EQ(line.screen.KeysLeft(), 0u);
  return line.sch();
}

TEST(Romaji, GivesTheEditorsKey) {
  const char* words[] = {
      "neko", "sakana", "kitte", "kanji", "kan'i", "konnichiha", "shinbun", "tabemasen",
      "tabeta", "itta", "yomanakatta", "takakunai", "konai", "shita", "mirareru", "nn",
      "n", "kyouto", "TOUKYOU", "cha-", "ti-mu", "xtu", "qwx", "ka ki", "bbb", "tsunami",
      "jidousha", "fa", "aiueoaiueoaiueoaiueoaiueoaiueo",   // past the line's 29 characters
      "kakikukekokakikukekokakikukeko",                      // past sch's 14 kana
      "",
  };
  for (int mode = 1; mode <= 2; ++mode) {
    for (const char* w : words) {
      EXPECT_EQ(Utf8(RomajiKey(w, mode)), Utf8(EditorKey(w, mode))) << w << " in mode " << mode;
    }
  }
}

TEST(Romaji, WholeStringsHaveNoLineLimits) {
  struct Case {
    const char* romaji;
    int mode;
    const char* kana;
  } cases[] = {
      {"tabemasen", 1, "たべません"},
      {"kitte", 1, "きって"},
      {"shinbun", 2, "シンブン"},
      {"kakikukekokakikukekokakikukeko", 1,
       "かきくけこかきくけこかきくけこ"},  // 15 kana: one more than the key holds
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(RomajiToKana(c.romaji, c.mode)), c.kana) << c.romaji;
  EXPECT_EQ(RomajiToKana("neko", 0), "");
}

}  // namespace
}  // namespace zelk::test
