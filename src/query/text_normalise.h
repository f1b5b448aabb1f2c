// A line of text as the text reader looks it up: one character after
// another, each with the EUC-JP key the dictionary is searched with and
// where it stands in the line as given.
//
// What is folded (each character keeps the place of what it came from):
//   - half-width katakana to full-width, a voiced mark joined to its kana
//     (ｶﾞ → ガ), and a combining voiced mark joined likewise;
//   - full-width ASCII letters, digits and signs to ASCII (the key of a
//     letter or digit is full-width again, as EDICT writes them);
//   - the ideographic space to a space;
//   - zero-width characters (U+200B-U+200D, U+2060, U+FEFF, U+00AD) are
//     dropped: they belong to the character before them.
// Second spellings (alt), tried when the first finds nothing:
//   - a long vowel mark ー (or a wave dash 〜/～) after kana: none at all
//     (すごーい → すごい, ディレクトリー → ディレクトリ);
//   - 々 after a kanji: that kanji again (人々 → 人人);
//   - ヶ, ヵ, and ケ after a kanji or digit: か (三ヶ月 → 三か月).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

enum class TextCharClass : uint8_t {
  kHiragana, kKatakana, kKanji, kLatin, kDigit, kSpace, kPunct, kOther
};

struct TextChar {
  uint32_t cp = 0;                 // the folded code point
  TextCharClass cls = TextCharClass::kOther;
  std::string key;                 // EUC-JP; empty when the character has no EUC-JP form
  std::string alt;                 // the second spelling's key (may be empty: dropped)
  bool has_alt = false;
  uint32_t cp_at = 0, cp_len = 0;  // code points of the line it stands for
  uint32_t byte_at = 0, byte_len = 0;  // and their bytes
};

// The characters of line. Throws TextError (text_reader.h) naming the byte
// where line stops being well-formed UTF-8.
std::vector<TextChar> NormaliseText(std::string_view line);

// The UTF-8 form of a code point.
std::string Utf8Char(uint32_t cp);

inline bool IsKanaClass(TextCharClass c) {
  return c == TextCharClass::kHiragana || c == TextCharClass::kKatakana;
}

}  // namespace zelk
