// The JIS code to glyph number mapping: runs of the JIS X 0208 table packed in the font files.
#include "font/font_state.h"

namespace zelk {

namespace {

constexpr unsigned kCodeMin = 0x21;
constexpr unsigned kCodeMax = 0x7E;
// Row 0x74 holds the last four level-2 kanji (0x7421-0x7424); the rest of
// that row falls past every run.
constexpr unsigned kRowMax = 0x74;
constexpr unsigned kColumns = 94;
constexpr unsigned kNoPosition = 0x7E7E;  // in none of the runs

// A run of linear positions, inclusive, and how far its glyph numbers are
// moved down. Tested in this order; the most frequent runs come first.
struct Run {
  unsigned first, last, amount;
  bool level2;
};

constexpr Run kRuns[] = {
    {282, 364, 73, false},     // 0x2421-0x2473 hiragana
    {1410, 4374, 886, false},  // 0x3021-0x4F53 level-1 kanji
    {376, 461, 84, false},     // 0x2521-0x2576 katakana
    {203, 212, 56, false},     // 0x2330-0x2339 digits
    {220, 245, 63, false},     // 0x2341-0x235A Latin capitals
    {252, 277, 69, false},     // 0x2361-0x237A Latin small letters
    {470, 493, 92, false},     // 0x2621-0x2638 Greek capitals
    {502, 525, 100, false},    // 0x2641-0x2658 Greek small letters
    {564, 596, 138, false},    // 0x2721-0x2741 Cyrillic capitals
    {612, 644, 153, false},    // 0x2751-0x2771 Cyrillic small letters
    {0, 107, 0, false},        // 0x2121-0x222E row 1, first 14 of row 2
    {4418, 7805, 928, true},   // 0x5021-0x7424 level-2 kanji
};

}  // namespace

int jis2index(const FontState& font, unsigned hix, unsigned lox) {
  unsigned n = kNoPosition;
  if (lox >= kCodeMin && lox <= kCodeMax && hix >= kCodeMin && hix <= kRowMax)
    n = (hix - kCodeMin) * kColumns + (lox - kCodeMin);
  for (const Run& run : kRuns) {
    if (run.level2 && font.Level2Font <= 0) continue;
    if (n >= run.first && n <= run.last) return static_cast<int>(n - run.amount);
  }
  return kSubstituteGlyph;
}

}  // namespace zelk
