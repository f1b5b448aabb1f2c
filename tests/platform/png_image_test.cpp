// PNG snapshots: palette colours out, the same pixels back in.
#include "platform/png_image.h"

#include <gtest/gtest.h>

#include "platform/palette.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

TEST(Palette, IsTheStandardVgaPalette) {
  // Entries are 0xRRGGBB in colour number order. Colour 6 is brown, AA5500, and breaks the pattern
  // of its neighbours: plain dark yellow would be AAAA00.
  const uint32_t expected[kPaletteSize] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA,
                                           0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < kPaletteSize; ++i) {
    Rgb c = kVgaPalette[i];
    EXPECT_EQ(static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b), expected[i]) << "colour " << i;
  }
}

TEST(PngImage, WrittenScreenReadsBackInPaletteColours) {
  test::TempDir dir;
  Framebuffer fb(37, 11);  // odd sizes catch row-stride mistakes
  // Neighbours differ by 3 across and 1 down, modulo 16, so a picture shifted by a pixel or a row
  // does not match. Any 16 pixels in a row show all 16 colours.
  for (int y = 0; y < fb.height(); ++y)
    for (int x = 0; x < fb.width(); ++x) fb.SetPixel(x, y, static_cast<uint8_t>((x * 3 + y) % 16));
  std::string error;
  ASSERT_TRUE(WritePng(dir.File("s.png"), RenderScreen(fb), &error)) << error;
  PngImage back;
  ASSERT_TRUE(ReadPng(dir.File("s.png"), &back, &error)) << error;
  ASSERT_EQ(back.width, 37);
  ASSERT_EQ(back.height, 11);
  ASSERT_EQ(back.rgb.size(), 37u * 11 * 3);
  for (int y = 0; y < fb.height(); ++y)
    for (int x = 0; x < fb.width(); ++x) {
      // Rows are packed with no padding, three bytes to a pixel: (2, 1) starts at (1 * 37 + 2) * 3
      // = 117.
      const uint8_t* p = &back.rgb[(static_cast<size_t>(y) * back.width + x) * 3];
      ASSERT_EQ((Rgb{p[0], p[1], p[2]}), kVgaPalette[fb.at(x, y)]) << x << "," << y;
    }
}

TEST(PngImage, FailuresSayWhy) {
  test::TempDir dir;
  PngImage image;
  std::string error;
  EXPECT_FALSE(ReadPng(dir.File("missing.png"), &image, &error));
  EXPECT_NE(error, "");
  // Emptied so that the last failure's text cannot satisfy the next check.
  error.clear();
  EXPECT_FALSE(ReadPng(dir.Write("text.png", "not a picture at all"), &image, &error));
  EXPECT_NE(error, "");
  error.clear();
  EXPECT_FALSE(WritePng(dir.File("no/such/folder/s.png"), RenderScreen(Framebuffer(4, 4)), &error));
  EXPECT_NE(error, "");
  // A 4 by 4 picture needs 48 bytes of colour and this has 5. The size must be checked before the
  // rows are read.
  PngImage wrong{4, 4, std::vector<uint8_t>(5)};
  EXPECT_FALSE(WritePng(dir.File("w.png"), wrong));
}

}  // namespace
}  // namespace zelk
