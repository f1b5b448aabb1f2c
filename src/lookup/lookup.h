// The lookup of a search key in the index and the display of the matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "dict/dict_state.h"
#include "platform/screen_state.h"
#include "font/font_state.h"
#include "input/input_state.h"
#include "platform/graphics.h"
#include "lookup/text_search.h"

namespace zelk {

// Screen layout of the result area, in pixels.
constexpr int kLeftMargin = 10;        // x of the first piece of every entry
constexpr int kFirstRow = 20;          // y of the first result row of a page
constexpr int kRowHeight = 17;         // between text rows, and after each entry
constexpr int kMatchGap = 9;           // after the matched word
constexpr int kBracketCorrection = 7;  // pulls the bracket glyphs closer to the text
constexpr int kWrapMargin = 11;        // wrap once pcol > maxx - kWrapMargin
constexpr int kKlastPast = 27;         // klast = pcol after a body glyph + this
constexpr int kPageMargin = 32;        // the page is full once prow > maxy - kPageMargin
constexpr int kNoMatchLeft = 80;       // "No Match Found" at (maxx / 2 - this, maxy / 2)
// Once pcol is this far past maxx, nothing more of the row can show (the
// bracket corrections take at most 14 off before a glyph adds 18 again):
// pieces there are neither drawn nor advanced over, so no length of word or
// line overflows pcol.
constexpr int kPastRightEdge = 1 << 20;

// The paging prompt's text, in the strip the driver clears with bline (the
// frame, heading and strip themselves are the driver's layout).
constexpr int kPagePromptX = 20;
constexpr int kPagePromptFromBottom = 14;

// The bracket glyphs of JIS row 1, by column.
constexpr unsigned kBracketRow = 0x21;
constexpr unsigned kLeftLenticular = 0x5A;   // before the headword of a line matched elsewhere
constexpr unsigned kRightLenticular = 0x5B;  // at that line's first space
constexpr unsigned kLeftParen = 0x4A;        // in place of "[" in the alphabetic mode
constexpr unsigned kRightParen = 0x4B;       // in place of "]"

constexpr uint32_t kHitSentinel = 0xFFFFFFFF;  // hittab[0]; equals no line start

constexpr char kNoMatchText[] = "No Match Found";
constexpr char kPagePrompt[] = "(Q)uit or (M)ore of this search or (A)nother search: ";

// An entry drawn in this walk: its matched offset and its line start, and
// for a list walk its place in the list.
struct DrawnEntry {
  uint32_t m = 0, s = 0;
  int item = -1;  // index in LookupState::list, or -1 in the index walk
};

// A line of a list walk (the learner search), in the order to be shown. It
// is drawn as the index walk draws an entry, its matched word being the
// word_len bytes at m (spaces and all, for a phrase). A dictionary form
// found by deinflection has a row before it that says how: the chain's
// one line (ChainLine: たべた ← たべる (past)).
struct ListEntry {
  uint32_t m = 0, s = 0;
  uint32_t word_len = 0;   // 0: up to the first ASCII byte that is no letter
  std::string chain;       // EUC-JP; empty: no chain row
};

// A page of this walk as it was first drawn: its first entry in
// LookupState::drawn and klast before that entry. Drawing the same entries
// from the same klast draws the same page, dot for dot.
struct PageStart {
  std::size_t first = 0;
  int klast = 0;
};

struct LookupState {
  uint32_t it = 0;
  uint32_t lo = 0, hi = 0;
  int res = 0;
  // Line starts shown in this walk, in the order first shown; [0] the
  // sentinel. It grows with the walk, so no line is ever shown twice.
  std::vector<uint32_t> hittab;
  std::unordered_set<uint32_t> hitset;  // the same line starts, for the lookup
  int hitind = 0;                // the last used slot of hittab
  // A character never runs past the end of its line or matched word, so the
  // display leaves no byte pending here; each lookup clears them all the same.
  unsigned khi = 0, klo = 0;

