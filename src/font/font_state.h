// The kanji font: glyph store, JIS code to glyph number, glyph drawing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/graphics.h"

#ifndef ZELK_LEVEL2_FONT
#define ZELK_LEVEL2_FONT 1
#endif

namespace zelk {

constexpr int kBuiltLevel2Font = ZELK_LEVEL2_FONT;  // level-2 mode of this build
constexpr int kKanjiColor = 7;
constexpr int kSubstituteGlyph = 3489;
constexpr int kGlyphAdvance = 18;
constexpr char kJis1File[] = "k16jis1.fnt";
constexpr char kJis2File[] = "k16jis2.fnt";

// One 16x16 glyph: word r is row r, bit c of it the dot in column c.
struct Fontpack {
  uint16_t pix16[16];
};

struct FontState {
  int Level2Font = kBuiltLevel2Font;
  std::unique_ptr<Fontpack[]> fontptr1, fontptr2, fontptr3, fontptr4;
  std::unique_ptr<int[]> cache_list;
  std::FILE* fx = nullptr;  // the level-2 file, kept open in mode 1
  int Ncache = 0;
  int NNcache = 0;
  ~FontState();
};

// Loads the font files from kanjidir; returns 0 or ends the process.
int Read_kjfont(FontState& font, const std::string& kanjidir, Console& con);

// The glyph number of a JIS code (row and column without the high bit).
int jis2index(const FontState& font, unsigned hix, unsigned lox);

// Draws glyph index at (cur.pcol, cur.prow - 4), then cur.pcol += 18.
void OutKanji(FontState& font, Graphics& gr, TextCursor& cur, int index);

// The lowest cache slot holding glyph kindex, or -1.
int Check_Cache(const FontState& font, int kindex);

}  // namespace zelk
