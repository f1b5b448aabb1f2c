// The JSON of /api/kanji: what KANJIDIC says of each kanji of a word.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "query/kanjidic.h"

namespace zelk {

// {"word": WORD, "kanji": [{"kanji": "猫", "meanings": [...], "on": [...],
//  "kun": [...], "nanori": [...], "strokes": 11, "grade": 8, "jlpt": 2,
//  "frequency": 1702, "radical": {"number": 94, "radical": "犬"},
//  "unicode": "U+732B", "jis": "472D"}, ...]}: the kanji of the word in
// order, each once; a kanji KANJIDIC does not hold is left out, and a
// number KANJIDIC does not give is null.
std::string KanjiJson(const Kanjidic& kanjidic, std::string_view word_euc, std::string_view word_utf8,
                      const std::function<std::string(std::string_view)>& to_utf8);

}  // namespace zelk
