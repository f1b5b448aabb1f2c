// The words of a kanji, commonest first, from a small dictionary of EDICT lines.
#include "query/kanji_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/euc.h"

namespace zelk::test {
namespace {

std::vector<std::string> Heads(const KanjiWords& words, const char* kanji, std::size_t most = 10) {
  std::vector<std::string> out;
  for (std::string_view line : words.Commonest(Euc(kanji), most))
    out.push_back(Utf8(std::string(line.substr(0, line.find(' ')))));
  return out;
}

TEST(KanjiWords, CommonFirstThenShorterThenInOrder) {
  const std::string text = Euc(
      "\n　？？？ /EDICT header/\n"
      "猫舌 [ねこじた] /(n) aversion to very hot food/\n"
      "子猫 [こねこ] /(n) kitten/(P)/\n"
      "猫 [ねこ] /(n) cat/(P)/\n"
      "三毛猫 [みけねこ] /(n) tortoiseshell cat/\n"
      "猫々 [ねこねこ] /(arch) a made-up word/\n"
      "猫背;ねこ背 [ねこぜ] /(n) hunchback/\n"
      "犬 [いぬ] /(n) dog/(P)/\n"
      "山猫 [やまねこ] /(n) wildcat/\r\n"
      "野良猫 [のらねこ] /(n) stray cat/");
  const KanjiWords words(text);
  EXPECT_EQ(Heads(words, "猫"), (std::vector<std::string>{"猫", "子猫", "猫舌", "猫背;ねこ背", "山猫",
                                                         "三毛猫", "野良猫", "猫々"}));
  EXPECT_EQ(Heads(words, "猫", 3), (std::vector<std::string>{"猫", "子猫", "猫舌"}));
  EXPECT_EQ(Heads(words, "犬"), (std::vector<std::string>{"犬"}));
  EXPECT_TRUE(Heads(words, "々").empty());   // a mark, not a kanji
  EXPECT_TRUE(Heads(words, "馬").empty());
  EXPECT_TRUE(KanjiWords().Commonest(Euc("猫"), 10).empty());
  // The line is given whole, without its carriage return.
  EXPECT_EQ(Utf8(std::string(words.Commonest(Euc("山"), 1).at(0))), "山猫 [やまねこ] /(n) wildcat/");
}

}  // namespace
}  // namespace zelk::test
