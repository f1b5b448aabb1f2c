// Kanji and kana from the quick-start font files drawn at known places, checked dot for dot against the files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "font/font_state.h"
#include "font_files.h"
#include "platform/headless_screen.h"
#include "platform/png_image.h"
#include "platform/recording_screen.h"
#include "support/euc.h"

namespace zelk {
namespace {

using test::CapturedConsole;
using test::TempDir;

std::string DataDir() {
  const char* dir = std::getenv("ZELK_DATA_DIR");
  EXPECT_NE(dir, nullptr) << "ZELK_DATA_DIR is not set";
  return dir ? std::string(dir) + "/" : std::string();
}

// A line of text at (x, y): each EUC-JP pair through jis2index and OutKanji.
struct Line {
  int x, y;
  const char* utf8;
};

// Kana, level-1 and level-2 kanji (弌 is the first level-2 kanji, 熙 is
// 0x7424, the last glyph), a code without a glyph (─, box drawing), and a
// line that runs off the right edge.
const Line kLines[] = {
    {40, 100, "漢字かなカナ"},
    {10, 4, "弌丐丕熙─"},
    {600, 300, "日本語"},
};

// The expected screen: each glyph's record taken from the file bytes.
Framebuffer Expected(const FontState& font, int width, int height) {
  const std::string jis1 = TempDir::Read(DataDir() + kJis1File);
  const std::string jis2 = TempDir::Read(DataDir() + kJis2File);
  Framebuffer fb(width, height);
  for (const Line& line : kLines) {
    const std::string euc = test::Euc(line.utf8);
    int x = line.x;
    for (std::size_t i = 0; i + 1 < euc.size(); i += 2, x += 18) {
      const int g = jis2index(font, static_cast<unsigned char>(euc[i]) - 0x80u,
                              static_cast<unsigned char>(euc[i + 1]) - 0x80u);
      const std::string rec = g < kFirstLevel2Glyph ? jis1.substr(g * kRecordBytes, kRecordBytes)
                                                    : jis2.substr((g - kFirstLevel2Glyph) * kRecordBytes, kRecordBytes);
      test::PaintRecord(fb, x, line.y - 4, rec, kKanjiColor);
    }
  }
  return fb;
}

void DrawLines(FontState& font, Graphics& gr) {
  for (const Line& line : kLines) {
    const std::string euc = test::Euc(line.utf8);
    TextCursor cur{line.x, line.y};
    for (std::size_t i = 0; i + 1 < euc.size(); i += 2)
      OutKanji(font, gr, cur, jis2index(font, static_cast<unsigned char>(euc[i]) - 0x80u,
                                        static_cast<unsigned char>(euc[i + 1]) - 0x80u));
  }
}

TEST(Snapshot, RealFontDrawnDotForDotInEachMode) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    FontState font;
    font.Level2Font = mode;
    CapturedConsole cap;
    ASSERT_EQ(Read_kjfont(font, DataDir(), cap.con), 0);
    ASSERT_EQ(font.Level2Font, mode) << cap.Err();
    RecordingScreen screen;
    DrawLines(font, screen);
    const Framebuffer want = Expected(font, screen.fb().width(), screen.fb().height());
    EXPECT_TRUE(screen.fb().pixels() == want.pixels()) << test::Differences(screen.fb(), want);
    int lit = 0;
    for (uint8_t p : want.pixels()) lit += p != 0;
    EXPECT_GT(lit, 500);  // the glyphs really have dots
  }
}

// The same drawing on the headless screen: its PNG snapshot shows every
// glyph dot in light grey (#AAAAAA) and nothing else lit.
TEST(Snapshot, HeadlessPngMatchesTheFontFiles) {
  FontState font;
  font.Level2Font = 1;
  CapturedConsole cap;
  ASSERT_EQ(Read_kjfont(font, DataDir(), cap.con), 0);
  TempDir shots;
  HeadlessScreen screen(shots.path());
  int driver = kDetect, mode = 0;
  screen.initgraph(&driver, &mode, "");
  ASSERT_EQ(screen.graphresult(), kGrOk);
  DrawLines(font, screen);
  screen.closegraph();

  PngImage png;
  std::string error;
  ASSERT_TRUE(ReadPng(shots.File("last.png"), &png, &error)) << error;
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  const Framebuffer want = Expected(font, 640, 480);
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t* p = &png.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
      const uint8_t v = want.at(x, y) == kKanjiColor ? 0xAA : 0x00;
      if (p[0] != v || p[1] != v || p[2] != v) {
        if (wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(p[0]) << ","
                                       << int(p[1]) << "," << int(p[2]);
      }
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace zelk
