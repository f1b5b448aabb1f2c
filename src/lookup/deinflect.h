// Deinflection: the dictionary forms an inflected Japanese word may come from.
//
// The rules are data (deinflect_rules.txt, compiled in as EUC-JP): each
// rewrites a kana ending into a dictionary-form ending, names the word
// classes the word it applies to may have and the class the result must
// have, and has a cost. Rules are applied repeatedly, cheapest chain first,
// so chains such as causative-passive-negative-past are undone one step at
// a time.
//
// Order of the candidates: by the sum of the costs of the rules undone, the
// cheapest first; candidates of equal cost in the order the rules were
// applied (the table's order within each step). A usual inflection step
// costs 10; the steps that only join an ending to the stem of one word
// class (the "stem rows" of the table) cost little or nothing, so a chain's
// cost is about ten times the inflections it undoes; the table makes rare,
// written, dialect and easily-confused analyses dearer. So the regular
// analysis with the fewest steps comes first: できます gives できる (polite
// of an ichidan verb) before でく, 古ければ gives 古い before 古ける, and a
// noun taking する comes before a godan verb in す of the same spelling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "query/entry_tags.h"

namespace zelk {

// One step of a chain as a learner reads it: the form the word before it
// comes from, and what that word is of it (書いた comes from 書く, "past").
// The stems that are no word of their own (書か, 食べ) are not steps; the
// te-form is one where the word keeps it (書いてしまう ← 書いて), not where an
// ending takes its place (書いた).
struct ChainStep {
  std::string form;   // EUC-JP
  std::string label;  // EUC-JP, English but for a word's own kana and no romaji:
                      // "past", "completely", "verb with する"
};

struct Deinflection {
  std::string form;                // the candidate dictionary form, EUC-JP
  WordClasses classes = 0;         // the line must carry a tag of one of these
  std::vector<std::string> chain;  // rule names, the outermost (last inflection) first
  int cost = 0;                    // the chain's cost (see the order above)
  std::vector<ChainStep> steps;    // outermost first; the last step's form is form
};

// Every candidate for word (EUC-JP), in the order above; the word itself is
// not among them. Each candidate's chain is not empty, its form is not
// empty, its classes are part-of-speech classes (the internal steps between
// two rules, such as the ます-form or a verb stem, are not candidates), and
// no (form, classes) pair comes twice. The search is bounded: a few hundred
// forms, chains of at most twelve rules, and no candidates at all for a word
// longer than 256 bytes.
std::vector<Deinflection> Deinflect(std::string_view word);

// Deinflect's search before its chains are written out, for a caller that
// weighs many candidates and keeps few (the text reader): each form holds
// the rule undone to reach it and the form it was undone on, and
// SpelledDeinflection writes out the chain and steps of the candidates kept.
struct ReachedForm {
  std::string text;          // EUC-JP
  WordClasses classes = 0;   // the rule's OUT classes; the typed word's are any but a stem
  int cost = 0;
  uint32_t parent = 0;       // the form the rule was undone on (the typed word: itself)
  uint32_t rule = 0;         // the rule's place in the table (unused for the typed word)
  uint32_t outermost = 0;    // the rule undone on the typed word, first in the chain
  uint8_t steps = 0;         // rules undone, stem rows included
  bool stem_hidden = false;  // text is a stem that is no step of its own
  bool from_passive = false; // the last rule named in the chain is the passive
};

struct DeinflectCandidate {
  uint32_t form = 0;         // into DeinflectSearch::reached
  WordClasses classes = 0;   // as Deinflection::classes
};

// The search, cheapest form first, taken as far as a caller asks: since a
// form costs at least what the form it comes from does, the candidates come
// in the order of their cost, and a caller that needs only the first few,
// or none dearer than some cost, stops there (NextDeinflection).
struct DeinflectSearch {
  std::string word;                            // as typed, EUC-JP
  std::vector<ReachedForm> reached;            // taken, cheapest first; the typed word first
  std::vector<DeinflectCandidate> candidates;  // Deinflect's candidates so far, in its order
  // The search's own state.
  std::vector<ReachedForm> pool;                        // found, by the order found
  std::vector<std::pair<int, std::size_t>> waiting;     // (cost, place in pool), a heap
  // reached's (text, classes) by their hash, open addressing: a place in
  // reached plus one, 0 for an empty slot; never more than half full.
  std::vector<uint32_t> taken;
};

// The search of Deinflect(word), no candidate found yet.
DeinflectSearch StartDeinflections(std::string_view word);
// The same in search, whose room is kept: a caller that deinflects many
// words reuses one search.
void StartDeinflections(std::string_view word, DeinflectSearch& search);

// Takes forms until the next candidate is found and appended to
// search.candidates; false when there is none.
bool NextDeinflection(DeinflectSearch& search);

// A candidate of the search as Deinflect gives it.
Deinflection SpelledDeinflection(const DeinflectSearch& search, const DeinflectCandidate& c);

// The name of the rule first in a candidate's chain (its outermost).
std::string_view OutermostRuleName(const DeinflectSearch& search, const DeinflectCandidate& c);

// Whether word is an inflected form of form as a word of one of classes:
// a candidate of Deinflect(word). An entry whose headword is itself a form
// of a verb (誤って, the te-form of 誤る) is the learner's likely meaning of
// that spelling; an entry that only shares the kana (下 for した, the past
// of する) is not.
bool InflectsFrom(std::string_view word, std::string_view form, WordClasses classes);

// The word classes named by the part-of-speech tags of a dictionary line
// (EUC-JP, EDICT layout: "(v1,vt)" and the like in its glosses), as the
// entry reader finds its tags.
WordClasses LineClasses(std::string_view line);

// The chain as rule names, outermost first: "past", "negative of polite", ...
std::string ChainText(const Deinflection& d);

// The chain in one line, as every front end shows it (EUC-JP): the word,
// then each step's form with its label, "書いてしまった ← 書いてしまう (past)
// ← 書いて (completely) ← 書く (te-form)". Empty when steps is empty.
std::string ChainLine(std::string_view word, const std::vector<ChainStep>& steps);

// What a rule's name says to a learner: the rule file's names carry the
// romaji of the ending ("-te shimau (completely)", "conditional -ba"); the
// label keeps the English ("completely", "conditional").
std::string ChainLabel(std::string_view rule_name);

}  // namespace zelk
