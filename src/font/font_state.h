// The kanji font: glyph store, JIS code to glyph number, glyph drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/graphics.h"

#ifndef ZELK_LEVEL2_FONT
#define ZELK_LEVEL2_FONT 1
#endif

namespace zelk {

constexpr int kBuiltLevel2Font = ZELK_LEVEL2_FONT;  // level-2 mode of this build
static_assert(kBuiltLevel2Font >= 0 && kBuiltLevel2Font <= 2,
              "the level-2 font mode is 0 (none), 1 (cached reads) or 2 (loaded whole)");
constexpr int kKanjiColor = 7;
constexpr int kGlyphAdvance = 18;  // 16 columns of glyph and 2 blank ones
constexpr int kGlyphRaise = 4;     // a glyph's top is this far above prow
constexpr int kGlyphSize = 16;     // dots across and down
constexpr char kJis1File[] = "k16jis1.fnt";
constexpr char kJis2File[] = "k16jis2.fnt";

// Font file layout; glyph_store.cpp describes it in full.
constexpr std::size_t kRecordBytes = 32;
constexpr int kJis1Records = 3490;        // glyphs 0 to 3489
constexpr int kJis2Records = 3388;        // glyphs 3490 to 6877
constexpr int kFirstLevel2Glyph = 3490;
constexpr int kLastGlyph = 6877;
constexpr int kSubstituteGlyph = 3489;    // drawn for every code without a glyph

// The glyph blocks: records each, and the glyph number of record 0.
constexpr int kFontptr1Records = 2000;    // glyphs 0-1999
constexpr int kFontptr2Records = 1490;    // glyphs 2000-3489
constexpr int kFontptr2First = 2000;
constexpr int kFontptr3Records = 2000;    // mode 2: glyphs 3490-5489
constexpr int kFontptr4Records = 1388;    // mode 2: glyphs 5490-6877
constexpr int kFontptr4First = 5490;
constexpr int kCacheSlots = 256;          // mode 1: fontptr3 is the cache

// One 16x16 glyph: word r is row r, bit c of it the dot in column c.
struct Fontpack {
  uint16_t pix16[16];
};

// A record as stored in a font file (each word low byte first) and back.
Fontpack DecodeFontpack(const unsigned char* bytes);
void EncodeFontpack(const Fontpack& glyph, unsigned char* bytes);

struct FontState {
  int Level2Font = kBuiltLevel2Font;
  std::unique_ptr<Fontpack[]> fontptr1, fontptr2, fontptr3, fontptr4;
  std::unique_ptr<int[]> cache_list;
  std::FILE* fx = nullptr;  // the font file; the level-2 file stays in it in mode 1
  int Ncache = 0;           // cache slot the next fetched glyph goes into
  int NNcache = 0;          // filled cache slots, always slots 0 to NNcache - 1

  // The one way Read_kjfont obtains a block. Request number
  // fail_block_request (1 = the first) is refused as by a full heap; 0
  // refuses none. block_requests counts the requests made.
  int fail_block_request = 0;
  int block_requests = 0;
  // When set, Read_kjfont appends what it obtains, releases and closes:
  // "obtain fontptr1", "release fontptr1", "close k16jis1.fnt".
  std::vector<std::string>* block_log = nullptr;

  FontState() = default;
  FontState(const FontState&) = delete;
  FontState& operator=(const FontState&) = delete;
  ~FontState();
};

// Loads the font files from kanjidir (empty, or ending in a separator);
// returns 0 or ends the process through EndProcess.
int Read_kjfont(FontState& font, const std::string& kanjidir, Console& con);

// The glyph number of a JIS code (row and column without the high bit).
int jis2index(const FontState& font, unsigned hix, unsigned lox);

// Draws glyph index at (cur.pcol, cur.prow - 4), then cur.pcol += 18.
void OutKanji(FontState& font, Graphics& gr, TextCursor& cur, int index);

// The lowest cache slot holding glyph kindex, or -1.
int Check_Cache(const FontState& font, int kindex);

// Mode 1: reads the record of level-2 glyph index from the open level-2
// file into glyph. False when the seek fails or the record is not whole.
bool ReadLevel2Record(FontState& font, int index, Fontpack& glyph);

}  // namespace zelk
