// What KANJIDIC says of a kanji, as JSON: the answer of /api/kanji, and the
// entries of a search when the served dictionary is KANJIDIC itself.
#pragma once

#include <string>
#include <string_view>

#include "json_out.h"
#include "query/kanji_components.h"
#include "query/kanji_words.h"
#include "query/kanjidic.h"

namespace zelk {

// One kanji: {"kanji": "猫", "meanings": [...], "on": [...], "kun": [...],
// "nanori": [...], "strokes": 11, "grade": 8, "jlpt": 2, "frequency": 1702,
// "radical": {"number": 94, "radical": "犬"}, "unicode": "U+732B",
// "jis": "472D", "labels": {"grade": "secondary school (jōyō)", "jlpt":
// "old JLPT level 2", "frequency": "1,702nd most used of 2,500", "radical":
// "94 犬"}}; a number KANJIDIC does not give is null (its label "").
void WriteKanji(JsonOut& j, const KanjiEntry& entry);
// The same members without the braces.
void WriteKanjiFields(JsonOut& j, const KanjiEntry& entry);

// The commonest words of a kanji that /api/kanji gives.
constexpr std::size_t kKanjiWordsShown = 10;

// {"word": WORD, "kanji": [...]}: the kanji of the word (EUC-JP, and as
// the client sent it in UTF-8) in order, each once; a kanji KANJIDIC does
// not hold is left out. Each kanji as WriteKanji writes it, and also
// "components": ["犭", "艹", "田"] (empty without components) and "words":
// [{"headword": "猫", "reading": "ねこ", "gloss": "cat", "common": true},
// ...] (at most kKanjiWordsShown, commonest first; empty without words).
std::string KanjiJson(const Kanjidic& kanjidic, std::string_view word_euc, std::string_view word_utf8,
                      const KanjiComponents* components = nullptr, const KanjiWords* words = nullptr);

}  // namespace zelk
