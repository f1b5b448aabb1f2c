// Font files for tests: a distinct dot pattern in every record, written byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "font/font_state.h"
#include "platform/framebuffer.h"
#include "support/captured_console.h"
#include "support/temp_dir.h"

namespace zelk::test {

// The 32 file bytes of test glyph g: bytes 0 and 1 hold g + 1 (so every
// record differs), the rest a pattern with dots in both halves of a row.
inline std::string GlyphBytes(int g) {
  std::string bytes(kRecordBytes, '\0');
  const unsigned tag = static_cast<unsigned>(g) + 1;
  bytes[0] = static_cast<char>(tag & 0xFF);
  bytes[1] = static_cast<char>(tag >> 8);
  unsigned h = tag * 2654435761u;
  for (std::size_t i = 2; i < kRecordBytes; ++i) {
    h = h * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(h >> 16);
  }
  return bytes;
}

// Records of glyphs first to first + count - 1.
inline std::string FontBytes(int first, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += GlyphBytes(first + k);
  return out;
}

// Writes k16jis1.fnt of jis1 records and, unless jis2 < 0, k16jis2.fnt of
// jis2 records (both numbered as the program numbers glyphs).
inline void WriteFonts(const TempDir& dir, int jis1, int jis2) {
  dir.Write(kJis1File, FontBytes(0, jis1));
  if (jis2 >= 0) dir.Write(kJis2File, FontBytes(kFirstLevel2Glyph, jis2));
}


// Paints the dots of a 32-byte record, read straight from its bytes (byte
// 2r columns 0-7, 2r + 1 columns 8-15, least significant bit leftmost),
// with its top-left corner at (x, y), into an expected framebuffer.
inline void PaintRecord(Framebuffer& fb, int x, int y, const std::string& bytes, int color) {
  for (int r = 0; r < 16; ++r)
    for (int half = 0; half < 2; ++half) {
      const unsigned char b = static_cast<unsigned char>(bytes[2 * r + half]);
      for (int bit = 0; bit < 8; ++bit)
        if (b & (1u << bit)) fb.SetPixel(x + 8 * half + bit, y + r, static_cast<uint8_t>(color));
    }
}

// Lists the pixels where two framebuffers differ (at most a few).
inline std::string Differences(const Framebuffer& got, const Framebuffer& want) {
  std::string out;
  int shown = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x)
      if (got.at(x, y) != want.at(x, y) && shown++ < 8)
        out += "(" + std::to_string(x) + "," + std::to_string(y) + ") got " +
               std::to_string(got.at(x, y)) + " want " + std::to_string(want.at(x, y)) + "; ";
  return out;
}

}  // namespace zelk::test
