// Drawing one dictionary line as a display entry, and the page check between entries.
//
// A line is the run of bytes between two newlines of the image. Bytes of
// 0x80 and above form EUC-JP characters (font/euc_char.h) and are drawn as
// glyphs; ASCII bytes are drawn one by one as Latin text, except that "["
// and "]" become bracket glyphs (alphabetic mode) or hide what they enclose
// (kana modes), the first "/" is passed over and every later one becomes
// ", " but the one that ends the line, and a control byte is never drawn,
// nor the byte before it unless that control byte ends the line (LF, or CR
// then LF).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "font/euc_char.h"
#include "lookup/lookup.h"
#include "platform/key_codes.h"

namespace zelk {

namespace {

bool IsLetter(unsigned b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// The row at prow lies wholly above the prompt strip: a glyph reaches 11
// pixels below prow, and the strip begins at maxy - 20.
bool RowShows(const LookupContext& ctx) { return ctx.cur.prow <= ctx.drv.maxy - kPageMargin; }

// Past the right edge by so much that nothing further on the row shows.
bool FarRight(const LookupContext& ctx) { return ctx.cur.pcol > ctx.drv.maxx + kPastRightEdge; }

void Advance(LookupContext& ctx, int width) {
  if (!FarRight(ctx)) ctx.cur.pcol += width;
}

// Draws a glyph and moves past it, or only moves when its row is clipped.
void Glyph(LookupContext& ctx, int glyph) {
  if (FarRight(ctx)) return;
  if (!RowShows(ctx)) {
    ctx.look.clipped = true;
    ctx.cur.pcol += kGlyphAdvance;
    return;
  }
  OutKanji(ctx.font, ctx.gr, ctx.cur, glyph);
}

void Bracket(LookupContext& ctx, unsigned col) {
  Glyph(ctx, jis2index(ctx.font, kBracketRow, col));
}

// Draws a piece of Latin text of length characters and moves past it.
void Text(LookupContext& ctx, const char* piece, int length) {
  if (FarRight(ctx)) return;
  if (RowShows(ctx)) {
    ctx.gr.outtextxy(ctx.cur.pcol, ctx.cur.prow, piece);
  } else {
    ctx.look.clipped = true;
  }
  ctx.cur.pcol += kTextCell * length;
}

// Draws the character at db[i] (0x80 or above) and returns its length.
std::size_t EucGlyph(LookupContext& ctx, std::size_t i) {
  const ImageBytes& db = ctx.dict.db;
  const EucChar ch = NextEucChar(ctx.font, db.data() + i, db.size() - i);
  Glyph(ctx, ch.glyph);
  return ch.bytes;
}

// Where a wrapped row of the entry starts: klast once a glyph of the line's
// body has set it for this entry, else the entry's own left margin, so no
// row starts where an earlier entry left klast, or left of the frame.
int WrapX(const LookupContext& ctx) {
  return ctx.look.body_glyph ? ctx.drv.klast : kLeftMargin;
}

// A glyph of the line that would not fit wholly on the screen starts a new
// row at WrapX, like Latin text past the wrap margin, so no character of
// a long run of kanji or kana is lost past the right edge. A glyph that
// fits is drawn where it stands, however close to the edge.
void WrapBeforeGlyph(LookupContext& ctx) {
  if (ctx.cur.pcol <= ctx.drv.maxx - (kGlyphSize - 1)) return;
  ctx.cur.pcol = WrapX(ctx);
  ctx.cur.prow += kRowHeight;
}

void BodyBracket(LookupContext& ctx, unsigned col) {
  WrapBeforeGlyph(ctx);
  Bracket(ctx, col);
}

// klast after a body glyph: pcol + 27, at most maxx / 2.
void SetKlast(LookupContext& ctx) {
  const int half = ctx.drv.maxx / 2;
  ctx.drv.klast = ctx.cur.pcol > half - kKlastPast ? half : ctx.cur.pcol + kKlastPast;
  ctx.look.body_glyph = true;
}

// True when the byte at i ends the line: LF, or CR followed by LF.
bool LineEndAt(const ImageBytes& db, std::size_t i) {
  if (i >= db.size()) return true;
  if (db[i] == '\n') return true;
  return db[i] == '\r' && i + 1 < db.size() && db[i + 1] == '\n';
}

}  // namespace

void DrawEntry(LookupContext& ctx, uint32_t m, uint32_t s, uint32_t word_len) {
  const ImageBytes& db = ctx.dict.db;
  const std::size_t size = db.size();
  LookupState& look = ctx.look;
  look.redraw = false;
  look.clipped = false;
  look.body_glyph = false;
  if (m >= size || s >= size) return;
  TextCursor& cur = ctx.cur;
  ScreenState& drv = ctx.drv;
  const int first_row = cur.prow;

  // The word through which the entry matched; it ends at the first ASCII
  // byte that is not a letter, at the latest at the line's newline; or
  // after word_len bytes, of which only control bytes are not drawn.
  const std::size_t word_end = word_len == 0 ? size : std::min<std::size_t>(size, m + word_len);
  for (std::size_t i = m; i < word_end;) {
    const unsigned b = db[i];
    if (b >= 0x80) {
      i += EucGlyph(ctx, i);
      continue;
    }
    if (word_len == 0 ? !IsLetter(b) : b == '\n') break;
    const char one[2] = {static_cast<char>(b), '\0'};
    if (b >= 0x20) Text(ctx, one, 1);
    ++i;
  }
  Advance(ctx, kMatchGap);

  int hit = 0, skip = 0, brace = 0;
  if (m == s) {
    skip = 1;  // the matched word was the headword: not drawn twice
  } else {
    cur.pcol -= kBracketCorrection;
    BodyBracket(ctx, kLeftLenticular);
    brace = 1;
  }

  const int smode = ctx.input.Smode;
  for (std::size_t i = s; i < size && db[i] != '\n'; ++i) {
    const unsigned c = db[i];
    const unsigned cc1 = i + 1 < size ? db[i + 1] : 0;
    if (c == ' ') skip = 0;
    if (brace == 1 && c == ' ') {
      brace = 0;
      BodyBracket(ctx, kRightLenticular);
      cur.pcol -= kBracketCorrection;
    }
    if (skip == 1 && c == ']') {
      skip = 0;
      continue;
    }
    if (smode > 0 && c == '[') skip = 1;
    if (smode == 0 && c == '[') {
      cur.pcol -= kBracketCorrection;
      BodyBracket(ctx, kLeftParen);
      continue;
    }
    if (smode == 0 && c == ']') {
      BodyBracket(ctx, kRightParen);
      cur.pcol -= kBracketCorrection;
      continue;
    }
    if (skip == 1) continue;
    if (c >= 0x80) {
      // The bytes after the first of a character are all 0x80 or above,
      // which no rule above acts on, so the whole character is taken here.
      WrapBeforeGlyph(ctx);
      i += EucGlyph(ctx, i) - 1;
      SetKlast(ctx);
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
    // The last byte of the line is drawn, but not a slash there.
    const bool last = LineEndAt(db, i + 1);
    if (static_cast<unsigned char>(ops[0]) < 0x20 || (cc1 < 0x20 && (!last || c == '/'))) {
      ops[0] = '\0';
    }
    if (cur.pcol > drv.maxx - kWrapMargin) {
      cur.pcol = WrapX(ctx);
      cur.prow += kRowHeight;
    }
    // An empty piece draws nothing, so it is not handed to the screen.
    if (ops[0] != '\0') Text(ctx, ops, ops[1] == '\0' ? 1 : 2);
  }

  // Clipped: drawn again on a new page if all its rows fit there.
  look.redraw = look.clipped && kFirstRow + (cur.prow - first_row) <= drv.maxy - kPageMargin;
  cur.prow += kRowHeight;
  cur.pcol = kLeftMargin;
}

void StartPages(LookupState& look, const ScreenState& drv) {
  look.drawn.clear();
  look.pages.assign(1, PageStart{0, drv.klast});
}

namespace {


// Text of the chain row: ASCII as Latin text, EUC-JP as glyphs.
void ChainPiece(LookupContext& ctx, const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    if (bytes[i] >= 0x80) {
      const EucChar ch = NextEucChar(ctx.font, bytes + i, text.size() - i);
      Glyph(ctx, ch.glyph);
      i += ch.bytes;
      continue;
    }
    const char one[2] = {static_cast<char>(bytes[i] >= 0x20 ? bytes[i] : ' '), '\0'};
    Text(ctx, one, 1);
    ++i;
  }
}

// The width of a piece of the chain row: Latin text in cells, EUC-JP as glyphs.
int ChainWidth(std::string_view text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      width += kTextCell;
      ++i;
    } else {
      width += kGlyphAdvance;
      i += b == 0x8F ? 3 : 2;
    }
  }
  return width;
}

// The row before a deinflected entry, たべた ← たべる (past), or before the
// entry of a word of a text (猫 ← word 1 of 5). A long chain
// goes on in rows of its own, a step never cut at the right edge.
void DrawChainRow(LookupContext& ctx, const ListEntry& e) {
  static constexpr std::string_view kStep = " \xA2\xAB ";  // " ← " in EUC-JP
  ctx.cur.pcol = kLeftMargin;
  std::string_view rest = e.chain;
  bool first = true;
  while (!rest.empty()) {
    const std::size_t next = rest.find(kStep, first ? 0 : 1);
    const std::string_view piece = rest.substr(0, next);
    rest.remove_prefix(next == std::string_view::npos ? rest.size() : next);
    if (!first && ctx.cur.pcol + ChainWidth(piece) > ctx.drv.maxx - kWrapMargin) {
      ctx.cur.prow += kRowHeight;
      ctx.cur.pcol = kLeftMargin + 2 * kTextCell;
    }
    ChainPiece(ctx, std::string(piece));
    first = false;
  }
  ctx.cur.prow += kRowHeight;
  ctx.cur.pcol = kLeftMargin;
}

// An entry of the walk with, in a list walk, its chain row; look.redraw
// then says whether the two would fit a page of their own.
void DrawItem(LookupContext& ctx, const DrawnEntry& entry) {
  LookupState& look = ctx.look;
  const ListEntry* e =
      look.list && entry.item >= 0 && static_cast<std::size_t>(entry.item) < look.list->size()
          ? &(*look.list)[static_cast<std::size_t>(entry.item)]
          : nullptr;
  const int first_row = ctx.cur.prow;
  const int klast_before = ctx.drv.klast;
  bool clipped = false;
  if (e && !e->chain.empty()) {
    look.clipped = false;
    DrawChainRow(ctx, *e);
    clipped = look.clipped;
  }
  DrawEntry(ctx, entry.m, entry.s, e ? e->word_len : 0);
  if (clipped || look.clipped) {
    look.redraw = kFirstRow + (ctx.cur.prow - kRowHeight - first_row) <= ctx.drv.maxy - kPageMargin;
  }
  if (look.redraw) {
    look.redraw_item = entry;
    look.redraw_klast = klast_before;
  }
}

}  // namespace

