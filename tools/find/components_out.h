// zelk-find --components: the kanji that contain all the given components
// (and have the given stroke count), one a line.
#pragma once

#include <string>

#include "find.h"
#include "query/kanji_components.h"
#include "text_out.h"

namespace zelk {

// One kanji's line in UTF-8, ending in a newline: the kanji, its stroke
// count, its on and kun readings, its first three meanings,
//   猫  11  ビョウ  ねこ  cat
// separated by two spaces (a reading list by "、", meanings by "; "); with
// tsv the same fields by tabs, all the meanings.
std::string ComponentKanjiLine(const KanjiEntry& entry, bool tsv);

// The whole --components run: KANJIDIC found as for --kanji, the words
// split into components (犭田 or 犭 田), the search, the lines printed to
// out (at most opt.limit, or their count with opt.count). A FindError for
// a component that is not one, a bad stroke range, or no KANJIDIC. True
// when a kanji was found.
bool ShowComponentKanji(const FindOptions& opt, const std::string& dictionary, Writer& out);

}  // namespace zelk
