// Drawing on a screen of palette indices, with clipping.
#include "platform/framebuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics.h"

namespace zelk {

namespace {

// Both ends count, so 3 to 5 spans 3 pixels; a reversed pair gives 0 rather than a negative size.
int SpanOf(int from, int to) { return to >= from ? to - from + 1 : 0; }

// Stores the low byte first whatever the host's byte order, and keeps only the low 16 bits of v.
void PutWord(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

unsigned GetWord(const uint8_t* p) { return p[0] | (p[1] << 8); }

}  // namespace

Framebuffer::Framebuffer(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0) {}

uint8_t Framebuffer::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Framebuffer::Clear(uint8_t color) { std::fill(pixels_.begin(), pixels_.end(), color); }

void Framebuffer::SetPixel(int x, int y, uint8_t color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = color;
}

void Framebuffer::Rectangle(int left, int top, int right, int bottom, int thickness,
                            uint8_t color) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Half the thickness goes to either side of the edge: 3 gives half = 1, so an edge at 10 covers
  // 9 to 11. A thickness below 1 counts as 1.
  int half = std::max(thickness, 1) / 2;
  auto fill = [&](int x0, int y0, int x1, int y1) {
    // Clipping the loop bounds is what makes the unchecked index below valid; an edge wholly off
    // the screen leaves an empty loop.
    for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x)
        pixels_[static_cast<size_t>(y) * width_ + x] = color;
  };
  // The horizontal edges run half past both corners, which fills the corner squares. The overlap
  // with the vertical edges only rewrites the same colour.
  fill(left - half, top - half, right + half, top + half);        // top edge
  fill(left - half, bottom - half, right + half, bottom + half);  // bottom edge
  fill(left - half, top - half, left + half, bottom + half);      // left edge
  fill(right - half, top - half, right + half, bottom + half);    // right edge
}

void Framebuffer::Text(int x, int y, const char* text, uint8_t color) {
  for (int cell = 0; text[cell] != '\0'; ++cell) {
    const uint8_t* rows = Font8x8(static_cast<unsigned char>(text[cell]));
    // Text never wraps: with x = 10 the fourth byte starts at 34, and SetPixel drops the dots
    // beyond the screen.
    int cx = x + cell * kTextCell;
    for (int r = 0; r < kTextCell; ++r)
      for (int c = 0; c < kTextCell; ++c)
        if (rows[r] & (0x80 >> c)) SetPixel(cx + c, y + r, color);
  }
}

unsigned Framebuffer::ImageSize(int left, int top, int right, int bottom) const {
  return kImageHeaderBytes +
         static_cast<unsigned>(SpanOf(left, right)) * static_cast<unsigned>(SpanOf(top, bottom));
}

// Fills exactly ImageSize bytes for the same corners. Pixels off the screen are stored as 0
// through at(), so the rows keep their full width.
void Framebuffer::GetImage(int left, int top, int right, int bottom, void* buf) const {
  auto* out = static_cast<uint8_t*>(buf);
  int w = SpanOf(left, right);
  int h = SpanOf(top, bottom);
  PutWord(out, static_cast<unsigned>(w));
  PutWord(out + 2, static_cast<unsigned>(h));
  uint8_t* p = out + kImageHeaderBytes;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *p++ = at(left + x, top + y);
}

void Framebuffer::PutImage(int x, int y, const void* buf) {
  const auto* in = static_cast<const uint8_t*>(buf);
  int w = static_cast<int>(GetWord(in));
  int h = static_cast<int>(GetWord(in + 2));
  const uint8_t* p = in + kImageHeaderBytes;
  // The size comes from the header in buf, so buf must hold a whole saved image. p advances for
  // clipped pixels too, which keeps later rows aligned.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) SetPixel(x + c, y + r, *p++);
}

}  // namespace zelk
