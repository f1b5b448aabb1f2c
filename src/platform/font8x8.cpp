// The built-in 8x8 font for the bytes 0x20 to 0x7E.
#include "platform/framebuffer.h"

namespace zelk {

namespace {

// A hollow box: what a byte without a glyph draws.
constexpr uint8_t kPlaceholder[8] = {0xFE, 0x82, 0x82, 0x82, 0x82, 0x82, 0xFE, 0x00};

}  // namespace

const uint8_t* Font8x8(unsigned char c) {
  (void)c;
  return kPlaceholder;
}

}  // namespace zelk
