// Drawing one dictionary line as a display entry, and the page check between entries.
//
// A line is the run of bytes between two newlines of the image. Bytes of
// 0x80 and above pair up as EUC-JP characters and are drawn as glyphs;
// ASCII bytes are drawn one by one as Latin text, except that "[" and "]"
// become bracket glyphs (alphabetic mode) or hide what they enclose (kana
// modes), the first "/" is passed over and every later one becomes ", ",
// and a control byte is never drawn, nor the byte before it.
#include <cstdint>

#include "lookup/lookup.h"

namespace zelk {

namespace {

bool IsLetter(unsigned b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

void Glyph(LookupContext& ctx, unsigned row, unsigned col) {
  OutKanji(ctx.font, ctx.gr, ctx.cur, jis2index(ctx.font, row, col));
}

void Bracket(LookupContext& ctx, unsigned col) { Glyph(ctx, kBracketRow, col); }

// Takes one byte of 0x80 or above: the first of a pair waits in khi, the
// second completes it and draws the glyph. True when a glyph was drawn.
bool EucByte(LookupContext& ctx, unsigned b) {
  LookupState& look = ctx.look;
  if (look.khi == 0) {
    look.khi = b - 0x80;
    return false;
  }
  look.klo = b - 0x80;
  Glyph(ctx, look.khi, look.klo);
  look.khi = look.klo = 0;
  return true;
}

void Text(LookupContext& ctx, const char* piece) {
  ctx.gr.outtextxy(ctx.cur.pcol, ctx.cur.prow, piece);
}

}  // namespace

void DrawEntry(LookupContext& ctx, uint32_t m, uint32_t s) {
  const ImageBytes& db = ctx.dict.db;
  const std::size_t size = db.size();
  if (m >= size || s >= size) return;
  TextCursor& cur = ctx.cur;
  ScreenState& drv = ctx.drv;

  // The word through which the entry matched; it ends at the first ASCII
  // byte that is not a letter, at the latest at the line's newline.
  for (std::size_t i = m; i < size; ++i) {
    const unsigned b = db[i];
    if (b < 0x80) {
      if (!IsLetter(b)) break;
      const char one[2] = {static_cast<char>(b), '\0'};
      Text(ctx, one);
      cur.pcol += kTextCell;
    } else {
      EucByte(ctx, b);
    }
  }
  cur.pcol += kMatchGap;

  int hit = 0, skip = 0, brace = 0;
  if (m == s) {
    skip = 1;  // the matched word was the headword: not drawn twice
  } else {
    cur.pcol -= kBracketCorrection;
    Bracket(ctx, kLeftLenticular);
    brace = 1;
  }

  const int smode = ctx.input.Smode;
  for (std::size_t i = s; i < size && db[i] != '\n'; ++i) {
    const unsigned c = db[i];
    const unsigned cc1 = i + 1 < size ? db[i + 1] : 0;
    if (c == ' ') skip = 0;
    if (brace == 1 && c == ' ') {
      brace = 0;
      Bracket(ctx, kRightLenticular);
      cur.pcol -= kBracketCorrection;
    }
    if (skip == 1 && c == ']') {
      skip = 0;
      continue;
    }
    if (smode > 0 && c == '[') skip = 1;
    if (smode == 0 && c == '[') {
      cur.pcol -= kBracketCorrection;
      Bracket(ctx, kLeftParen);
      continue;
    }
    if (smode == 0 && c == ']') {
      Bracket(ctx, kRightParen);
      cur.pcol -= kBracketCorrection;
      continue;
    }
    if (skip == 1) continue;
    if (c >= 0x80) {
      if (EucByte(ctx, c)) {
        drv.klast = cur.pcol + kKlastPast;
        if (drv.klast > drv.maxx / 2) drv.klast = drv.maxx / 2;
      }
      continue;
    }

    char ops[3] = {static_cast<char>(c), '\0', '\0'};
    if (c == '/') {
      if (hit == 1) {
        ops[0] = ',';
        ops[1] = ' ';
      } else {
        hit = 1;
        ops[0] = '\0';
      }
    }
    if (static_cast<unsigned char>(ops[0]) < 0x20 || cc1 < 0x20) ops[0] = '\0';
    if (cur.pcol > drv.maxx - kWrapMargin) {
      cur.pcol = drv.klast;
      cur.prow += kRowHeight;
    }
    // An empty piece draws nothing, so it is not handed to the screen.
    if (ops[0] != '\0') {
      Text(ctx, ops);
      cur.pcol += kTextCell * static_cast<int>(ops[1] == '\0' ? 1 : 2);
    }
  }

  cur.prow += kRowHeight;
  cur.pcol = kLeftMargin;
}

int PageCheck(LookupContext& ctx) {
  ScreenState& drv = ctx.drv;
  if (ctx.cur.prow <= drv.maxy - kPageMargin) return 1;

  if (drv.bline.size() >= kImageHeaderBytes) {
    ctx.gr.putimage(kPromptStripX, drv.maxy - kPromptStripFromBottom, drv.bline.data(), kCopyPut);
  }
  ctx.gr.outtextxy(kPagePromptX, drv.maxy - kPagePromptFromBottom, kPagePrompt);
  int key;
  for (;;) {
    key = ctx.keys.getch();
    if (key == kNoKey) throw WindowClosed{};
    if (key == 'q' || key == 'Q' || key == 'a' || key == 'A' || key == 'm' || key == 'M') break;
  }
  drv.resp = static_cast<unsigned char>(key);
  if (key != 'm' && key != 'M') return 0;

  DrawFrameAndHeading(ctx.gr, drv);
  ctx.cur.pcol = kLeftMargin;
  ctx.cur.prow = kFirstRow;
  return 1;
}

}  // namespace zelk
