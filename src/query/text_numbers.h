// Numbers in text, with the counter after them, and how they are read:
// 3通 さんつう, 4分 よんぷん, 一本 いっぽん, 三本 さんぼん, 二十日 はつか,
// 25.1万円 にじゅうごてんいちまんえん.
//
// A number is a run of digits (ASCII or full-width: the text is folded
// before, see text_normalise.h), with a decimal point and commas between
// groups of three, or a run of kanji numerals (〇一二三四五六七八九十百千);
// either may be followed by 万, 億 or 兆. The counter is the longest of a
// table of counters (kCounters in text_numbers.cpp), each with its reading
// and the sound changes it takes: a small っ after いち, ろく, はち, じゅう,
// ひゃく (いっぽん, ろっぴき), the は row voiced or half-voiced after ん
// (さんぼん, よんぷん), and the readings of its own for some numbers
// (ついたち, ふたり, はつか). Numbers up to 10^16 are read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "query/text_normalise.h"

namespace zelk {

struct NumberMatch {
  std::size_t length = 0;      // characters of the number with its counter
  std::size_t counter_at = 0;  // where its counter begins (== length: no counter)
  bool kanji = false;          // written in kanji numerals
  std::string reading;         // UTF-8 hiragana
};

// The number that begins at chars[at] (and ends before end), if any.
bool MatchNumber(const std::vector<TextChar>& chars, std::size_t at, std::size_t end,
                 NumberMatch& match);

// The reading of a whole number, in hiragana (UTF-8): 1999 せんきゅうひゃくきゅうじゅうきゅう.
std::string NumberReading(unsigned long long value);

}  // namespace zelk
