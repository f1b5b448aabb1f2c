// Drawing on the framebuffer: clipping, thick rectangles, saved images.
#include "platform/framebuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelk {
namespace {

TEST(Framebuffer, ClipsDrawingOutsideTheScreen) {
  Framebuffer fb(16, 8);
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
  fb.Rectangle(5, 5, 14, 14, 3, 15);
  EXPECT_EQ(fb.at(4, 9), 15);
  EXPECT_EQ(fb.at(6, 9), 15);
  EXPECT_EQ(fb.at(7, 9), 0);
  EXPECT_EQ(fb.at(3, 9), 0);
  EXPECT_EQ(fb.at(15, 15), 15);
  EXPECT_EQ(fb.at(10, 10), 0);
}

}  // namespace
}  // namespace zelk
