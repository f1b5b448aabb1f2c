// Deinflection: the dictionary forms an inflected Japanese word may come from.
//
// The rules are data (deinflect_rules.txt, compiled in): each rewrites a
// kana ending into a dictionary-form ending, names the word classes the
// word it applies to may have and the class the result must have. Rules are
// applied repeatedly, breadth first, so chains such as causative-passive-
// negative-past are undone one step at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Word classes, as bits; a dictionary line's part-of-speech tags map onto them.
using WordClasses = uint32_t;

struct Deinflection {
  std::string form;                // the candidate dictionary form, EUC-JP
  WordClasses classes = 0;         // the line must carry a tag of one of these
  std::vector<std::string> chain;  // rule names, the outermost (last inflection) first
};

// Every candidate for word (EUC-JP), nearest first (fewest rules undone);
// the word itself is not among them. Each candidate's chain is not empty,
// its form is not empty, its classes are part-of-speech classes (the
// internal steps between two rules, such as the ます-form, are not
// candidates), and no (form, classes) pair comes twice. The search is
// bounded: a few hundred forms, chains of at most eight rules, and no
// candidates at all for a word longer than 256 bytes.
std::vector<Deinflection> Deinflect(std::string_view word);

// The word classes named by the part-of-speech tags of a dictionary line
// (EUC-JP, EDICT layout: "(v1,vt)" and the like in its glosses).
WordClasses LineClasses(std::string_view line);

// The chain as words, outermost first: "past", "negative of polite", ...;
// shown as "WORD ← past of FORM".
std::string ChainText(const Deinflection& d);

}  // namespace zelk
