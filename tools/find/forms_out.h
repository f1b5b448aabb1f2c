// zelk-find --forms: the forms of each word's verbs and adjectives, as a table or by tabs.
#pragma once

#include <string>
#include <vector>

#include "query/word_forms.h"

namespace zelk {

// The forms of one word of the dictionary in UTF-8, ending in a newline.
// As a table: a line naming the headword, its reading and its kind, a line
// of the column names, then each row's forms, with the reading's forms on
// a line under them where they differ; columns aligned for a terminal (a
// kana or kanji takes two). With tsv one line a form: headword, reading,
// kind, row, column, form, the form of the reading (empty without one).
std::string FormsBlock(const WordForms& forms, bool tsv);

}  // namespace zelk
