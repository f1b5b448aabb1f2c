// The forms of dictionary words: a line's kinds and readings, the words a search names, and every form of a sample of each kind of Debian's EDICT deinflecting back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lookup/deinflect.h"
#include "lookup/deinflect_rules.h"
#include "query/query_index.h"
#include "query/word_forms.h"
#include "support/euc.h"

namespace zelk::test {
namespace {

std::string FirstCell(const Conjugation& c, std::string_view row, size_t column) {
  for (const FormRow& r : c.rows)
    if (r.name == row) return Utf8(r.cells[column]);
  return "";
}

TEST(WordForms, ALineGivesEachOfItsKindsWithTheReadingsForms) {
  const std::vector<WordForms> forms =
      FormsOfLine(Euc("来る [くる] /(vk,vi) (1) to come/(P)/"));
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(Utf8(forms[0].headword), "来る");
  EXPECT_EQ(Utf8(forms[0].reading), "くる");
  EXPECT_EQ(forms[0].kind, "vk");
  EXPECT_EQ(FirstCell(forms[0].forms, "non-past", 1), "来ない");
  EXPECT_EQ(FirstCell(forms[0].reading_forms, "non-past", 1), "こない");

  // Two kinds in one line, a noun and a na-adjective; the first headword of a list.
  const std::vector<WordForms> two =
      FormsOfLine(Euc("心配;心配 [しんぱい] /(adj-na,n,vs) worry/concern/(P)/"));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].kind, "vs");
  EXPECT_EQ(FirstCell(two[0].forms, "past", 0), "心配した");
  EXPECT_EQ(two[1].kind, "adj-na");
  EXPECT_EQ(FirstCell(two[1].forms, "past", 0), "心配だった");

  // No verb or adjective, no reading, no line.
  EXPECT_TRUE(FormsOfLine(Euc("猫 [ねこ] /(n) cat/(P)/")).empty());
  const std::vector<WordForms> kana = FormsOfLine(Euc("いる /(v1,vi) to be/(P)/"));
  ASSERT_EQ(kana.size(), 1u);
  EXPECT_TRUE(kana[0].reading.empty());
  EXPECT_TRUE(kana[0].reading_forms.rows.empty());
  EXPECT_TRUE(FormsOfLine("").empty());
}

TEST(WordForms, AWordNamesItsLinesAndAnInflectedWordItsDictionaryForm) {
  const char kWords[] =
      "書く [かく] /(v5k,vt) to write/(P)/\n"
      "猫 [ねこ] /(n) cat/(P)/\n"
      "高い [たかい] /(adj-i) tall/high/(P)/\n"
      "静か [しずか] /(adj-na) quiet/(P)/\n";
  const std::string image = "\n" + Euc(kWords) + "\n";
  QueryIndex index;
  BuildQueryIndex(image, {}, index, 2);
  const QueryEngine engine(image, index);
  struct Case {
    const char* word;
    const char* headword;  // of the first WordForms; "" for none
  };
  const Case cases[] = {
      {"書く", "書く"}, {"かく", "書く"},  {"書いた", "書く"},  {"kaku", "書く"},
      {"高い", "高い"}, {"静か", "静か"}, {"猫", ""},        {"write", ""},
  };
  for (const Case& c : cases) {
    const std::vector<WordForms> found = FormsOfWord(engine, Euc(c.word));
    EXPECT_EQ(found.empty() ? "" : Utf8(found[0].headword), c.headword) << c.word;
  }
  EXPECT_EQ(FormsOfWord(engine, Euc("書く"), 0).size(), 0u);
}

// ZELK_EDICT, else the test data's copy of the whole EDICT, else Debian's.
std::string EdictPath() {
  const char* path = std::getenv("ZELK_EDICT");
  if (path && *path) return path;
  const char* data = std::getenv("ZELK_DATA_DIR");
  const std::string copy = data && *data ? std::string(data) + "/edict" : std::string();
  if (!copy.empty() && std::ifstream(copy)) return copy;
  return "/usr/share/edict/edict";
}

// Whether form deinflects to the dictionary form word of kind (a noun that
// takes する, to the noun; いい's borrowed forms, to よい as an adj-i).
bool ComesBack(const std::string& form, const std::string& word, WordClasses kind) {
  if (form == word) return true;
  const std::string borrowed = InflectingSpelling(word, kind);
  for (const Deinflection& d : Deinflect(form)) {
    if (d.form == word && (d.classes & kind)) return true;
    if (d.form == borrowed && (d.classes & word_class::kAdjI)) return true;
  }
  return false;
}

// For each kind, some lines spread over the whole file: every form of the
// headword and of the reading deinflects back to it.
TEST(WordFormsEdict, EveryFormOfASampleOfEachKindDeinflectsBack) {
  std::ifstream in(EdictPath(), std::ios::binary);
  if (!in) GTEST_SKIP() << "no EDICT at " << EdictPath();
  std::map<std::string, std::vector<std::string>> by_kind;  // lines of each kind
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (WordClasses kind : ConjugableKinds(LineClasses(line)))
      by_kind[std::string(ClassTagName(kind))].push_back(line);
  }
  ASSERT_GT(by_kind.size(), 15u) << "the kinds of EDICT";
  constexpr size_t kSample = 15;
  size_t checked = 0;
  for (const auto& [kind_tag, lines] : by_kind) {
    const WordClasses kind = TagClass(kind_tag);
    const size_t step = std::max<size_t>(1, lines.size() / kSample);
    for (size_t i = 0; i < lines.size(); i += step) {
      for (const WordForms& w : FormsOfLine(lines[i])) {
        if (TagClass(w.kind) != kind) continue;
        for (const Conjugation* c : {&w.forms, &w.reading_forms}) {
          const std::string& word = c == &w.forms ? w.headword : w.reading;
          for (const FormRow& row : c->rows) {
            for (const std::string& form : row.cells) {
              if (form.empty()) continue;
              ++checked;
              EXPECT_TRUE(ComesBack(form, word, kind))
                  << Utf8(form) << " (" << row.name << ") of " << Utf8(word) << " (" << kind_tag
                  << ")";
            }
          }
        }
      }
    }
  }
  std::printf("forms checked: %zu, kinds: %zu\n", checked, by_kind.size());
  EXPECT_GT(checked, 10000u);
}

}  // namespace
}  // namespace zelk::test
