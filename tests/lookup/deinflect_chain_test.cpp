// The chain as a learner reads it: each step's form and label, the one-line form, and labels free of romaji for every rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup/deinflect.h"
#include "lookup/deinflect_rules.h"
#include "support/euc.h"

namespace zelk {
namespace {

using test::Euc;
using test::Utf8;

// The one-line chain of the candidate of word whose form is form, in UTF-8.
std::string LineOf(const std::string& word, const std::string& form, WordClasses classes) {
  for (const Deinflection& d : Deinflect(Euc(word)))
    if (d.form == Euc(form) && (d.classes & classes)) return Utf8(ChainLine(Euc(word), d.steps));
  return "(no candidate " + form + ")";
}

TEST(DeinflectChain, EachStepShowsItsFormAndWhatItIs) {
  using namespace word_class;
  struct Case {
    const char* word;
    const char* form;
    WordClasses classes;
    const char* line;
  };
  const Case cases[] = {
      // A kept te-form is a step; one that an ending replaced is not.
      {"書いてしまった", "書く", kV5k, "書いてしまった ← 書いてしまう (past) ← 書いて (completely) ← 書く (te-form)"},
      {"書いた", "書く", kV5k, "書いた ← 書く (past)"},
      {"書いている", "書く", kV5k, "書いている ← 書いて (progressive) ← 書く (te-form)"},
      // The stems that are no words (書か, 食べ) are no steps.
      {"書かなかった", "書く", kV5k, "書かなかった ← 書かない (past) ← 書く (negative)"},
      {"食べます", "食べる", kV1, "食べます ← 食べる (polite)"},
      {"食べました", "食べる", kV1, "食べました ← 食べます (past) ← 食べる (polite)"},
      {"たべさせられなかった", "たべる", kV1,
       "たべさせられなかった ← たべさせられない (past) ← たべさせられる (negative) ← "
       "たべさせる (passive or potential) ← たべる (causative)"},
      // The word as typed is the stem: its stem row is the step.
      {"書いて", "書く", kV5k, "書いて ← 書く (te-form)"},
      // Romaji in a rule's name stays out of the label.
      {"書けば", "書く", kV5k, "書けば ← 書く (conditional)"},
      {"勉強した", "勉強", kVs, "勉強した ← 勉強する (past) ← 勉強 (verb with する)"},
  };
  for (const Case& c : cases) EXPECT_EQ(LineOf(c.word, c.form, c.classes), c.line) << c.word;
}

TEST(DeinflectChain, TheLastStepIsTheCandidateForm) {
  for (const char* word : {"書いてしまいました", "読まれなかった", "静かではなかった", "行って"}) {
    const std::vector<Deinflection> all = Deinflect(Euc(word));
    ASSERT_FALSE(all.empty()) << word;
    for (const Deinflection& d : all) {
      ASSERT_FALSE(d.steps.empty()) << word;
      EXPECT_EQ(d.steps.back().form, d.form) << word << " to " << Utf8(d.form);
      EXPECT_LE(d.steps.size(), d.chain.size() + 1) << word;
    }
  }
  EXPECT_EQ(ChainLine(Euc("猫"), {}), "");
}

// Every rule's label is English: not empty, and no word of it an ending in
// romaji ("-te") or a prefix ("o-").
TEST(DeinflectChain, EveryRuleHasALabelWithoutRomaji) {
  for (const DeinflectRule& rule : DeinflectRules()) {
    const std::string label = ChainLabel(rule.name);
    EXPECT_FALSE(label.empty()) << rule.name;
    EXPECT_EQ(label.find(" -"), std::string::npos) << rule.name << ": " << label;
    EXPECT_NE(label.front(), '-') << rule.name << ": " << label;
    EXPECT_EQ(label.find("- "), std::string::npos) << rule.name << ": " << label;
  }
  struct Case {
    const char* name;
    const char* label;
  };
  const Case cases[] = {
      {"-te shimau (completely)", "completely"},
      {"conditional -ba (contracted)", "conditional (contracted)"},
      {"must (-neba naranai)", "must"},
      {"please (o- -kudasai)", "please"},
      {"negative past (colloquial)", "negative past (colloquial)"},
      {"te-form", "te-form"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChainLabel(c.name), c.label) << c.name;
}

}  // namespace
}  // namespace zelk