void ShowEntry(LookupContext& ctx, const DrawnEntry& entry) {
  ctx.look.drawn.push_back(entry);
  DrawItem(ctx, entry);
}

namespace {

// What PagingAnswer gives for PgUp and Up.
constexpr int kPageBack = -2;

// The answer at the paging prompt: "q", "Q", "a", "A", "m", "M", or kPageBack.
int PagingAnswer(Keyboard& keys) {
  for (;;) {
    int key = keys.getch();
    if (key == kNoKey) throw WindowClosed{};
    if (key == kExtendedKey) {
      // A scan code, never a letter: only the paging keys count.
      const int scan = keys.getch();
      if (scan == kNoKey) throw WindowClosed{};
      if (scan == kScanPgDn || scan == kScanDown) return 'm';
      if (scan == kScanPgUp || scan == kScanUp) return kPageBack;
      continue;
    }
    if (key == kSpaceKey) return 'm';
    if (key == kEscapeKey) return 'a';
    if (key == 'q' || key == 'Q' || key == 'a' || key == 'A' || key == 'm' || key == 'M') return key;
  }
}

bool IsMore(int answer) { return answer == 'm' || answer == 'M'; }

// The count of a list walk for page, after a prompt of prompt_chars.
void DrawCount(LookupContext& ctx, std::size_t page, int prompt_chars) {
  if (!ctx.look.list) return;
  const int x = kPagePromptX + kTextCell * (prompt_chars + 1);
  // The strip ends with the saved image bline: (maxx - 19) pixels from x 4.
  const int strip_end = kPromptStripX + ctx.drv.maxx - kBlineFromRight + 1;
  if (strip_end <= x) return;
  const std::string text =
      ListCountText(ctx.look, page, static_cast<std::size_t>((strip_end - x) / kTextCell));
  if (!text.empty()) ctx.gr.outtextxy(x, ctx.drv.maxy - kPagePromptFromBottom, text.c_str());
}

void DrawPagePrompt(LookupContext& ctx, std::size_t page) {
  const ScreenState& drv = ctx.drv;
  if (drv.bline.size() >= kImageHeaderBytes) {
    ctx.gr.putimage(kPromptStripX, drv.maxy - kPromptStripFromBottom, drv.bline.data(), kCopyPut);
  }
  ctx.gr.outtextxy(kPagePromptX, drv.maxy - kPagePromptFromBottom, kPagePrompt);
  DrawCount(ctx, page, static_cast<int>(sizeof kPagePrompt - 1));
}

// What drawing the newest page left, for the walk to go on from when that
// page is shown again after earlier ones.
struct PageEnd {
  TextCursor cur;
  int klast = 0;
  unsigned khi = 0, klo = 0;
  bool redraw = false;
  DrawnEntry redraw_item;
  int redraw_klast = 0;
};

PageEnd SavePageEnd(const LookupContext& ctx) {
  const LookupState& look = ctx.look;
  return PageEnd{ctx.cur,     ctx.drv.klast,     look.khi,         look.klo,
                 look.redraw, look.redraw_item, look.redraw_klast};
}

void RestorePageEnd(LookupContext& ctx, const PageEnd& end) {
  LookupState& look = ctx.look;
  ctx.cur = end.cur;
  ctx.drv.klast = end.klast;
  look.khi = end.khi;
  look.klo = end.klo;
  look.redraw = end.redraw;
  look.redraw_item = end.redraw_item;
  look.redraw_klast = end.redraw_klast;
}

// Draws page p of the walk again, from its first entry and klast.
void RedrawPage(LookupContext& ctx, std::size_t p) {
  LookupState& look = ctx.look;
  const std::size_t end = p + 1 < look.pages.size() ? look.pages[p + 1].first : look.drawn.size();
  DrawFrameAndHeading(ctx.gr, ctx.drv);
  ctx.cur.pcol = kLeftMargin;
  ctx.cur.prow = kFirstRow;
  ctx.drv.klast = look.pages[p].klast;
  look.khi = look.klo = 0;
  for (std::size_t i = look.pages[p].first; i < end; ++i) DrawItem(ctx, look.drawn[i]);
}

// What BrowsePages gives when "more" has come forward to the last page.
constexpr int kBackAtLast = 0;

// The paging prompt on page shown (drawn again first when it is not the one
// on the screen), and the pages before and after it on PgUp and "more".
// Returns the answer given on the newest page ("m" or "M" there, to go on),
// or "q", "Q", "a", "A" from any page. With last, the newest page is the
// last of an ended walk: coming forward to it returns kBackAtLast.
int BrowsePages(LookupContext& ctx, std::size_t shown, bool last) {
  LookupState& look = ctx.look;
  const std::size_t newest = look.pages.size() - 1;
  const PageEnd end = SavePageEnd(ctx);
  if (shown != newest) RedrawPage(ctx, shown);
  DrawPagePrompt(ctx, shown);
  for (;;) {
    const int answer = PagingAnswer(ctx.keys);
    if (answer == kPageBack) {
      if (shown == 0) continue;  // the first page: nothing before it
      RedrawPage(ctx, --shown);
    } else if (IsMore(answer) && shown < newest) {
      RedrawPage(ctx, ++shown);
    } else {
      if (shown != newest) RestorePageEnd(ctx, end);
      return answer;
    }
    if (shown == newest) {
      RestorePageEnd(ctx, end);
      if (last) return kBackAtLast;
    }
    DrawPagePrompt(ctx, shown);
  }
}

}  // namespace

