// The worked entry drawn on the headless screen, checked dot for dot in its PNG snapshot.
#include <gtest/gtest.h>

#include "lookup_scene.h"
#include "platform/headless_screen.h"
#include "platform/png_image.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

TEST(LookupSnapshot, WorkedEntryInTheHeadlessPng) {
  Scene sc(Euc("猫 [ね] /cat/feline/\n"));
  TempDir shots;
  HeadlessScreen screen(shots.path(), -1);
  int driver = kDetect, mode = 0;
  screen.initgraph(&driver, &mode, "");
  ASSERT_EQ(screen.graphresult(), kGrOk);
  LookupContext ctx{sc.look, sc.dict, sc.input, sc.drv, sc.font, screen, screen, sc.cur};
  const uint32_t m = sc.At("cat");
  sc.cur.pcol = kLeftMargin;
  sc.cur.prow = kFirstRow;
  DrawEntry(ctx, m, sc.LineOf(m));
  screen.closegraph();

  // What the screen must hold: the letters in the drawing colour, each test
  // glyph (a dot at its corner, its number in the row below) in colour 7.
  Framebuffer want(640, 480);
  auto text = [&](int x, const char* s) { want.Text(x, 20, s, kDrawColor); };
  auto glyph = [&](int x, const std::string& ch) {
    const std::string g = sc.G(ch);
    const int number = std::stoi(g.substr(1));
    want.SetPixel(x, 16, kKanjiColor);
    for (int c = 0; c < 16; ++c)
      if (number >> c & 1) want.SetPixel(x + c, 17, kKanjiColor);
  };
  text(10, "c"), text(18, "a"), text(26, "t");
  glyph(36, "【"), glyph(54, "猫"), glyph(72, "】");
  text(83, " ");
  glyph(84, "（"), glyph(102, "ね"), glyph(120, "）");
  text(131, " "), text(139, "c"), text(147, "a"), text(155, "t"), text(163, ", ");
  text(179, "feline");

  PngImage png;
  std::string error;
  ASSERT_TRUE(ReadPng(shots.File("last.png"), &png, &error)) << error;
  const PngImage expected = RenderScreen(want);
  ASSERT_EQ(png.width, expected.width);
  ASSERT_EQ(png.height, expected.height);
  int wrong = 0;
  for (std::size_t i = 0; i < png.rgb.size(); i += 3) {
    if (png.rgb[i] != expected.rgb[i] || png.rgb[i + 1] != expected.rgb[i + 1] ||
        png.rgb[i + 2] != expected.rgb[i + 2]) {
      const int pixel = static_cast<int>(i / 3);
      if (wrong++ < 5) ADD_FAILURE() << "pixel " << pixel % 640 << "," << pixel / 640;
    }
  }
  EXPECT_EQ(wrong, 0);
  int lit = 0;
  for (uint8_t p : want.pixels()) lit += p != 0;
  EXPECT_GT(lit, 100);  // the letters and glyphs really have dots
  EXPECT_EQ(sc.drv.klast, 147);
}

}  // namespace
}  // namespace zelk::test
