// The font files and the glyph store (placeholder).
#include "font/font_state.h"

namespace zelk {

FontState::~FontState() {
  if (fx) std::fclose(fx);
}

int Read_kjfont(FontState& font, const std::string& kanjidir, Console& con) {
  (void)font, (void)kanjidir, (void)con;
  return 0;
}
int jis2index(const FontState& font, unsigned hix, unsigned lox) { (void)font, (void)hix, (void)lox; return kSubstituteGlyph; }
void OutKanji(FontState& font, Graphics& gr, TextCursor& cur, int index) { (void)font, (void)gr, (void)index; cur.pcol += kGlyphAdvance; }
int Check_Cache(const FontState& font, int kindex) { (void)font, (void)kindex; return -1; }

}  // namespace zelk
