// The other spellings of a learner's romaji, and marked vowels as doubled ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/romaji.h"
#include "input/romaji_variants.h"

namespace zelk::test {
namespace {

bool HasKana(const std::vector<std::string>& spellings, const std::string& kana_euc) {
  return std::any_of(spellings.begin(), spellings.end(),
                     [&](const std::string& s) { return RomajiToKana(s, 1) == kana_euc; });
}

TEST(RomajiVariants, EachKindOfSpellingReachesTheKana) {
  struct Case {
    const char* typed;
    const char* kana;  // EUC-JP
  } cases[] = {
      {"tokyo", "\xA4\xC8\xA4\xA6\xA4\xAD\xA4\xE7\xA4\xA6"},      // とうきょう
      {"tookyoo", "\xA4\xC8\xA4\xA6\xA4\xAD\xA4\xE7\xA4\xA6"},    // とうきょう
      {"kyodai", "\xA4\xAD\xA4\xE7\xA4\xA6\xA4\xC0\xA4\xA4"},     // きょうだい
      {"kuko", "\xA4\xAF\xA4\xA6\xA4\xB3\xA4\xA6"},               // くうこう
      {"shimbun", "\xA4\xB7\xA4\xF3\xA4\xD6\xA4\xF3"},            // しんぶん
      {"shimpai", "\xA4\xB7\xA4\xF3\xA4\xD1\xA4\xA4"},            // しんぱい
      {"konnya", "\xA4\xB3\xA4\xF3\xA4\xE4"},                      // こんや
      {"konnichiwa", "\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF"}, // こんにちは
  };
  for (const Case& c : cases) EXPECT_TRUE(HasKana(RomajiVariants(c.typed), c.kana)) << c.typed;
}

TEST(RomajiVariants, NeverTheWordItselfNorTwiceNorPastTheLimit) {
  for (const char* typed : {"tokyo", "shimbun", "a", "kon'ya", "oooooooo"}) {
    const std::vector<std::string> v = RomajiVariants(typed, 4);
    EXPECT_LE(v.size(), 4u) << typed;
    EXPECT_EQ(std::count(v.begin(), v.end(), std::string(typed)), 0) << typed;
    for (const std::string& s : v) EXPECT_EQ(std::count(v.begin(), v.end(), s), 1) << typed;
  }
  // Fewer changed vowels first: one long vowel before two.
  const std::vector<std::string> v = RomajiVariants("tokyo");
  ASSERT_GE(v.size(), 3u);
  EXPECT_EQ(std::count(v[0].begin(), v[0].end(), 'u'), 1);
  EXPECT_EQ(v.back(), "toukyou");
}

TEST(RomajiVariants, MarkedVowelsAsDoubledOnes) {
  bool ascii = false;
  // tōkyō and tôkyô in EUC-JP (the marked vowels of JIS X 0212).
  EXPECT_EQ(RomajiWithoutMarks("t\x8F\xAB\xD7ky\x8F\xAB\xD7", &ascii), "toukyou");
  EXPECT_TRUE(ascii);
  EXPECT_EQ(RomajiWithoutMarks("t\x8F\xAB\xD4ky\x8F\xAB\xD4", &ascii), "toukyou");
  EXPECT_EQ(RomajiWithoutMarks("\x8F\xAB\xA7", &ascii), "aa");
  // Kana stay, and the text is then not ASCII; a cut-short mark is kept.
  EXPECT_EQ(RomajiWithoutMarks("\xA4\xCB\x8F\xAB", &ascii), "\xA4\xCB\x8F\xAB");
  EXPECT_FALSE(ascii);
}

}  // namespace
}  // namespace zelk::test
