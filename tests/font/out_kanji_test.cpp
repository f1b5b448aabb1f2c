// OutKanji and Check_Cache: the dots drawn, the record chosen for each glyph number, the level-2 cache ring.
#include <gtest/gtest.h>

#include <cstdio>

#include "font/font_state.h"
#include "font_files.h"
#include "platform/recording_screen.h"

namespace zelk {
namespace {

using test::CapturedConsole;
using test::Differences;
using test::GlyphBytes;
using test::PaintRecord;
using test::TempDir;

// A font loaded in the given mode from test files of the given sizes.
struct Loaded {
  Loaded(int mode, int jis1 = kJis1Records, int jis2 = kJis2Records) {
    test::WriteFonts(dir, jis1, jis2);
    font.Level2Font = mode;
    CapturedConsole cap;
    Read_kjfont(font, dir.path() + "/", cap.con);
    EXPECT_EQ(font.Level2Font, mode);
  }
  // Replaces the open level-2 stream with one that cannot give a record,
  // so a glyph drawn right afterwards can only have come from the cache.
  void CutLevel2File() {
    std::fclose(font.fx);
    font.fx = std::fopen(dir.Write("empty", "").c_str(), "rb");
    ASSERT_NE(font.fx, nullptr);
  }
  TempDir dir;
  FontState font;
};

// Draws glyph index at (x, y) on a fresh screen and checks every pixel of
// it against the file record of glyph want.
void ExpectDrawn(FontState& font, int index, int want, int x = 100, int y = 60) {
  RecordingScreen screen;
  TextCursor cur{x, y};
  OutKanji(font, screen, cur, index);
  EXPECT_EQ(cur.pcol, x + kGlyphAdvance);
  EXPECT_EQ(cur.prow, y);
  Framebuffer expected(screen.fb().width(), screen.fb().height());
  PaintRecord(expected, x, y - 4, GlyphBytes(want), kKanjiColor);
  EXPECT_TRUE(screen.fb().pixels() == expected.pixels())
      << "glyph " << index << " drawn as " << want << "? " << Differences(screen.fb(), expected);
}

TEST(OutKanji, DrawsSetBitsOnlyAtTheCursorLessFour) {
  Loaded f(0);
  RecordingScreen screen;
  // Paint the cell and its border in colour 3: clear bits must keep it.
  for (int y = 40; y < 70; ++y)
    for (int x = 90; x < 130; ++x) screen.putpixel(x, y, 3);
  const std::size_t before = screen.pixels().size();
  TextCursor cur{100, 50};
  OutKanji(f.font, screen, cur, 209);
  EXPECT_EQ(cur.pcol, 118);
  Framebuffer expected(640, 480);
  for (int y = 40; y < 70; ++y)
    for (int x = 90; x < 130; ++x) expected.SetPixel(x, y, 3);
  PaintRecord(expected, 100, 46, GlyphBytes(209), kKanjiColor);
  EXPECT_TRUE(screen.fb().pixels() == expected.pixels()) << Differences(screen.fb(), expected);
  // One putpixel per set dot, all in colour 7.
  int dots = 0;
  for (unsigned char b : GlyphBytes(209)) dots += __builtin_popcount(b);
  EXPECT_EQ(screen.pixels().size() - before, static_cast<std::size_t>(dots));
  for (std::size_t i = before; i < screen.pixels().size(); ++i)
    EXPECT_EQ(screen.pixels()[i].substr(screen.pixels()[i].rfind(' ')), " 7");
}

// Bit order on a record made by hand: byte 0 = 0x01 is column 0, byte 1 =
// 0x80 column 15, byte 30 = 0x80 column 7 of row 15, byte 31 = 0x01 column 8.
TEST(OutKanji, BitOrderOfAHandMadeRecord) {
  TempDir dir;
  std::string jis1 = test::FontBytes(0, kJis1Records);
  std::string rec(kRecordBytes, '\0');
  rec[0] = 0x01;
  rec[1] = static_cast<char>(0x80);
  rec[30] = static_cast<char>(0x80);
  rec[31] = 0x01;
  jis1.replace(5 * kRecordBytes, kRecordBytes, rec);
  dir.Write(kJis1File, jis1);
  FontState font;
  font.Level2Font = 0;
  CapturedConsole cap;
  Read_kjfont(font, dir.path() + "/", cap.con);
  RecordingScreen screen;
  TextCursor cur{10, 24};
  OutKanji(font, screen, cur, 5);
  EXPECT_EQ(screen.pixels(), (std::vector<std::string>{"10 20 7", "25 20 7", "17 35 7", "18 35 7"}));
}

TEST(OutKanji, BlankGlyphOnlyMovesTheCursor) {
  TempDir dir;
  std::string jis1 = test::FontBytes(0, kJis1Records);
  jis1.replace(120 * kRecordBytes, kRecordBytes, std::string(kRecordBytes, '\0'));
  dir.Write(kJis1File, jis1);
  FontState font;
  font.Level2Font = 0;
  CapturedConsole cap;
  Read_kjfont(font, dir.path() + "/", cap.con);
  RecordingScreen screen;
  TextCursor cur{-3, 7};
  OutKanji(font, screen, cur, 120);
  OutKanji(font, screen, cur, 120);
  EXPECT_TRUE(screen.pixels().empty());
  EXPECT_EQ(cur.pcol, 33);
}

// Block bounds: the record each glyph number comes from, per mode.
TEST(OutKanji, PicksTheRecordOfEachBlock) {
  struct Case {
    int mode, index, want;
  } cases[] = {
      {0, 0, 0},       {0, 1999, 1999}, {0, 2000, 2000}, {0, 3489, 3489},
      {2, 1999, 1999}, {2, 2000, 2000}, {2, 3489, 3489}, {2, 3490, 3490},
      {2, 5489, 5489}, {2, 5490, 5490}, {2, 6877, 6877}, {1, 3490, 3490},
      {1, 6877, 6877}, {1, 2000, 2000},
      // Never given by jis2index, drawn as the substitute glyph.
      {0, 3490, 3489}, {0, 6877, 3489}, {0, -1, 3489},   {2, 6878, 3489},
      {2, -2000, 3489}, {1, 6878, 3489}, {1, 3489, 3489},
  };
  Loaded modes[3] = {Loaded(0), Loaded(1), Loaded(2)};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " glyph " + std::to_string(c.index));
    ExpectDrawn(modes[c.mode].font, c.index, c.want);
  }
  EXPECT_EQ(modes[1].font.NNcache, 2);  // 3490 and 6877; nothing else entered
}

