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

TEST(LineEditor, HighBytesAreKeptAndEchoedInTheAlphabeticMode) {
  SearchLine line;
  line.Type(Euc("ねこ") + "A Enter");
  EXPECT_EQ(line.sch(), Euc("ねこ") + "a");
  const Calls drawn = line.Drawing();
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn[0], "outtextxy 220 465 \\xA4");
  EXPECT_EQ(drawn[4], "outtextxy 256 465 A");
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
