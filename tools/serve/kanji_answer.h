// What KANJIDIC says of a kanji, as JSON: the answer of /api/kanji, and the
// entries of a search when the served dictionary is KANJIDIC itself.
#pragma once

#include <string>
#include <string_view>

#include "json_out.h"
#include "query/kanjidic.h"

namespace zelk {

// One kanji: {"kanji": "猫", "meanings": [...], "on": [...], "kun": [...],
// "nanori": [...], "strokes": 11, "grade": 8, "jlpt": 2, "frequency": 1702,
// "radical": {"number": 94, "radical": "犬"}, "unicode": "U+732B",
// "jis": "472D"}; a number KANJIDIC does not give is null.
void WriteKanji(JsonOut& j, const KanjiEntry& entry);

// {"word": WORD, "kanji": [...]}: the kanji of the word (EUC-JP, and as
// the client sent it in UTF-8) in order, each once; a kanji KANJIDIC does
// not hold is left out.
std::string KanjiJson(const Kanjidic& kanjidic, std::string_view word_euc, std::string_view word_utf8);

}  // namespace zelk
