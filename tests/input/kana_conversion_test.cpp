// Romaji typed on the search line in the kana modes: the key and the kana echo.
#include <gtest/gtest.h>

#include <string>

#include "input/line_fixture.h"
#include "support/euc.h"

namespace zelk {
namespace {

using test::Euc;
using test::SearchLine;
using test::Utf8;

struct Case {
  int mode;
  const char* keys;
  const char* key;  // UTF-8
};

void ExpectLine(const Case& c) {
  SearchLine line;
  line.input.Smode = c.mode;
  line.Type(c.keys);
  const std::string want = Euc(c.key);
  EXPECT_EQ(line.sch(), want) << c.keys << " gave " << Utf8(line.sch());
  // Every kana of the key was drawn once, in order, and nothing else.
  EXPECT_EQ(line.KanaEcho(), want) << c.keys << " echoed " << Utf8(line.KanaEcho());
  EXPECT_EQ(line.screen.pixels().size(), want.size() / 2 * test::kTestGlyphDots) << c.keys;
}

TEST(KanaConversion, WorkedExamplesInHiragana) {
  const Case cases[] = {
      {1, "kitte Enter", "きって"},
      {1, "kanji Enter", "かんじ"},
      {1, "hon Enter", "ほん"},
      {1, "nyu Enter", "にゅ"},
      {1, "konnichiha Enter", "こんにちは"},
      {1, "kanna Enter", "かんな"},
      {1, "honn Enter", "ほんん"},
      {1, "kan'i Enter", "かんい"},
      {1, "t-chi Enter", "っち"},
      {1, "ny Enter", "ん"},
      {1, "kxa Enter", ""},
      {1, "Enter", ""},
      {1, "nn Enter", "んん"},
      {1, "n Enter", "ん"},
      {1, "kkk Enter", "っっ"},
      {1, "kyuu Enter", "きゅう"},
      {1, "zi di du wi we ye Enter", "ずぃでぃどぅゐゑえ"},
      {1, "nekonoko Enter", "ねこのこ"},
      {1, "shinbun Enter", "しんぶん"},
      // Capitals convert like small letters.
      {1, "KANJI Enter", "かんじ"},
      {1, "KoNNichiHA Enter", "こんにちは"},
      // k then x blocks everything after it for the rest of the line.
      {1, "kxaka Enter", ""},
      // Backspace over romaji that is not yet converted.
      {1, "k BS a Enter", "あ"},
      {1, "kx BS a Enter", "か"},
  };
  for (const Case& c : cases) ExpectLine(c);
}

TEST(KanaConversion, KatakanaGivesTheSameRowsInKatakana) {
  const Case cases[] = {
      {2, "kitte Enter", "キッテ"},
      {2, "ra-men Enter", "ラーメン"},
      {2, "konpyu-ta- Enter", "コンピューター"},
      {2, "wiwe Enter", "ヰヱ"},
  };
  for (const Case& c : cases) ExpectLine(c);
}

TEST(KanaConversion, ThirdKOfKkkStillWaits) {
  SearchLine line;
  line.input.Smode = 1;
  line.Type("kkk Enter");
  EXPECT_EQ(line.sch(), Euc("っっ"));
  EXPECT_EQ(line.input.ksp, 2);
  EXPECT_EQ(std::string(line.input.ksch), "**k");
}

// Backspace does not undo a conversion: what stands before the conversion
// position is never converted again.
TEST(KanaConversion, BackspaceLeavesConvertedKanaAlone) {
  const Case cases[] = {
      {1, "ka BS BS ki Enter", "か"},
      {1, "ka BS BS ki ku Enter", "かく"},
      {1, "ka BS i Enter", "か"},
  };
  for (const Case& c : cases) ExpectLine(c);
}

TEST(KanaConversion, ModeChangeMidLineMixesHiraganaAndKatakana) {
  ExpectLine({1, "ka F3 ki Enter", "かキ"});
  // Back through (A): conversion pauses and resumes where it stood.
  ExpectLine({2, "ka F3 ki F3 ku Enter", "カきく"});
}

// After romaji typed in the alphabetic mode, the conversion catches up by
// one chunk for each key that follows.
TEST(KanaConversion, CatchesUpOneChunkPerKey) {
  const Case cases[] = {
      {0, "kana F3 Enter", ""},
      {0, "kana F3 Space Enter", "かん"},  // the waiting n is made ん at Enter
      {0, "kana F3 Space Space Enter", "かな"},
      {0, "kana F3 BS Enter", ""},        // Backspace runs no step
      {0, "kanaka F3 Space x Space Enter", "かなか"},
  };
  for (const Case& c : cases) ExpectLine(c);
}

// The key holds 14 kana at most; more are cut at a whole kana.
TEST(KanaConversion, LongKeyIsCutAtAWholeKana) {
  SearchLine line;
  line.input.Smode = 1;
  line.Type("aiueoaiueoaiueo Enter");
  EXPECT_EQ(line.sch(), Euc("あいうえおあいうえおあいうえ"));
  EXPECT_EQ(line.sch().size(), 28u);
  EXPECT_EQ(line.KanaEcho(), Euc("あいうえおあいうえおあいうえお"));

  // A two-kana chunk that does not fit keeps its first kana.
  SearchLine two;
  two.input.Smode = 1;
  two.Type("aiueoaiueoaiukyu Enter");
  EXPECT_EQ(two.sch(), Euc("あいうえおあいうえおあいうき"));

  // 29 characters, each a kana: ktarg reaches 58 bytes and stays in its field.
  SearchLine full;
  full.input.Smode = 2;
  full.Type("aaaaaaaaaaaaaaaaaaaaaaaaaaaaa Enter");
  EXPECT_EQ(std::string(full.input.ktarg).size(), 58u);
  EXPECT_EQ(full.sch(), Euc("アアアアアアアアアアアアアア"));
}

TEST(KanaConversion, EchoStandsAtTheKanaCursorAndLeavesPcol) {
  SearchLine line;
  line.input.Smode = 1;
  line.Type("kani Enter");
  // か at maxx - 300 and に 18 further, their tops 4 above prow.
  EXPECT_EQ(line.GlyphAt(339, 459), 209 + 0xAB - 0xA1);
  EXPECT_EQ(line.GlyphAt(357, 459), 209 + 0xCB - 0xA1);
  EXPECT_EQ(line.GlyphAt(375, 459), -1);
  EXPECT_EQ(line.input.pcolk, 375);
  // The romaji echo went on from where it was after each kana drawn.
  const std::vector<std::string> want = {"outtextxy 220 465 k", "outtextxy 229 465 a",
                                         "outtextxy 238 465 n", "outtextxy 247 465 i"};
  EXPECT_EQ(line.Drawing(), want);
  EXPECT_EQ(line.cur.pcol, 256);
}

TEST(KanaConversion, EchoFollowsTheScreenSize) {
  SearchLine line(kAtt400Driver, kAtt400HiMode);
  line.input.Smode = 2;
  line.Type("ne Enter");
  EXPECT_EQ(line.GlyphAt(339, 379), 292 + 0xCD - 0xA1);
  EXPECT_EQ(line.Drawing(), (std::vector<std::string>{"outtextxy 220 385 n",
                                                       "outtextxy 229 385 e"}));
}

// kanaconv on its own: the chunk is cut where the romaji ends.
TEST(KanaConversion, KanaconvTakesTheChunkUpToTheTypedEnd) {
  SearchLine line;
  line.input.Smode = 1;
  std::snprintf(line.input.ksch, kSchSize, "kya");
  line.input.is = 3;
  line.input.pcolk = 339;
  EXPECT_EQ(kanaconv(line.ctx, 2, 3), 1);  // "a" alone
  EXPECT_EQ(std::string(line.input.targ), "a");
  EXPECT_EQ(kanaconv(line.ctx, 0, 2), 0);  // "ky" has no row
  EXPECT_EQ(kanaconv(line.ctx, 0, 3), 1);
  EXPECT_EQ(line.input.ktarg, Euc("あきゃ"));
  line.input.Smode = 0;
  EXPECT_EQ(kanaconv(line.ctx, 2, 1), 0);
  EXPECT_EQ(line.input.ktarg, Euc("あきゃ"));
}

}  // namespace
}  // namespace zelk
