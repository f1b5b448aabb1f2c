// Latin letters as learners type them: a borrowed word's accents and an
// input method's full-width letters find the glosses written in plain
// ASCII; romaji's long-vowel marks stay romaji.
#include <gtest/gtest.h>

#include <string>

#include "query/latin_letters.h"
#include "query/query.h"
#include "support/euc.h"

namespace zelk::test {
namespace {

TEST(LatinWithoutAccents, GivesThePlainLettersAndWhetherAMarkIsNoRomaji) {
  const struct {
    const char* typed;
    const char* plain;
    bool foreign;
  } cases[] = {
      {"café", "cafe", true},
      {"Résumé", "Resume", true},
      {"naïve", "naive", true},
      {"São Paulo", "Sao Paulo", true},
      {"œuvre", "oeuvre", true},
      {"Straße", "Strasse", true},
      {"tōkyō", "tokyo", false},  // macrons: romaji's long vowels
      {"tôkyô", "tokyo", false},  // and circumflexes
      {"crêpe", "crepe", false},
      {"cafe", "", false},       // nothing to unmark
      {"猫", "", false},
      {"café猫", "", false},     // not a Latin word
      {"×", "", false},          // a sign, no letter
  };
  for (const auto& c : cases) {
    bool foreign = !c.foreign;
    EXPECT_EQ(LatinWithoutAccents(Euc(c.typed), &foreign), c.plain) << c.typed;
    if (*c.plain) {
      EXPECT_EQ(foreign, c.foreign) << c.typed;
    }
  }
}

TEST(AsciiOfFullWidth, GivesAsciiForWordsOfFullWidthLettersOnly) {
  const struct {
    const char* typed;
    const char* ascii;
  } cases[] = {
      {"ｎｅｋｏ", "neko"}, {"Ｔ−ｓｈｉｒｔ", "T-shirt"}, {"ｉｃｅ　ｃｒｅａｍ", "ice cream"},
      {"Ｔシャツ", ""},    // a headword with kana
      {"１２３", ""},      // no letter: a number for the text reader
      {"neko", ""},        {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AsciiOfFullWidth(Euc(c.typed)), c.ascii) << c.typed;
}

TEST(LatinLetters, TheSearchReadsThemAsLearnersMeantThem) {
  const std::string image = "\n" + Euc("喫茶店 [きっさてん] /(n) coffee shop/cafe/(P)/\n珈琲 [コーヒー] /(n) coffee/(P)/\nＣＤ [シーディー] /(n) compact disc/(P)/\n東京 [とうきょう] /(n) Tokyo/(P)/\n") + "\n";
  QueryIndex index;
  BuildQueryIndex(image, {}, index, 1);
  const QueryEngine engine(image, index);
  for (const char* typed : {"café", "CAFÉ", "câfe"}) {
    QueryRequest request;
    request.text = Euc(typed);
    const QueryResult result = engine.Search(request);
    ASSERT_EQ(result.hits.size(), 1u) << typed;
    EXPECT_EQ(Utf8(std::string(result.hits[0].text)).substr(0, 9), "喫茶店") << typed;
  }
  // Full-width letters: as English and romaji, and as typed for a
  // headword written so.
  for (const auto& [typed, first] : {std::pair{"ｃａｆｅ", "喫茶店"}, {"ｃｏｆｆｅｅ", "珈琲"}, {"ＣＤ", "ＣＤ"}}) {
    QueryRequest request;
    request.text = Euc(typed);
    const QueryResult result = engine.Search(request);
    ASSERT_FALSE(result.hits.empty()) << typed;
    EXPECT_EQ(Utf8(std::string(result.hits[0].text)).rfind(first, 0), 0u) << typed;
  }
  QueryRequest romaji;
  romaji.text = Euc("tōkyō");
  const QueryResult by_romaji = engine.Search(romaji);
  ASSERT_EQ(by_romaji.hits.size(), 1u);
  EXPECT_EQ(Utf8(std::string(by_romaji.hits[0].text)).substr(0, 6), "東京");
}

}  // namespace
}  // namespace zelk::test
