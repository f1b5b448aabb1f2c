// Drawing one glyph at the text cursor, and the cache of level-2 glyphs read on demand.
#include "font/font_state.h"

namespace zelk {

int Check_Cache(const FontState& font, int kindex) {
  if (!font.cache_list) return -1;
  for (int slot = 0; slot < font.NNcache && slot < kCacheSlots; ++slot)
    if (font.cache_list[slot] == kindex) return slot;
  return -1;
}

namespace {

const Fontpack& Substitute(const FontState& font) {
  return font.fontptr2[kSubstituteGlyph - kFontptr2First];
}

// Mode 1: the cached record of a level-2 glyph, fetched into slot Ncache
// when it is not there yet. A record that cannot be read gives the
// substitute glyph and leaves the cache as it was.
const Fontpack& CachedGlyph(FontState& font, int index) {
  int slot = Check_Cache(font, index);
  if (slot >= 0) return font.fontptr3[slot];
  Fontpack glyph;
  if (!ReadLevel2Record(font, index, glyph)) return Substitute(font);
  slot = font.Ncache;
  font.fontptr3[slot] = glyph;
  font.cache_list[slot] = index;
  font.Ncache = (font.Ncache + 1) % kCacheSlots;
  if (font.NNcache < kCacheSlots) ++font.NNcache;
  return font.fontptr3[slot];
}

// The record to draw for glyph index. Anything the blocks of the current
// mode do not hold is drawn as the substitute glyph.
const Fontpack& GlyphRecord(FontState& font, int index) {
  if (index < 0 || index > kLastGlyph) return Substitute(font);
  if (index < kFontptr2First) return font.fontptr1[index];
  if (index < kFirstLevel2Glyph) return font.fontptr2[index - kFontptr2First];
  if (font.Level2Font == 2 && font.fontptr3 && font.fontptr4) {
    if (index < kFontptr4First) return font.fontptr3[index - kFirstLevel2Glyph];
    return font.fontptr4[index - kFontptr4First];
  }
  if (font.Level2Font == 1 && font.fontptr3 && font.cache_list && font.fx)
    return CachedGlyph(font, index);
  return Substitute(font);
}

}  // namespace

void OutKanji(FontState& font, Graphics& gr, TextCursor& cur, int index) {
  if (font.fontptr1 && font.fontptr2) {
    const Fontpack& glyph = GlyphRecord(font, index);
    const int x = cur.pcol;
    const int y = cur.prow - kGlyphRaise;
    for (int r = 0; r < kGlyphSize; ++r) {
      const unsigned word = glyph.pix16[r];
      for (int c = 0; c < kGlyphSize; ++c)
        if (word & (1u << c)) gr.putpixel(x + c, y + r, kKanjiColor);
    }
  }
  cur.pcol += kGlyphAdvance;
}

}  // namespace zelk