int PageCheck(LookupContext& ctx) {
  ScreenState& drv = ctx.drv;
  LookupState& look = ctx.look;
  // A redrawn entry that fills the new page asks again at once.
  while (ctx.cur.prow > drv.maxy - kPageMargin) {
    const int answer = BrowsePages(ctx, look.pages.size() - 1, false);
    drv.resp = static_cast<unsigned char>(answer);
    if (!IsMore(answer)) {
      look.redraw = false;
      return 0;
    }

    DrawFrameAndHeading(ctx.gr, drv);
    ctx.cur.pcol = kLeftMargin;
    ctx.cur.prow = kFirstRow;
    if (look.redraw) drv.klast = look.redraw_klast;
    look.pages.push_back(PageStart{look.drawn.size(), drv.klast});
    if (look.redraw) {
      ShowEntry(ctx, look.redraw_item);
      look.redraw = false;
    }
  }
  return 1;
}

int PageBackAtEnd(LookupContext& ctx) {
  const LookupState& look = ctx.look;
  // After a walk without a match "No Match Found" stands on its last page.
  if (look.res != 0 || look.pages.size() < 2) return -1;
  return BrowsePages(ctx, look.pages.size() - 2, true);
}

void DrawListCount(LookupContext& ctx, int prompt_chars) {
  if (ctx.look.pages.empty()) return;
  DrawCount(ctx, ctx.look.pages.size() - 1, prompt_chars);
}

std::string ListCountText(const LookupState& look, std::size_t page, std::size_t room) {
  if (!look.list || look.list->empty() || page >= look.pages.size()) return {};
  // The lines begun on this page and before it.
  const std::size_t end = page + 1 < look.pages.size() ? look.pages[page + 1].first : look.drawn.size();
  std::size_t shown = 0;
  for (std::size_t i = 0; i < end; ++i) {
    shown = std::max(shown, static_cast<std::size_t>(look.drawn[i].item + 1));
  }
  const std::size_t total = look.list->size();
  const std::size_t pages = std::max(look.list_pages, page + 1);
  auto form = [&](const char* format) {
    char text[96];
    std::snprintf(text, sizeof text, format, shown, total, page + 1, pages);
    return std::string(text);
  };
  for (const char* format : {"%zu of %zu, page %zu of %zu", "%zu of %zu, p. %zu/%zu", "%zu/%zu %zu/%zu"}) {
    std::string text = form(format);
    if (text.size() <= room) return text;
  }
  return form("%zu/%zu %zu/%zu").substr(0, room);
}

}  // namespace zelk
