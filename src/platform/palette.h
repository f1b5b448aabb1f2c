// The 16 colours of the screen: palette number to red, green and blue.
#pragma once

#include <array>
#include <cstdint>

namespace zelk {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

constexpr int kPaletteSize = 16;

// The standard VGA text palette.
constexpr std::array<Rgb, kPaletteSize> kVgaPalette = {{
    {0x00, 0x00, 0x00},  // 0 black (the background)
    {0x00, 0x00, 0xAA},  // 1 blue
    {0x00, 0xAA, 0x00},  // 2 green
    {0x00, 0xAA, 0xAA},  // 3 cyan
    {0xAA, 0x00, 0x00},  // 4 red
    {0xAA, 0x00, 0xAA},  // 5 magenta
    {0xAA, 0x55, 0x00},  // 6 brown
    {0xAA, 0xAA, 0xAA},  // 7 light grey
    {0x55, 0x55, 0x55},  // 8 dark grey
    {0x55, 0x55, 0xFF},  // 9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white (the drawing colour)
}};

// The colour of a palette number; only its low four bits count.
constexpr Rgb PaletteColor(unsigned index) { return kVgaPalette[index % kPaletteSize]; }

}  // namespace zelk
