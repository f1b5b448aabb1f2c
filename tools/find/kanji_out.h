// zelk-find --kanji: the KANJIDIC information of each kanji of the words, as labelled blocks or tabs.
#pragma once

#include <string>
#include <vector>

#include "find.h"
#include "query/kanji_components.h"
#include "query/kanjidic.h"
#include "text_out.h"

namespace zelk {

// One kanji's block in UTF-8, ending in a newline: the kanji, then a line
// per field ("  meanings   cat"), "-" for a field KANJIDIC does not give;
// with tsv the fields on one line, separated by tabs, empty when not given:
// kanji, meanings ("; "), on, kun, strokes, grade, JLPT, frequency, radical
// number, radical, name readings (readings separated by spaces), Nelson's
// radical number, components (as shown, separated by spaces). The radical
// is the classical one; the block names Nelson's too where it differs.
// The block gives grade, JLPT level and frequency in words (GradeText,
// JlptText, FrequencyText); the tab-separated line as numbers.
// The block ends with the kanji's commonest words in the dictionary when
// words (UTF-8, a line each) is not empty; the tab-separated line has none.
std::string KanjiBlock(const KanjiEntry& entry, bool tsv, bool color,
                       const std::string& components = {}, const std::string& words = {});

// The words of a kanji that the block shows at most.
constexpr std::size_t kKanjiWordsShown = 10;

// Loads KANJIDIC as --kanji and --components find it (--kanjidic, else
// beside the dictionary, else Debian's); its path. A FindError when there
// is none or it cannot be read.
std::string LoadKanjidicFor(const FindOptions& opt, const std::string& dictionary, Kanjidic& kanjidic);

// The whole --kanji run: KANJIDIC found and loaded (a FindError when it
// cannot be), the kanji of every word, each once in order, printed to out
// (blocks separated by an empty line), at most opt.limit of them, or only
// their number with opt.count. The words of each kanji come from the
// dictionary when it can be read (and is not KANJIDIC itself). A kanji KANJIDIC does not hold is named on
// standard error. True when a kanji was found.
bool ShowKanji(const FindOptions& opt, const std::string& dictionary, bool color, Writer& out);

}  // namespace zelk
