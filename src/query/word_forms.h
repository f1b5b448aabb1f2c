// The forms of a dictionary word: which lines of the dictionary a word
// names, the kinds of verb or adjective their tags give, and the forms of
// the headword and of its reading, made by lookup/conjugate.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/conjugate.h"
#include "query/query.h"

namespace zelk {

struct WordForms {
  std::string headword;       // EUC-JP: the line's first headword
  std::string reading;        // EUC-JP: its first reading; empty when it has none
  std::string kind;           // the EDICT tag of the kind ("v5k", "adj-i", "vs")
  Conjugation forms;          // of the headword
  Conjugation reading_forms;  // of the reading, row for row as forms; no rows without a reading
};

// The forms of one dictionary line (EUC-JP, EDICT's layout): one WordForms
// for each kind its part-of-speech tags give, in the order of the kinds.
std::vector<WordForms> FormsOfLine(std::string_view line);

// The forms of the words that word (EUC-JP) names in the dictionary: the
// lines whose headword or reading is word, or, for an inflected word, its
// dictionary form (書いた gives 書く), best first; each headword, reading and
// kind once, at most limit of them.
// search is the engine's search (a front end may hold it as a function).
using SearchFunction = std::function<QueryResult(const QueryRequest&)>;
std::vector<WordForms> FormsOfWord(const SearchFunction& search, std::string_view word,
                                   std::size_t limit = 8);
inline std::vector<WordForms> FormsOfWord(const QueryEngine& engine, std::string_view word,
                                          std::size_t limit = 8) {
  return FormsOfWord([&](const QueryRequest& r) { return engine.Search(r); }, word, limit);
}

}  // namespace zelk
