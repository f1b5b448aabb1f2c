// Builds the two 16-dot font files from a BDF bitmap font.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "font/font_state.h"
#include "mkfont/bdf.h"

namespace zelk::mkfont {

constexpr int kGlyphCount = kLastGlyph + 1;  // glyph numbers 0 to 6877

// The JIS code (row << 8 | column) of every glyph number, 0 for the
// glyphs no code selects (108-146, 492-523, 3489). Made by running the
// viewer's own jis2index over the whole code table.
std::vector<unsigned> GlyphCodes();

// The substitute glyph: a crossed box.
Fontpack SubstituteGlyph();

struct BuiltFont {
  std::vector<Fontpack> glyphs;     // kGlyphCount records
  int found = 0;                    // codes the font had a glyph for
  std::vector<unsigned> missing;    // codes that got the substitute glyph, in glyph order
};

// Places the font's glyph of each JIS code in its record. Throws
// InputError for a font of another size, an unknown registry, or a glyph
// that does not fit the 16x16 cell.
BuiltFont BuildFont(const BdfFont& font);

// "0x2221-0x222E, 0x2F21" for codes in glyph order, consecutive ones as ranges.
std::string CodeRanges(const std::vector<unsigned>& codes);

// Writes OUTDIR/k16jis1.fnt and k16jis2.fnt through temporary files in
// outdir that are renamed only once both are whole. Throws InputError.
void WriteFontFiles(const std::vector<Fontpack>& glyphs, const std::string& outdir);

// One record as 16 rows of '#' (set) and '.' (clear), each row ended by '\n'.
std::string ShowRecord(const Fontpack& glyph);

// The command: "FONT.bdf OUTDIR" or "--show FILE.fnt RECORD". Returns the
// exit status: 0, 1 for a fault in the input or output, 2 for bad usage.
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

int Main(int argc, char** argv);

}  // namespace zelk::mkfont