TEST(OutKanji, Mode1FetchesAGlyphOnceIntoSlot0) {
  Loaded f(1);
  EXPECT_EQ(Check_Cache(f.font, 0), -1);  // the zero entries are not filled slots
  ExpectDrawn(f.font, 4000, 4000);
  EXPECT_EQ(f.font.NNcache, 1);
  EXPECT_EQ(f.font.Ncache, 1);
  EXPECT_EQ(f.font.cache_list[0], 4000);
  EXPECT_EQ(Check_Cache(f.font, 4000), 0);
  f.CutLevel2File();
  ExpectDrawn(f.font, 4000, 4000);  // from slot 0, no read
  EXPECT_EQ(f.font.NNcache, 1);
  EXPECT_EQ(f.font.Ncache, 1);
}

TEST(OutKanji, Mode1RingReplacesTheOldestSlot) {
  Loaded f(1);
  RecordingScreen screen;
  TextCursor cur;
  for (int k = 0; k < kCacheSlots; ++k) {
    OutKanji(f.font, screen, cur, kFirstLevel2Glyph + k);
    ASSERT_EQ(f.font.NNcache, k + 1);
    ASSERT_EQ(f.font.Ncache, (k + 1) % kCacheSlots);
  }
  for (int k = 0; k < kCacheSlots; ++k)
    ASSERT_EQ(Check_Cache(f.font, kFirstLevel2Glyph + k), k);
  // Drawing cached glyphs changes nothing.
  OutKanji(f.font, screen, cur, kFirstLevel2Glyph + 7);
  EXPECT_EQ(f.font.Ncache, 0);

  ExpectDrawn(f.font, 6000, 6000);  // the 257th fetch
  EXPECT_EQ(f.font.cache_list[0], 6000);
  EXPECT_EQ(f.font.NNcache, 256);
  EXPECT_EQ(f.font.Ncache, 1);
  EXPECT_EQ(Check_Cache(f.font, kFirstLevel2Glyph), -1);
  ExpectDrawn(f.font, kFirstLevel2Glyph, kFirstLevel2Glyph);  // refetched into slot 1
  EXPECT_EQ(Check_Cache(f.font, kFirstLevel2Glyph), 1);
  EXPECT_EQ(Check_Cache(f.font, kFirstLevel2Glyph + 1), -1);
  EXPECT_EQ(f.font.Ncache, 2);
  f.CutLevel2File();
  ExpectDrawn(f.font, 6000, 6000);
  ExpectDrawn(f.font, kFirstLevel2Glyph, kFirstLevel2Glyph);
  ExpectDrawn(f.font, kFirstLevel2Glyph + 2, kFirstLevel2Glyph + 2);
}