  // The entry drawn last, when rows of it fell past the page-full line and
  // were clipped: if it fits a page, "more" at the paging prompt draws it
  // again, whole, at the top of the next page, with klast as it began.
  bool redraw = false;
  DrawnEntry redraw_item;
  int redraw_klast = 0;
  bool clipped = false;  // a row of the entry being drawn fell past the page-full line
  // Whether a glyph of the body of the entry being drawn has set klast;
  // until one has, its wrapped rows start at the left margin.
  bool body_glyph = false;
  TextSearchState search;        // the walk's own state: the lines met, its counts

  // Every entry drawn in this walk, in order, and where each page began,
  // so that PgUp can show an earlier page again as it was.
  std::vector<DrawnEntry> drawn;
  std::vector<PageStart> pages;

  // The list of a list walk, and the pages it takes in all; null and 0 in
  // the index walk. The prompt strip then also shows where the page is.
  const std::vector<ListEntry>* list = nullptr;
  std::size_t list_pages = 0;
};

struct LookupContext {
  LookupState& look;
  const DictState& dict;
  const InputState& input;
  ScreenState& drv;
  FontState& font;
  Graphics& gr;
  Keyboard& keys;
  TextCursor& cur;
};

// Searches for input.sch, draws the matches page by page; returns res, 0
// when an entry matched. drv.resp then holds the last paging answer (left
// as it was when no prompt was asked). An index without entries compares
// nothing and gives "No Match Found".
int RunLookup(LookupContext& ctx);

// Records line start x as shown in this walk: 1 when it was new, 0 when it
// had been shown already.
int addhit(LookupState& look, uint32_t x);

// Draws one entry matched at offset m in the line starting at s, from
// (cur.pcol, cur.prow); leaves pcol at the margin and prow one row below
// the entry. The matched word is the word_len bytes at m, or with word_len
// 0 the bytes up to the first ASCII byte that is no letter. Rows past the
// page-full line (maxy - kPageMargin, the last row whose glyphs stay above
// the prompt strip) are not drawn; look.redraw then says whether the entry
// would fit on a page of its own. Offsets outside the image draw nothing.
void DrawEntry(LookupContext& ctx, uint32_t m, uint32_t s, uint32_t word_len = 0);

// PgUp or Up at the end prompt after a walk of several pages: the page
// before the last one with the paging prompt, and the pages before and
// after it as at that prompt. Returns 0 once "more" has come forward to the
// last page again (the caller then asks its end prompt again), "q", "Q",
// "a" or "A" when one was given, or -1, having drawn nothing, after a walk
// of one page or one without a match.
int PageBackAtEnd(LookupContext& ctx);

// Searches nothing: shows the lines of list in its order, with the same
// entry display and paging as RunLookup, the prompt strip also telling
// how many lines there are and which page is shown ("12 of 38, page 1 of
// 3"). Returns 0, or 1 with "No Match Found" for an empty list. The list
// must outlive the end prompt that follows (DrawListCount).
int RunListLookup(LookupContext& ctx, const std::vector<ListEntry>& list);

// After the prompt text of prompt_chars characters at the strip's left, the
// place of the newest page of the last list walk; nothing after the index
// walk. The count is cut to fit the strip.
void DrawListCount(LookupContext& ctx, int prompt_chars);

// The text DrawListCount draws for page (0 the first) in at most room
// characters: "12 of 38, page 1 of 3", shorter forms when that does not fit.
std::string ListCountText(const LookupState& look, std::size_t page, std::size_t room);

// Starts the record of the pages of a walk: the first page begins here.
void StartPages(LookupState& look, const ScreenState& drv);

// Draws an entry of the walk (DrawEntry, or a list entry with its chain
// row) and records it for its page.
void ShowEntry(LookupContext& ctx, const DrawnEntry& entry);

// After each index position: 1 to go on, 0 when the walk ends (drv.resp set).
// At a full page it asks; "m", "M", Space, PgDn and Down give the next
// page: a new one begins with the entry clipped at the end of the last one,
// if any. PgUp and Up show the page before, drawn again exactly as it was
// first drawn (nothing on the first page); going forward from there shows
// the pages already seen again, then goes on with the walk. "a", "A" and
// Escape give "a", "q" and "Q" quit, and the scan code of every other
// extended key is passed over. Throws WindowClosed when the keys end.
int PageCheck(LookupContext& ctx);

}  // namespace zelk
