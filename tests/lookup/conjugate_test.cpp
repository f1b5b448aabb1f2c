// The forms of verbs and adjectives: a table of facts of Japanese, whole rows of 書く, what a kind lacks, and the forms deinflecting back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup/conjugate.h"
#include "lookup/deinflect.h"
#include "lookup/deinflect_rules.h"
#include "support/euc.h"

namespace zelk {
namespace {

using test::Euc;
using test::Utf8;

// Finds a heading such as "polite negative" among kFormColumns and gives its index, which is also
// the index of that form in a row's cells. The result is a signed int so that -1 can stand for an
// unknown heading; FormOf tests for it before casting to size_t.
int Column(std::string_view name) {
  for (size_t i = 0; i < kFormColumns.size(); ++i)
    if (kFormColumns[i] == name) return static_cast<int>(i);
  return -1;
}

// The form in a row and column, in UTF-8; "" when there is none.
std::string FormOf(const Conjugation& c, std::string_view row, std::string_view column) {
  const int col = Column(column);
  EXPECT_GE(col, 0) << column;
  // EXPECT_GE records a failure but lets the function go on, and the fatal ASSERT macros cannot be
  // used in a function that returns a value. So a misspelt column has to leave here by hand: "?"
  // equals no form in kFacts, and -1 is not cast to a huge index.
  if (col < 0) return "?";
  // A row that is absent and a row whose cell is empty both come out as "". That is enough for
  // kFacts, where each expected form has text, but a test that a whole row is absent has to walk
  // c.rows itself, as WhatAKindLacksAndWhatHasNoForms does.
  for (const FormRow& r : c.rows)
    if (r.name == row) return Utf8(r.cells[static_cast<size_t>(col)]);
  return "";
}

// One cell of one word's table. The word and the form are UTF-8 as typed here, while Conjugate
// works in EUC-JP, so the tests convert at the call. The row and column must be spelled exactly as
// in FormRow::name and kFormColumns: a misspelt row reads as "" and fails against the form.
struct FormFact {
  const char* word;
  const char* tag;
  const char* row;
  const char* column;
  const char* form;
};

// Each row a fact of Japanese grammar.
const FormFact kFacts[] = {
    // ichidan
    {"食べる", "v1", "non-past", "negative", "食べない"},
    {"食べる", "v1", "non-past", "polite", "食べます"},
    {"食べる", "v1", "past", "plain", "食べた"},
    {"食べる", "v1", "past", "negative", "食べなかった"},
    {"食べる", "v1", "te-form", "plain", "食べて"},
    {"食べる", "v1", "potential", "plain", "食べられる"},
    {"食べる", "v1", "passive", "plain", "食べられる"},
    {"食べる", "v1", "causative", "plain", "食べさせる"},
    {"食べる", "v1", "volitional", "plain", "食べよう"},
    {"食べる", "v1", "volitional", "polite", "食べましょう"},
    {"食べる", "v1", "imperative", "plain", "食べろ"},
    {"食べる", "v1", "conditional", "plain", "食べれば"},
    {"見る", "v1", "te-form", "plain", "見て"},
    {"見る", "v1", "non-past", "polite negative", "見ません"},
    // every godan row
    {"泳ぐ", "v5g", "te-form", "plain", "泳いで"},
    {"泳ぐ", "v5g", "past", "plain", "泳いだ"},
    {"泳ぐ", "v5g", "non-past", "negative", "泳がない"},
    {"泳ぐ", "v5g", "potential", "plain", "泳げる"},
    {"泳ぐ", "v5g", "volitional", "plain", "泳ごう"},
    {"話す", "v5s", "te-form", "plain", "話して"},
    {"話す", "v5s", "past", "plain", "話した"},
    {"話す", "v5s", "non-past", "polite", "話します"},
    {"話す", "v5s", "passive", "plain", "話される"},
    {"話す", "v5s", "causative", "plain", "話させる"},
    {"話す", "v5s", "imperative", "plain", "話せ"},
    {"待つ", "v5t", "te-form", "plain", "待って"},
    {"待つ", "v5t", "non-past", "negative", "待たない"},
    {"待つ", "v5t", "non-past", "polite", "待ちます"},
    {"待つ", "v5t", "volitional", "plain", "待とう"},
    {"待つ", "v5t", "conditional", "plain", "待てば"},
    {"死ぬ", "v5n", "te-form", "plain", "死んで"},
    {"死ぬ", "v5n", "past", "plain", "死んだ"},
    {"死ぬ", "v5n", "non-past", "negative", "死なない"},
    {"死ぬ", "v5n", "non-past", "polite", "死にます"},
    {"遊ぶ", "v5b", "te-form", "plain", "遊んで"},
    {"遊ぶ", "v5b", "non-past", "negative", "遊ばない"},
    {"遊ぶ", "v5b", "potential", "plain", "遊べる"},
    {"遊ぶ", "v5b", "volitional", "plain", "遊ぼう"},
    {"読む", "v5m", "te-form", "plain", "読んで"},
    {"読む", "v5m", "past", "plain", "読んだ"},
    {"読む", "v5m", "non-past", "polite", "読みます"},
    {"読む", "v5m", "passive", "plain", "読まれる"},
    {"読む", "v5m", "imperative", "plain", "読め"},
    {"帰る", "v5r", "te-form", "plain", "帰って"},
    {"帰る", "v5r", "non-past", "negative", "帰らない"},
    {"帰る", "v5r", "non-past", "polite", "帰ります"},
    {"帰る", "v5r", "potential", "plain", "帰れる"},
    {"帰る", "v5r", "conditional", "plain", "帰れば"},
    {"買う", "v5u", "te-form", "plain", "買って"},
    {"買う", "v5u", "non-past", "negative", "買わない"},
    {"買う", "v5u", "non-past", "polite", "買います"},
    {"買う", "v5u", "passive", "plain", "買われる"},
    {"買う", "v5u", "volitional", "plain", "買おう"},
    {"買う", "v5u", "imperative", "plain", "買え"},
    {"買う", "v5u", "conditional", "plain", "買えば"},
    {"問う", "v5u-s", "te-form", "plain", "問うて"},
    {"問う", "v5u-s", "past", "plain", "問うた"},
    {"問う", "v5u-s", "non-past", "negative", "問わない"},
    {"いらっしゃる", "v5aru", "non-past", "polite", "いらっしゃいます"},
    {"いらっしゃる", "v5aru", "imperative", "plain", "いらっしゃい"},
    {"いらっしゃる", "v5aru", "te-form", "plain", "いらっしゃって"},
    {"いらっしゃる", "v5aru", "non-past", "negative", "いらっしゃらない"},
    // the exceptions: 行く's te-form, ある's negative
    {"行く", "v5k-s", "te-form", "plain", "行って"},
    {"行く", "v5k-s", "past", "plain", "行った"},
    {"行く", "v5k-s", "if/when", "plain", "行ったら"},
    {"行く", "v5k-s", "non-past", "negative", "行かない"},
    {"行く", "v5k-s", "non-past", "polite", "行きます"},
    {"行く", "v5k-s", "potential", "plain", "行ける"},
    {"行く", "v5k-s", "conditional", "plain", "行けば"},
    {"ある", "v5r-i", "non-past", "negative", "ない"},
    {"ある", "v5r-i", "past", "negative", "なかった"},
    {"ある", "v5r-i", "non-past", "polite", "あります"},
    {"ある", "v5r-i", "non-past", "polite negative", "ありません"},
    {"ある", "v5r-i", "te-form", "plain", "あって"},
    {"有る", "v5r-i", "non-past", "negative", "ない"},
    // 来る, in kanji and in kana
    {"来る", "vk", "non-past", "negative", "来ない"},
    {"来る", "vk", "non-past", "polite", "来ます"},
    {"来る", "vk", "te-form", "plain", "来て"},
    {"来る", "vk", "potential", "plain", "来られる"},
    {"来る", "vk", "causative", "plain", "来させる"},
    {"来る", "vk", "passive", "plain", "来られる"},  // not 来れる, a spoken potential
    {"来る", "vk", "passive", "negative", "来られない"},
    {"来る", "vk", "imperative", "plain", "来い"},
    {"くる", "vk", "non-past", "negative", "こない"},
    {"くる", "vk", "non-past", "polite", "きます"},
    {"くる", "vk", "past", "plain", "きた"},
    {"くる", "vk", "potential", "plain", "こられる"},
    {"くる", "vk", "passive", "plain", "こられる"},
    {"くる", "vk", "causative", "polite", "こさせます"},
    {"くる", "vk", "volitional", "plain", "こよう"},
    {"くる", "vk", "imperative", "plain", "こい"},
    {"くる", "vk", "conditional", "plain", "くれば"},
    // する, a noun that takes it, and the other suru verbs
    {"する", "vs-i", "non-past", "negative", "しない"},
    {"する", "vs-i", "non-past", "polite negative", "しません"},
    {"する", "vs-i", "past", "plain", "した"},
    {"する", "vs-i", "potential", "plain", "できる"},
    {"する", "vs-i", "passive", "plain", "される"},
    {"する", "vs-i", "causative", "plain", "させる"},
    {"する", "vs-i", "volitional", "plain", "しよう"},
    {"する", "vs-i", "imperative", "plain", "しろ"},
    {"する", "vs-i", "imperative", "negative", "するな"},
    {"する", "vs-i", "conditional", "plain", "すれば"},
    {"勉強", "vs", "non-past", "plain", "勉強する"},
    {"勉強", "vs", "non-past", "polite", "勉強します"},
    {"勉強", "vs", "past", "negative", "勉強しなかった"},
    {"勉強", "vs", "potential", "plain", "勉強できる"},
    {"愛する", "vs-s", "te-form", "plain", "愛して"},
    {"愛する", "vs-s", "non-past", "polite", "愛します"},
    {"信ずる", "vz", "non-past", "negative", "信じない"},
    {"信ずる", "vz", "te-form", "plain", "信じて"},
    {"信ずる", "vz", "passive", "plain", "信じられる"},
    {"信ずる", "vz", "conditional", "plain", "信ずれば"},
    // adjectives, いい among them
    {"高い", "adj-i", "non-past", "negative", "高くない"},
    {"高い", "adj-i", "non-past", "polite", "高いです"},
    {"高い", "adj-i", "non-past", "polite negative", "高くありません"},
    {"高い", "adj-i", "past", "plain", "高かった"},
    {"高い", "adj-i", "past", "negative", "高くなかった"},
    {"高い", "adj-i", "past", "polite", "高かったです"},
    {"高い", "adj-i", "te-form", "plain", "高くて"},
    {"高い", "adj-i", "conditional", "plain", "高ければ"},
    {"高い", "adj-i", "conditional", "negative", "高くなければ"},
    {"高い", "adj-i", "if/when", "plain", "高かったら"},
    {"いい", "adj-ix", "non-past", "plain", "いい"},
    {"いい", "adj-ix", "non-past", "polite", "いいです"},
    {"いい", "adj-ix", "non-past", "negative", "よくない"},
    {"いい", "adj-ix", "past", "plain", "よかった"},
    {"いい", "adj-ix", "te-form", "plain", "よくて"},
    {"いい", "adj-ix", "conditional", "plain", "よければ"},
    {"静か", "adj-na", "non-past", "plain", "静かだ"},
    {"静か", "adj-na", "non-past", "negative", "静かじゃない"},
    {"静か", "adj-na", "non-past", "polite", "静かです"},
    {"静か", "adj-na", "non-past", "polite negative", "静かじゃありません"},
    {"静か", "adj-na", "past", "plain", "静かだった"},
    {"静か", "adj-na", "past", "negative", "静かじゃなかった"},
    {"静か", "adj-na", "past", "polite", "静かでした"},
    {"静か", "adj-na", "te-form", "plain", "静かで"},
};

TEST(Conjugate, FormsOfVerbsAndAdjectives) {
  for (const FormFact& f : kFacts) {
    // A tag that maps to no class would give 0, and Conjugate answers class 0 with an empty table.
    // Stopping here reports the bad tag itself instead of a missing form.
    const WordClasses kind = TagClass(f.tag);
    ASSERT_NE(kind, 0u) << f.tag;
    const Conjugation c = Conjugate(Euc(f.word), kind);
    EXPECT_EQ(FormOf(c, f.row, f.column), f.form) << f.word << " (" << f.tag << ") " << f.row
                                                  << ", " << f.column;
  }
}

// The whole table of one godan verb, empty cells included: no form where
// Japanese has none in that column, and rows in their order.
TEST(Conjugate, WholeTableOfKaku) {
  // Flattens the table to one line per row so that a single string comparison covers names, order,
  // count and contents. An extra row or a cell moved to another column shows up here, which the
  // one-cell checks on kFacts would miss.
  const Conjugation c = Conjugate(Euc("書く"), TagClass("v5k"));
  std::string table;
  for (const FormRow& r : c.rows) {
    table += std::string(r.name) + ":";
    // An empty cell is written as "-" to keep the four positions countable. In the te-form row the
    // last "-" says that the polite negative has no form.
    for (const std::string& cell : r.cells) table += " " + (cell.empty() ? "-" : Utf8(cell));
    table += "\n";
  }
  // Cells stand in the order plain, negative, polite, polite negative. For example 書くな in the
  // second place of the imperative row is the plain negative command, and 書かないでください in the fourth
  // is the polite one.
  EXPECT_EQ(table,
            "non-past: 書く 書かない 書きます 書きません\n"
            "past: 書いた 書かなかった 書きました 書きませんでした\n"
            "te-form: 書いて 書かなくて 書きまして -\n"
            "potential: 書ける 書けない 書けます 書けません\n"
            "passive: 書かれる 書かれない 書かれます 書かれません\n"
            "causative: 書かせる 書かせない 書かせます 書かせません\n"
            "volitional: 書こう 書くまい 書きましょう -\n"
            "imperative: 書け 書くな 書きなさい 書かないでください\n"
            "conditional: 書けば 書かなければ - -\n"
            "if/when: 書いたら 書かなかったら - -\n");
}

TEST(Conjugate, WhatAKindLacksAndWhatHasNoForms) {
  // A row that must be missing as a whole for this kind of word, not merely hold empty cells: an
  // adjective such as 高い has no potential or imperative row.
  struct Lack {
    const char* word;
    const char* tag;
    const char* row;
  };
  const Lack lacks[] = {
      {"高い", "adj-i", "potential"},  {"高い", "adj-i", "imperative"},
      {"静か", "adj-na", "causative"}, {"静か", "adj-na", "imperative"},
  };
  for (const Lack& l : lacks) {
    const Conjugation c = Conjugate(Euc(l.word), TagClass(l.tag));
    for (const FormRow& r : c.rows) EXPECT_NE(r.name, l.row) << l.word;
    // Without this an empty table would pass the loop above, since no row in it could bear the
    // forbidden name.
    EXPECT_FALSE(c.rows.empty()) << l.word;
  }
  // No forms: an empty word, a noun's class, two classes at once.
  EXPECT_TRUE(Conjugate("", TagClass("v1")).rows.empty());
  EXPECT_TRUE(Conjugate(Euc("猫"), 0).rows.empty());
  // Conjugate takes one class at a time. A mask with two bits, here v5k and v1, gives no rows, so
  // the classes of a dictionary line must first be split with ConjugableKinds.
  EXPECT_TRUE(Conjugate(Euc("書く"), TagClass("v5k") | TagClass("v1")).rows.empty());
  // Letters end in no kana a rule changes: only the endings that join the
  // whole word (書くな, 書くまい) fit them.
  const Conjugation letters = Conjugate("abc", TagClass("v5k"));
  // Has to stop the test when the table is empty, because the next line indexes its first row and
  // first cell.
  ASSERT_FALSE(letters.rows.empty());
  EXPECT_EQ(letters.rows[0].cells[0], "abc");
  // Past and te-form would have to replace the last kana of the word. With "abc" there is none, so
  // these rows must be left out altogether.
  for (const FormRow& r : letters.rows) {
    EXPECT_NE(r.name, "past");
    EXPECT_NE(r.name, "te-form");
  }
}

TEST(Conjugate, KindsOfALine) {
  // The three groups of the line merge into one mask. The tags n and vi add nothing that
  // conjugates, so ConjugableKinds has to split the mask into three single classes, v5r, vs and
  // adj-na, in that order.
  const WordClasses classes = LineClasses("x /(v5r,vi) (n,vs) (adj-na) gloss/");
  std::vector<std::string> tags;
  for (WordClasses k : ConjugableKinds(classes)) tags.push_back(std::to_string(k));
  const std::vector<std::string> want = {std::to_string(TagClass("v5r")),
                                         std::to_string(TagClass("vs")),
                                         std::to_string(TagClass("adj-na"))};
  EXPECT_EQ(tags, want);
  EXPECT_TRUE(ConjugableKinds(LineClasses("x /(n) cat/")).empty());
}

// Every form made deinflects back to the word it was made from, as a word
// of its kind (いい's borrowed forms to よい, an adj-i).
TEST(Conjugate, EveryFormDeinflectsBack) {
  // A round trip through two pieces of code: Conjugate builds the forms and Deinflect must undo
  // them. A form added to one without a matching rule in the other fails here, even when no row of
  // kFacts names it.
  for (const FormFact& f : kFacts) {
    const WordClasses kind = TagClass(f.tag);
    const std::string word = Euc(f.word);
    // For いい this is よい, the spelling that its other forms are built on. よくない therefore comes back
    // as よい with class adj-i and not as いい, and the second half of the test below accepts that.
    const std::string borrowed = InflectingSpelling(word, kind);
    for (const FormRow& r : Conjugate(word, kind).rows) {
      for (const std::string& form : r.cells) {
        // An empty cell has nothing to undo. The plain non-past is the word itself, and Deinflect
        // does not offer a word as a candidate of itself, so asking for it would fail.
        if (form.empty() || form == word) continue;
        // One fitting candidate is enough. Its spelling and its class have to fit together, so the
        // right word found under the class of another kind of verb does not count.
        bool back = false;
        for (const Deinflection& d : Deinflect(form))
          back |= (d.form == word && (d.classes & kind)) ||
                  (d.form == borrowed && (d.classes & word_class::kAdjI));
        EXPECT_TRUE(back) << Utf8(form) << " (" << r.name << ") does not come back to " << f.word;
      }
    }
  }
}

}  // namespace
}  // namespace zelk