// A level-2 file of 10 whole records and half of one more.
TEST(OutKanji, RecordPastTheEndOfAShortFileIsNeverCached) {
  TempDir dir;
  test::WriteFonts(dir, kJis1Records, -1);
  dir.Write(kJis2File, test::FontBytes(kFirstLevel2Glyph, 10) +
                           GlyphBytes(kFirstLevel2Glyph + 10).substr(0, 16));
  FontState font;
  font.Level2Font = 1;
  CapturedConsole cap;
  Read_kjfont(font, dir.path() + "/", cap.con);
  for (int round = 0; round < 2; ++round) {
    for (int index : {3500, 3501, 6877}) {
      SCOPED_TRACE("glyph " + std::to_string(index));
      ExpectDrawn(font, index, kSubstituteGlyph);
      EXPECT_EQ(font.NNcache, 0);
      EXPECT_EQ(font.Ncache, 0);
      EXPECT_EQ(Check_Cache(font, index), -1);
    }
  }
  ExpectDrawn(font, 3499, 3499);  // the last whole record still reads
  EXPECT_EQ(font.NNcache, 1);
  EXPECT_EQ(font.cache_list[0], 3499);
}

// With the ring full, a record cut short must leave the slot it would have
// gone into as it was.
TEST(OutKanji, CutRecordLeavesAFullRingIntact) {
  TempDir dir;
  test::WriteFonts(dir, kJis1Records, -1);
  dir.Write(kJis2File, test::FontBytes(kFirstLevel2Glyph, 300) +
                           GlyphBytes(kFirstLevel2Glyph + 300).substr(0, 20));
  FontState font;
  font.Level2Font = 1;
  CapturedConsole cap;
  Read_kjfont(font, dir.path() + "/", cap.con);
  RecordingScreen screen;
  TextCursor cur;
  for (int k = 0; k < kCacheSlots; ++k) OutKanji(font, screen, cur, kFirstLevel2Glyph + k);
  ASSERT_EQ(font.Ncache, 0);
  ExpectDrawn(font, kFirstLevel2Glyph + 300, kSubstituteGlyph);
  EXPECT_EQ(font.cache_list[0], kFirstLevel2Glyph);
  EXPECT_EQ(font.Ncache, 0);
  ExpectDrawn(font, kFirstLevel2Glyph, kFirstLevel2Glyph);
}

TEST(OutKanji, DotsBeyondTheScreenAreClipped) {
  Loaded f(0);
  struct {
    int x, y;
  } places[] = {{632, 100}, {-9, 100}, {300, 2}, {300, 474}, {-20, -20}, {700, 600}};
  for (const auto& p : places) {
    SCOPED_TRACE("at " + std::to_string(p.x) + "," + std::to_string(p.y));
    ExpectDrawn(f.font, 3000, 3000, p.x, p.y);
  }
}

TEST(CheckCache, FindsTheLowestFilledSlot) {
  Loaded f(1);
  f.font.cache_list[0] = 4100;
  f.font.cache_list[1] = 4200;
  f.font.cache_list[2] = 4200;
  f.font.cache_list[3] = 4300;
  f.font.NNcache = 3;
  EXPECT_EQ(Check_Cache(f.font, 4100), 0);
  EXPECT_EQ(Check_Cache(f.font, 4200), 1);
  EXPECT_EQ(Check_Cache(f.font, 4300), -1);  // slot 3 is not filled
  EXPECT_EQ(Check_Cache(f.font, 0), -1);
  FontState none;
  EXPECT_EQ(Check_Cache(none, 0), -1);
}

}  // namespace
}  // namespace zelk
