// The built-in 8x8 font: every printable byte has its own glyph, the rest a placeholder.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>

#include "platform/framebuffer.h"

namespace zelk {
namespace {

using Rows = std::array<uint8_t, 8>;

Rows GlyphOf(unsigned char c) {
  Rows rows;
  std::memcpy(rows.data(), Font8x8(c), rows.size());
  return rows;
}

bool Blank(const Rows& rows) {
  for (uint8_t r : rows)
    if (r) return false;
  return true;
}

TEST(Font8x8, EveryPrintableByteHasItsOwnGlyph) {
  std::map<Rows, int> seen;
  for (int c = 0x20; c <= 0x7E; ++c) {
    Rows rows = GlyphOf(static_cast<unsigned char>(c));
    EXPECT_EQ(Blank(rows), c == ' ') << "byte 0x" << std::hex << c;
    auto [it, fresh] = seen.emplace(rows, c);
    EXPECT_TRUE(fresh) << "0x" << std::hex << c << " looks like 0x" << it->second;
  }
}

TEST(Font8x8, BytesWithoutAGlyphDrawThePlaceholder) {
  Rows placeholder = GlyphOf(0x00);
  EXPECT_FALSE(Blank(placeholder));
  for (int c = 0x20; c <= 0x7E; ++c)
    EXPECT_NE(GlyphOf(static_cast<unsigned char>(c)), placeholder) << "byte 0x" << std::hex << c;
  for (int c : {0x01, 0x0A, 0x0D, 0x1F, 0x7F, 0x80, 0xA4, 0xFF})
    EXPECT_EQ(GlyphOf(static_cast<unsigned char>(c)), placeholder) << "byte 0x" << std::hex << c;
}

// Text is drawn in cells 8 dots apart; a glyph that reached the last column
// would run into the next character.
TEST(Font8x8, GlyphsLeaveTheRightColumnClear) {
  for (int c = 0x20; c <= 0x7E; ++c)
    for (uint8_t row : GlyphOf(static_cast<unsigned char>(c)))
      EXPECT_EQ(row & 0x01, 0) << "byte 0x" << std::hex << c;
}

}  // namespace
}  // namespace zelk
