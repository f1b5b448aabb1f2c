// The forms of a verb or adjective, made by running the deinflection rules
// forward, so that every form made here deinflects back to its word.
//
// A rule of the table undoes an ending: FROM on a form of class IN gives TO
// on a form of class OUT. Run forward, it turns a word of class OUT ending
// in TO into a form of class IN ending in FROM. Each cell of the table of
// forms names the rules to run, by name, one step after another (the
// negative, then the past: 書かなかった); a step may first go through a stem
// (書く → 書か → 書かない). Of the rules that fit a step, the cheapest is
// taken, then the one of fewest rules, then the one written for the fewest
// classes, then the first in the table: so the usual form comes before a
// spoken or written one (食べられる, not 食べれる), and a word's own rule
// before the general one (ある → ない, not あらない; いらっしゃいます, not
// いらっしゃります).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/deinflect.h"

namespace zelk {

// The columns of a row of forms.
inline constexpr std::array<std::string_view, 4> kFormColumns = {"plain", "negative", "polite",
                                                                 "polite negative"};

struct FormRow {
  std::string_view name;            // "non-past", "past", "te-form", ...
  std::array<std::string, 4> cells; // EUC-JP, by kFormColumns; empty: no such form
};

struct Conjugation {
  std::string word;          // EUC-JP, as given
  WordClasses kind = 0;      // the one class it was conjugated as
  std::vector<FormRow> rows; // only the rows with a form in them, in the table's order
};

// Each class of classes that has forms (the verbs, i-adjectives and
// na-adjectives of the rule table, and nouns that take する), one bit each,
// in the order of the bits.
std::vector<WordClasses> ConjugableKinds(WordClasses classes);

// The forms of word (EUC-JP, its dictionary form) as a word of kind (one
// bit of ConjugableKinds). A noun that takes する is conjugated as the verb
// it makes (勉強 → 勉強する), and いい (adj-ix) as よい where its own forms
// end (よかった). No rows for a kind without forms or an empty word.
Conjugation Conjugate(std::string_view word, WordClasses kind);

// The spelling whose forms a word of kind takes where it has none of its
// own: よい for いい and かっこよい for かっこいい (adj-ix); the word itself
// for every other kind. Those forms deinflect back to it, as an adj-i.
std::string InflectingSpelling(std::string_view word, WordClasses kind);

}  // namespace zelk
