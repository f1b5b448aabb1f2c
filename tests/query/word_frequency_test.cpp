// How common a word is, from KANJIDIC's newspaper ranks and an input
// method's candidate order, read from small files of each format.
#include <gtest/gtest.h>

#include <string>

#include "query/word_frequency.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

// A file of those bytes in a folder of its own, removed with the object.
struct TempFile {
  TempDir dir;
  std::string path;
  explicit TempFile(const std::string& bytes) : path(dir.Write("f", bytes)) {}
};

TEST(WordFrequency, KanjiLevelIsOfTheRarestKanji) {
  // 日 among the first, 駅 in the middle, 汽 near the end of the 2,500,
  // 鸚 known without a rank; 鵡 not in the file at all.
  const TempFile kanjidic(Euc("# KANJIDIC\n"
                              "日 467c U65e5 G1 S4 F1 J4 N2097 {day}\n"
                              "駅 3158 U99c5 G3 S14 F724 J4 {station}\n"
                              "汽 3560 U6c7d G2 S7 F2020 {vapour}\n"
                              "鸚 7c4d U9e1a S28 {parrot}\n"));
  WordFrequency f;
  ASSERT_TRUE(f.ReadKanjidic(kanjidic.path));
  const uint32_t day = f.KanjiLevel(Euc("日")), station = f.KanjiLevel(Euc("駅")),
                 steam = f.KanjiLevel(Euc("汽")), unranked = f.KanjiLevel(Euc("鸚"));
  EXPECT_EQ(day, 15u);
  EXPECT_GT(day, station);
  EXPECT_GT(station, steam);
  EXPECT_GT(steam, unranked);
  EXPECT_EQ(unranked, 1u);
  const struct {
    const char* word;
    uint32_t level;
  } cases[] = {
      {"駅日", station},  // the rarest kanji counts
      {"日駅", station},  // wherever it stands
      {"汽する", steam},  // kana are not kanji
      {"鵡日", 1},        // a kanji the file lacks is the rarest of all
      {"えき", 0},        // no kanji: unknown
      {"エキ", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(f.KanjiLevel(Euc(c.word)), c.level) << c.word;
  EXPECT_EQ(WordFrequency().KanjiLevel(Euc("日")), 0u) << "nothing read";
}

TEST(WordFrequency, InputOrderIsTheCandidatesPlace) {
  const TempFile skk(Euc(";; okuri-ari entries.\n"
                         "かk /書/描;絵を-/欠/\n"
                         "しんj /信/\n"
                         ";; okuri-nasi entries.\n"
                         "かく /核/格;rank/各/\n"
                         "えき /駅/液/\n"
                         "ぱん /パン/麺麭/\n"));
  WordFrequency f;
  ASSERT_TRUE(f.ReadSkk(skk.path));
  const struct {
    const char* word;
    const char* reading;
    uint32_t order;
  } cases[] = {
      {"駅", "えき", 3},      // the first candidate
      {"駅", "エキ", 3},      // a reading in katakana is looked up in hiragana
      {"液", "えき", 2},      // a later one
      {"格", "かく", 2},      // a candidate's note set aside
      {"役", "えき", 1},      // not a candidate of a reading listed
      {"益", "えきす", 1},    // nor of a reading not listed
      {"書く", "かく", 3},    // by its stem and okurigana
      {"描く", "かく", 2},
      {"書く", "かける", 1},  // a reading that does not end in the okurigana
      {"信じる", "しんじる", 3},  // じ as j
      {"パン", "ぱん", 3},    // katakana words are candidates too
      {"かく", "かく", 0},    // kana only: cannot be told
      {"駅", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(f.InputOrder(Euc(c.word), Euc(c.reading)), c.order) << c.word;
  EXPECT_EQ(WordFrequency().InputOrder(Euc("駅"), Euc("えき")), 0u) << "nothing read";
}

TEST(WordFrequency, UnreadableFilesGiveNothing) {
  WordFrequency f;
  EXPECT_FALSE(f.ReadKanjidic("/nonexistent/kanjidic"));
  EXPECT_FALSE(f.ReadSkk("/nonexistent/SKK-JISYO"));
  const TempFile junk("no space here\n;; a comment /x/\n");
  EXPECT_FALSE(f.ReadSkk(junk.path));
  EXPECT_TRUE(f.empty());
}

}  // namespace
}  // namespace zelk::test
