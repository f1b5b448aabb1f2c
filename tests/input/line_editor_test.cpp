// The search line editor: echo, Backspace, F1, F3, the line bound, keys between lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/line_fixture.h"
#include "platform/framebuffer.h"
#include "support/euc.h"

namespace zelk {
namespace {

using test::Euc;
using test::SearchLine;
using Calls = std::vector<std::string>;

TEST(LineEditor, EchoesTypedCharactersAsTypedAndKeepsTheKeyInLowerCase) {
  SearchLine line;
  line.Type("XYZ Enter");
  EXPECT_EQ(line.Drawing(), (Calls{"outtextxy 220 465 X", "outtextxy 229 465 Y",
                                   "outtextxy 238 465 Z"}));
  EXPECT_EQ(line.sch(), "xyz");
  EXPECT_EQ(std::string(line.input.ksch), "xyz");
  EXPECT_EQ(line.input.is, 3);
}

TEST(LineEditor, SpaceAndControlBytesAddNothing) {
  SearchLine line;
  line.Type(std::string("to Space b\x01\x1b") + "e Enter");
  EXPECT_EQ(line.sch(), "tobe");
  EXPECT_EQ(line.Drawing(), (Calls{"outtextxy 220 465 t", "outtextxy 229 465 o",
                                   "outtextxy 238 465 b", "outtextxy 247 465 e"}));
}

TEST(LineEditor, BackspaceErasesTheLastCharacterWhereItStood) {
  SearchLine line;
  line.Type("ab BS c Enter");
  EXPECT_EQ(line.sch(), "ac");
  EXPECT_EQ(line.Drawing(), (Calls{"outtextxy 220 465 a", "outtextxy 229 465 b",
                                   "putimage 229 465 8 8", "outtextxy 229 465 c"}));
  // On the screen only a and c remain.
  Framebuffer want(640, 480);
  want.Text(220, 465, "a", kDrawColor);
  want.Text(229, 465, "c", kDrawColor);
  EXPECT_TRUE(line.screen.fb().pixels() == want.pixels());

  SearchLine cut;
  cut.Type("ab BS Enter");
  EXPECT_EQ(cut.sch(), "a");
  EXPECT_EQ(std::string(cut.input.ksch), "a");
}

TEST(LineEditor, BackspaceOnAnEmptyLineDoesNothing) {
  SearchLine line;
  line.Type("BS BS a Enter");
  EXPECT_EQ(line.sch(), "a");
  EXPECT_EQ(line.Drawing(), Calls{"outtextxy 220 465 a"});
}

TEST(LineEditor, F1SetsUnlimitedDisplayAndSaysSo) {
  SearchLine line;
  line.Type("F1 ab F1 Enter");
  EXPECT_EQ(line.drv.wild, 1);
  EXPECT_EQ(line.sch(), "ab");
  EXPECT_EQ(line.Drawing(),
            (Calls{"outtextxy 429 465 Unlimited Display Mode", "outtextxy 220 465 a",
                   "outtextxy 229 465 b", "outtextxy 429 465 Unlimited Display Mode"}));
}

TEST(LineEditor, F3CyclesTheModeAndRedrawsItsLabel) {
  SearchLine line;
  line.input.Smode = 1;
  line.Type("ka F3 F3 F3 Enter");
  EXPECT_EQ(line.input.Smode, 1);
  EXPECT_EQ(line.sch(), Euc("か"));
  EXPECT_EQ(line.KanaEcho(), Euc("か"));
  EXPECT_EQ(line.Drawing(), (Calls{"outtextxy 220 465 k", "outtextxy 229 465 a",
                                   "putimage 10 465 29 8", "outtextxy 10 465 (K)",
                                   "putimage 10 465 29 8", "outtextxy 10 465 (A)",
                                   "putimage 10 465 29 8", "outtextxy 10 465 (H)"}));
  // The label stands alone where the old one was erased.
  Framebuffer label(640, 480);
  label.Text(10, 465, "(H)", kDrawColor);
  for (int y = 465; y < 473; ++y)
    for (int x = 10; x < 39; ++x)
      ASSERT_EQ(line.screen.fb().at(x, y), label.at(x, y)) << x << "," << y;
}

// F2 switches learner search and draws its prompt over the other one,
// erased up to the typed text's echo; in learner search a space between
// words is kept, for phrases, but not at the start or twice.
TEST(LineEditor, F2SwitchesLearnerSearchAndItsPrompt) {
  SearchLine line;
  line.screen.outtextxy(40, 465, "Enter Search String: ");  // as the pass draws it
  line.screen.ClearCalls();
  line.Type("F2 to Space Space eat Enter");
  EXPECT_TRUE(line.input.learner);
  EXPECT_EQ(line.sch(), "to eat");
  const Calls erase = {"putimage 40 465 29 8",  "putimage 69 465 29 8",  "putimage 98 465 29 8",
                       "putimage 127 465 29 8", "putimage 156 465 29 8", "putimage 185 465 29 8",
                       "putimage 191 465 29 8"};
  Calls want = erase;
  want.push_back("outtextxy 40 465 Learner Search: ");
  for (const char* c : {"220 465 t", "229 465 o", "238 465  ", "247 465 e", "256 465 a", "265 465 t"})
    want.push_back(std::string("outtextxy ") + c);
  EXPECT_EQ(line.Drawing(), want);
  // Nothing of the old prompt is left, and the echo is untouched.
  for (int y = 465; y < 473; ++y)
    for (int x = 40 + 16 * 8; x < 220; ++x) ASSERT_EQ(line.screen.fb().at(x, y), 0) << x << "," << y;

  line.NewPass();
  line.Type("Space a Space F2 Space b Enter");
  EXPECT_FALSE(line.input.learner);
  EXPECT_EQ(line.sch(), "a b");  // the space before F2 was kept, the one after it not
  want = erase;
  want.push_back("outtextxy 40 465 Enter Search String: ");
  Calls drawn = line.Drawing();
  ASSERT_EQ(drawn.size(), 2u + want.size() + 1u);
  EXPECT_EQ(Calls(drawn.begin() + 2, drawn.end() - 1), want);

  // Kana modes keep no space.
  line.NewPass();
  line.input.learner = true;
  line.input.Smode = 1;
  line.Type("ne Space ko Enter");
  EXPECT_EQ(line.sch(), Euc("ねこ"));
}

// Cursor and other function keys are read whole and change nothing: their
// scan codes are not typed, and no conversion step runs for them.
TEST(LineEditor, OtherExtendedKeysAreIgnored) {
  SearchLine line;
  line.Type("ab Up Left Del c Enter");
  EXPECT_EQ(line.sch(), "abc");
  EXPECT_EQ(line.Drawing(), (Calls{"outtextxy 220 465 a", "outtextxy 229 465 b",
                                   "outtextxy 238 465 c"}));
  EXPECT_EQ(line.drv.wild, 0);
  EXPECT_EQ(line.input.Smode, 0);

  SearchLine kana;
  kana.Type("kana F3 Up Enter");
  EXPECT_EQ(kana.sch(), "");
}

TEST(LineEditor, LineHoldsTwentyNineCharacters) {
  SearchLine line;
  line.Type(std::string(29, 'a') + "bc Enter");
  EXPECT_EQ(line.sch(), std::string(29, 'a'));
  EXPECT_EQ(line.input.is, 29);
  const Calls drawn = line.Drawing();
  ASSERT_EQ(drawn.size(), 29u);
  EXPECT_EQ(drawn.back(), "outtextxy 472 465 a");
  // Backspace still works from the bound.
  line.NewPass();
  line.Type(std::string(30, 'x') + " BS y Enter");
  EXPECT_EQ(line.sch(), std::string(28, 'x') + "y");
}

// A key past the bound adds nothing but still lets the conversion go on.
TEST(LineEditor, KeyPastTheBoundStillRunsAConversionStep) {
  SearchLine line;
  line.Type(std::string(29, 'a') + " F3 z z Enter");
  EXPECT_EQ(line.sch(), Euc("ああ"));
}

// EUC-JP typed on the line is echoed as glyphs where its bytes' echo would
// stand; each byte keeps its 9-pixel cell. Bytes cut short by ASCII or by
// Enter are echoed one by one, as before.
TEST(LineEditor, TwoByteCharactersAreEchoedAsTheirGlyphs) {
  const std::string neko = Euc("ねこ");
  struct Case {
    std::string keys;
    std::string sch;
    Calls drawn;                                  // text and image calls
    std::vector<std::pair<int, std::string>> glyphs;  // x, UTF-8 character
  } const kCases[] = {
      {neko + "A Enter", neko + "a", {"outtextxy 256 465 A"}, {{220, "ね"}, {238, "こ"}}},
      {"a" + neko + " Enter", "a" + neko, {"outtextxy 220 465 a"}, {{229, "ね"}, {247, "こ"}}},
      // A lead byte that an ASCII byte or Enter cuts short: one-byte echo.
      {std::string("\xA4") + "A Enter", std::string("\xA4") + "a", {"outtextxy 220 465 \\xA4", "outtextxy 229 465 A"}, {}},
      {neko.substr(0, 3) + " Enter", neko.substr(0, 3), {"outtextxy 238 465 \\xA4"},
       {{220, "ね"}}},
      // Backspace over the second byte takes the whole character away.
      {neko + " BS Enter", Euc("ね"),
       {"putimage 238 459 8 8", "putimage 246 459 8 8", "putimage 238 467 8 8",
        "putimage 246 467 8 8"},
       {{220, "ね"}}},
      {neko + " BS BS x Enter", "x",
       {"putimage 238 459 8 8", "putimage 246 459 8 8", "putimage 238 467 8 8",
        "putimage 246 467 8 8", "putimage 220 459 8 8", "putimage 228 459 8 8",
        "putimage 220 467 8 8", "putimage 228 467 8 8", "outtextxy 220 465 x"},
       {}},
      {neko + " BS " + Euc("犬") + " Enter", Euc("ね犬"),
       {"putimage 238 459 8 8", "putimage 246 459 8 8", "putimage 238 467 8 8",
        "putimage 246 467 8 8"},
       {{220, "ね"}, {238, "犬"}}},
      // A lone lead byte goes by itself, as one-byte text does.
      {std::string("a \xA4") + " BS b Enter", "ab", {"outtextxy 220 465 a", "putimage 229 465 8 8",
                                     "outtextxy 229 465 b"}, {}},
  };
  for (const Case& c : kCases) {
    SearchLine line;
    line.Type(c.keys);
    const std::string what = "case " + std::to_string(&c - kCases);
    EXPECT_EQ(line.sch(), c.sch) << what;
    EXPECT_EQ(std::string(line.input.ksch), c.sch) << what;
    EXPECT_EQ(line.Drawing(), c.drawn) << what;
    EXPECT_EQ(line.cur.pcol, 220 + 9 * static_cast<int>(c.sch.size())) << what;
    // The glyphs stand exactly there, and nothing else is lit on the row.
    Framebuffer want(640, 480);
    for (const auto& [x, ch] : c.glyphs) {
      const std::string euc = Euc(ch);
      const int g = jis2index(line.font, static_cast<unsigned char>(euc[0]) & 0x7F,
                              static_cast<unsigned char>(euc[1]) & 0x7F);
      EXPECT_EQ(line.GlyphAt(x, 459), g) << what << ": " << ch << " at " << x;
    }
    int lit_outside = 0;
    for (int y = 455; y < 476; ++y)
      for (int x = 200; x < 330; ++x) {
        bool in_glyph = false;
        for (const auto& [gx, ch] : c.glyphs) in_glyph |= x >= gx && x < gx + 16 && y >= 459;
        if (!in_glyph && line.screen.fb().at(x, y) == kKanjiColor) ++lit_outside;
      }
    EXPECT_EQ(lit_outside, 0) << what;
  }
}

// sch and ksch outlive the line: a new line is written over them from its
// first character, and Enter at once searches for the previous key again.
TEST(LineEditor, KeySurvivesIntoTheNextLine) {
  SearchLine line;
  line.Type("Enter");
  EXPECT_EQ(line.sch(), "");
  line.NewPass();
  line.Type("cat Enter");
  EXPECT_EQ(line.sch(), "cat");
  line.NewPass();
  line.Type("Enter");
  EXPECT_EQ(line.sch(), "cat");
  line.NewPass();
  line.Type("do Enter");
  EXPECT_EQ(line.sch(), "do");
  line.NewPass();
  line.Type("Space Enter");
  EXPECT_EQ(line.sch(), "do");

  // A kana key is repeated in the alphabetic mode; a kana mode converts
  // only what this line typed.
  line.NewPass();
  line.Type("F3 neko Enter");
  EXPECT_EQ(line.sch(), Euc("ねこ"));
  line.NewPass();
  line.Type("F3 F3 Enter");
  EXPECT_EQ(line.input.Smode, 0);
  EXPECT_EQ(line.sch(), Euc("ねこ"));
  line.NewPass();
  line.Type("F3 Enter");
  EXPECT_EQ(line.sch(), "");
  line.NewPass();
  line.Type("ka Enter");
  EXPECT_EQ(line.sch(), Euc("か"));
  EXPECT_EQ(line.KanaEcho(), Euc("か"));
  EXPECT_EQ(line.input.pcolk, 357);
}

TEST(LineEditor, ClosedWindowEndsTheLine) {
  SearchLine line;
  line.screen.AddKeys("ab");
  EXPECT_THROW(RunLineEditor(line.ctx), WindowClosed);
}

}  // namespace
}  // namespace zelk
