// The romaji-kana table and its lookup.
#pragma once

#include <array>
#include <cstddef>

namespace zelk {

constexpr int kKanaPairs = 154;                      // keys in each half
constexpr int kKanaHalfStrings = 2 * kKanaPairs;     // strings of one half
constexpr int kKanatabStrings = 2 * kKanaHalfStrings;
constexpr std::size_t kKanaFieldSize = 5;            // 4 bytes and the zero

using KanaField = std::array<char, kKanaFieldSize>;

// String 2k is the romaji key of pair k, string 2k + 1 its kana in EUC-JP.
// Pairs 0 to 153 are the hiragana half (mode 1), pairs 154 to 307 the
// katakana half (mode 2); both halves hold the same keys in the same order.
// Keys are 1 to 3 lower-case letters or the marks - ' *; a value is one or
// two kana, never longer than twice its key.
extern const std::array<KanaField, kKanatabStrings> kanatab;

// The kana of the row of mode's half (1 hiragana, 2 katakana) whose key has
// exactly len characters and equals chunk with A-Z read as a-z; nullptr
// when there is none or mode is no kana mode.
const char* KanaLookup(int mode, const char* chunk, std::size_t len);

}  // namespace zelk
