// A screen of palette indices and the drawing every screen shares.
#pragma once

#include <cstdint>
#include <vector>

namespace zelk {

class Framebuffer {
 public:
  Framebuffer(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // The colour at (x, y); 0 outside the screen.
  uint8_t at(int x, int y) const;
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  void Clear(uint8_t color);
  void SetPixel(int x, int y, uint8_t color);  // clipped
  // An outline whose lines are thickness pixels wide, centred on the edges.
  void Rectangle(int left, int top, int right, int bottom, int thickness, uint8_t color);
  // Text in 8x8 cells from (x, y); set dots only, the rest left alone.
  void Text(int x, int y, const char* text, uint8_t color);

  // The saved-image form of graphics.h: width, height, then the pixels.
  unsigned ImageSize(int left, int top, int right, int bottom) const;
  void GetImage(int left, int top, int right, int bottom, void* buf) const;
  void PutImage(int x, int y, const void* buf);

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

// The 8 rows of the built-in font's glyph for byte c, bit 7 the leftmost
// dot. Bytes without a glyph of their own give a placeholder cell.
const uint8_t* Font8x8(unsigned char c);

}  // namespace zelk
