// The deinflection rule table: word-class bits, the rules' parsed form, and the search's bounds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/deinflect.h"

namespace zelk {

// Word-class bits. The part-of-speech classes are the tag table's
// (query/entry_tags.h: kV1 ... kAdjIx, kDictionary); the internal classes
// here are carried only by forms between two rules and by the word as typed,
// never by a dictionary line.
namespace word_class {
inline constexpr WordClasses kAStem = 1u << 25;  // an irrealis stem: 書か(ない), 来る's こ(ない)
// The irrealis stem as the passive and causative endings join it: a godan
// verb's only (書か(れる), 書か(せる)); 来る and する have rows of their own.
inline constexpr WordClasses kGodanA = 1u << 24;
inline constexpr WordClasses kIStem = 1u << 26;  // a continuative stem: 書き(ます), 食べ(たい)
inline constexpr WordClasses kTe = 1u << 27;     // a te-form: 書いて(いる), 読んで(しまう)
inline constexpr WordClasses kMasu = 1u << 28;   // a polite form in ます
inline constexpr WordClasses kFinal = 1u << 29;  // takes no further inflection
// The stem classes: a rule that applies to a stem only (a "stem row") joins
// an ending to the stem of one word class; its name is part of the chain
// only when it is the outermost rule (休み ← continuative of 休む), not
// under the ending that needs the stem (休みます ← polite of 休む).
inline constexpr WordClasses kStems = kAStem | kGodanA | kIStem | kTe;
inline constexpr WordClasses kAny = ~WordClasses{0};
// The word as typed may be of any class but an irrealis stem, which is never
// a word of its own (書か).
inline constexpr WordClasses kTyped = kAny & ~kAStem & ~kGodanA;
}  // namespace word_class

// Bounds that keep the search small whatever the input.
inline constexpr size_t kMaxDeinflectDepth = 12;       // rules in one chain, stem rows included
inline constexpr size_t kMaxDeinflectForms = 600;      // forms reached, the typed word included
inline constexpr size_t kMaxDeinflectWordBytes = 256;  // a longer word has no candidates
inline constexpr int kMaxRuleCost = 100;
// What a stem row costs more on the word as typed, where the stem stands as
// a form of its own (休み、, 書いて): as much as a usual inflection.
inline constexpr int kOutermostStemCost = 10;

// One rule of the table: FROM ending, TO ending, IN and OUT classes, COST,
// NAME (the format is described at the top of deinflect_rules.txt).
struct DeinflectRule {
  std::string from;  // may be empty: the rule then never applies to the word as typed
  std::string to;    // may be empty; not both
  WordClasses in = 0;
  WordClasses out = 0;
  int cost = 0;      // 0 to 100
  std::string name;
};

// Whether rule is a stem row: it applies to stems only.
inline bool IsStemRule(const DeinflectRule& rule) { return (rule.in & ~word_class::kStems) == 0; }

// The class bit of a class name of the rule file (an EDICT tag or an
// internal class name), 0 for an unknown name.
WordClasses RuleClassNamed(std::string_view name);

// The class bit of an EDICT part-of-speech tag, 0 for any other text.
WordClasses TagClass(std::string_view tag);

// An EDICT tag of one class bit (the first in the tag table's order: "v1"
// for v1 and v1-s, "adj" for adj and adj-i); empty for no such bit.
std::string_view ClassTagName(WordClasses bit);

// Parses rule-file text (its syntax is ASCII, so UTF-8 and EUC-JP text
// parse alike; the endings are kept as they are written). On a malformed
// line, returns false with the line number and the reason in *error;
// *rules then holds the rules before it.
bool ParseDeinflectRules(std::string_view text, std::vector<DeinflectRule>* rules,
                         std::string* error);

// The rule file as compiled in: deinflect_rules.txt converted to EUC-JP
// when the program is built (embed_text.cmake), so nothing converts at run
// time.
std::string_view DeinflectRulesText();

// The compiled-in rules, parsed on first use. Empty if the text does not
// parse, which the tests rule out (DeinflectRulesError says why).
const std::vector<DeinflectRule>& DeinflectRules();
const std::string& DeinflectRulesError();

}  // namespace zelk
