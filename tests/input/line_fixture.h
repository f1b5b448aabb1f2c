// A search line on the recording screen: scripted keys, a font whose glyphs tell their number.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "font/font_state.h"
#include "input/input_state.h"
#include "platform/recording_screen.h"

namespace zelk::test {

// Key script: words separated by spaces. Enter, BS, Space, F1, F2, F3, Up,
// Left and Del name keys; any other word is typed as its bytes.
inline std::string Keys(const std::string& script) {
  std::istringstream words(script);
  std::string w, out;
  while (words >> w) {
    if (w == "Enter") out += '\r';
    else if (w == "BS") out += '\b';
    else if (w == "Space") out += ' ';
    else if (w == "F1") out += std::string("\0\x3b", 2);
    else if (w == "F2") out += std::string("\0\x3c", 2);
    else if (w == "F3") out += std::string("\0\x3d", 2);
    else if (w == "Up") out += std::string("\0\x48", 2);
    else if (w == "Left") out += std::string("\0\x4b", 2);
    else if (w == "Del") out += std::string("\0\x53", 2);
    else out += w;
  }
  return out;
}

// Glyph g of the test font: row 0 holds g, row 1 its complement, row 15 is
// full, so a glyph read back from the screen gives its number only when it
// stands exactly at the place looked at.
constexpr int kTestGlyphDots = 32;

class SearchLine {
 public:
  explicit SearchLine(int driver = kVgaDriver, int mode = kVgaHiMode) : screen(driver, mode) {
    int d = driver, m = mode;
    screen.initgraph(&d, &m, "");
    drv.maxx = screen.getmaxx();
    drv.maxy = screen.getmaxy();
    drv.prowa = drv.maxy - 14;
    Capture(drv.blank, 7, 7);
    Capture(drv.lblank, 28, 7);
    font.Level2Font = 0;
    font.fontptr1 = std::make_unique<Fontpack[]>(2000);
    font.fontptr2 = std::make_unique<Fontpack[]>(1490);
    for (int g = 0; g < 3490; ++g) {
      Fontpack& p = g < 2000 ? font.fontptr1[g] : font.fontptr2[g - 2000];
      p = Fontpack{};
      p.pix16[0] = static_cast<uint16_t>(g);
      p.pix16[1] = static_cast<uint16_t>(~g);
      p.pix16[15] = 0xFFFF;
    }
    cur.prow = drv.maxy - 16;
    screen.ClearCalls();
  }

  // Runs the editor over the keys of script, which must end the line.
  void Type(const std::string& script) {
    screen.AddKeys(Keys(script));
    cur.prow = drv.maxy - 16;
    RunLineEditor(ctx);
    EXPECT_EQ(screen.KeysLeft(), 0u) << "keys after the line's Enter: " << script;
  }

  // A new pass: the screen cleared, the record emptied.
  void NewPass() {
    screen.cleardevice();
    screen.ClearCalls();
    drv.wild = 0;
  }

  std::string sch() const { return input.sch; }

  // The glyph number standing with its top-left corner at (x, y), or -1.
  int GlyphAt(int x, int y) const {
    auto row = [&](int r) {
      unsigned v = 0;
      for (int c = 0; c < 16; ++c)
        if (screen.fb().at(x + c, y + r) == kKanjiColor) v |= 1u << c;
      return v;
    };
    const unsigned g = row(0);
    if (row(1) != (~g & 0xFFFF) || row(15) != 0xFFFF) return -1;
    return static_cast<int>(g);
  }

  // The kana echo read back from the screen as EUC-JP, from maxx - 300 on
  // at y maxy - 20, 18 pixels a kana, up to the first place without a glyph.
  std::string KanaEcho() const {
    std::string out;
    for (int x = drv.maxx - 300; x + 16 <= drv.maxx + 1; x += 18) {
      const int g = GlyphAt(x, drv.maxy - 20);
      if (g < 0) break;
      out += EucOfGlyph(g);
    }
    return out;
  }

  // The calls other than key reads, in order.
  std::vector<std::string> Drawing() const {
    std::vector<std::string> out;
    for (const std::string& c : screen.calls())
      if (c.rfind("getch", 0) != 0) out.push_back(c);
    return out;
  }

  // Where the font's files keep the kana and the row-1 symbols.
  static std::string EucOfGlyph(int g) {
    auto pair = [](int row, int col) {
      return std::string{static_cast<char>(row), static_cast<char>(col)};
    };
    if (g >= 209 && g <= 291) return pair(0xA4, 0xA1 + g - 209);
    if (g >= 292 && g <= 377) return pair(0xA5, 0xA1 + g - 292);
    if (g >= 0 && g <= 93) return pair(0xA1, 0xA1 + g);
    return "<glyph " + std::to_string(g) + ">";
  }

  RecordingScreen screen;
  InputState input;
  ScreenState drv;
  FontState font;
  TextCursor cur;
  InputContext ctx{input, drv, font, screen, screen, cur};

 private:
  void Capture(std::vector<uint8_t>& image, int right, int bottom) {
    image.resize(screen.imagesize(0, 0, right, bottom));
    screen.getimage(0, 0, right, bottom, image.data());
  }
};

}  // namespace zelk::test
