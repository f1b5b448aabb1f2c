// Drawing on the framebuffer: clipping, thick rectangles, saved images.
#include "platform/framebuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelk {
namespace {

TEST(Framebuffer, ClipsDrawingOutsideTheScreen) {
  Framebuffer fb(16, 8);
  // The first three dots lie one step past the left, right and bottom edges; only (15, 7), the
  // last dot of the screen, is inside. A count of one also shows that nothing wrapped round, as
  // (16, 0) would to (0, 1) in a row-by-row buffer.
  fb.SetPixel(-1, 0, 7);
  fb.SetPixel(16, 0, 7);
  fb.SetPixel(0, 8, 7);
  fb.SetPixel(15, 7, 7);
  int set = 0;
  for (uint8_t p : fb.pixels()) set += p != 0;
  EXPECT_EQ(set, 1);
  EXPECT_EQ(fb.at(15, 7), 7);
  EXPECT_EQ(fb.at(16, 7), 0);
}

TEST(Framebuffer, SavedImageRestoresTheRectangleExactly) {
  Framebuffer fb(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) fb.SetPixel(x, y, static_cast<uint8_t>((x + y) % 16));
  // Both corners belong to the rectangle: columns 2 to 9 are 8, rows 3 to 5 are 3, so 24 dots
  // follow 4 bytes of header.
  std::vector<uint8_t> saved(fb.ImageSize(2, 3, 9, 5));
  EXPECT_EQ(saved.size(), 4u + 8 * 3);
  fb.GetImage(2, 3, 9, 5, saved.data());
  Framebuffer other(32, 32);
  other.PutImage(20, 1, saved.data());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(other.at(20 + x, 1 + y), fb.at(2 + x, 3 + y));
  EXPECT_EQ(other.at(19, 1), 0);
  EXPECT_EQ(other.at(28, 1), 0);
}

TEST(Framebuffer, ThickRectangleIsCentredOnItsEdges) {
  Framebuffer fb(20, 20);
  // With thickness 3 the edge at 5 covers 4 to 6, and the edge at 14 covers 13 to 15.
  fb.Rectangle(5, 5, 14, 14, 3, 15);
  EXPECT_EQ(fb.at(4, 9), 15);
  EXPECT_EQ(fb.at(6, 9), 15);
  EXPECT_EQ(fb.at(7, 9), 0);
  EXPECT_EQ(fb.at(3, 9), 0);
  EXPECT_EQ(fb.at(15, 15), 15);
  EXPECT_EQ(fb.at(10, 10), 0);
}

// The dots that Text should set for text at (x, y), straight from the font.
bool FontDot(const char* text, int x, int y, int px, int py) {
  int col = px - x, row = py - y;
  // Negative columns must go before the division, since -1 / 8 is 0 and would pick the first
  // character.
  if (col < 0 || row < 0 || row >= 8) return false;
  int cell = col / 8;
  if (cell >= static_cast<int>(std::string(text).size())) return false;
  // For text at x 3, dot 12 is column 9: cell 1, mask 0x40.
  return Font8x8(static_cast<unsigned char>(text[cell]))[row] & (0x80 >> (col % 8));
}

TEST(Framebuffer, TextDrawsFontCellsEightDotsApart) {
  Framebuffer fb(40, 12);
  fb.Text(3, 2, "Ag\\\x01", 15);
  int set = 0;
  for (int y = 0; y < fb.height(); ++y)
    for (int x = 0; x < fb.width(); ++x) {
      EXPECT_EQ(fb.at(x, y), FontDot("Ag\\\x01", 3, 2, x, y) ? 15 : 0) << x << "," << y;
      set += fb.at(x, y) != 0;
    }
  // Guards against a blank font, with which the comparison above would hold for an empty screen.
  EXPECT_GT(set, 30);
}

TEST(Framebuffer, TextSetsDotsOnlyAndLeavesTheRestAlone) {
  Framebuffer fb(16, 8);
  fb.Clear(4);
  fb.Text(0, 0, "I", 15);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(fb.at(x, y), FontDot("I", 0, 0, x, y) ? 15 : 4);
}

TEST(Framebuffer, TextIsClippedAtEveryEdge) {
  struct Case {
    int x, y;
  } cases[] = {{-5, 2}, {-12, 0}, {10, -3}, {14, 6}, {-4, -4}, {30, 30}, {-100, 3}};
  for (const Case& c : cases) {
    Framebuffer fb(20, 10);
    fb.Text(c.x, c.y, "WMW", 15);
    for (int y = 0; y < fb.height(); ++y)
      for (int x = 0; x < fb.width(); ++x)
        ASSERT_EQ(fb.at(x, y), FontDot("WMW", c.x, c.y, x, y) ? 15 : 0)
            << "text at " << c.x << "," << c.y << ": dot " << x << "," << y;
  }
}

}  // namespace
}  // namespace zelk
