// An English-Japanese dictionary's translations, read from small dictd
// files: an index of base-64 offsets and a text, compressed or plain.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "query/translations.h"
#include "support/euc.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

std::string Base64(std::size_t n) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  do {
    s.insert(s.begin(), digits[n % 64]);
    n /= 64;
  } while (n);
  return s;
}

// A dictd dictionary of those entries (headword, UTF-8 text) in dir, as
// base.index and base.dict (gzip-compressed as base.dict.dz when zipped);
// extra index rows are added as they are.
std::string WriteDictd(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& entries,
                       bool zipped, const std::string& extra_rows = "") {
  std::string text = "00-database-info\nThis dictionary is made for a test.\n", index;
  index += "00-database-info\tA\t" + Base64(text.size()) + "\n";
  for (const auto& [headword, body] : entries) {
    index += headword + "\t" + Base64(text.size()) + "\t" + Base64(body.size()) + "\n";
    text += body;
  }
  index += extra_rows;
  const std::string base = dir.File("eng-jpn");
  dir.Write("eng-jpn.index", index);
  if (!zipped) {
    dir.Write("eng-jpn.dict", text);
  } else {
    gzFile f = gzopen((base + ".dict.dz").c_str(), "wb");
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(gzwrite(f, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    gzclose(f);
  }
  return base;
}

const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"station",
     "station //ˈsteɪʃən// <n>\n1. 基地, 軍事基地\nmilitary base\n"
     "3. 駅, 停留所, 停車場, 宿場\nplace where a vehicle may stop\n"},
    // A sense number left at a line's end belongs to a sense without
    // translations; 列車 is second in one sense and first in the other.
    {"train", "train <n>\n1. 行列, 列車\ngroup of animals\n2. 列車, 電車, 汽車 2.\n 3.\nseries of events\n"},
    // Unnumbered; a character without an EUC-JP form is no word of an
    // EUC-JP dictionary, and takes no place.
    {"walk", "walk <v>\n😀, 歩く, 散歩\nto move on foot\n"},
};

TEST(Translations, PlaceIsTheBestPlaceInASense) {
  for (const bool zipped : {true, false}) {
    TempDir dir;
    Translations t;
    ASSERT_TRUE(t.ReadDictd(WriteDictd(dir, kEntries, zipped))) << zipped;
    const struct {
      const char* english;
      const char* word;
      uint32_t place;
    } cases[] = {
        {"station", "駅", 3},       {"station", "停留所", 2},   {"station", "停車場", 1},
        {"station", "宿場", 1},     {"station", "基地", 3},     {"station", "牧場", 0},
        {"Station", "駅", 3},       // letters of either case
        {"railway station", "駅", 0},
        {"train", "列車", 3},       {"train", "電車", 2},       {"train", "汽車", 1},
        {"train", "行列", 3},       {"walk", "歩く", 3},        {"to walk", "散歩", 2},
        {"to walk", "駅", 0},       {"walk", "", 0},
        {"military base", "基地", 0},  // a definition is no headword
    };
    for (const auto& c : cases)
      EXPECT_EQ(t.Place(c.english, Euc(c.word)), c.place) << c.english << " " << c.word << " " << zipped;
  }
}

TEST(Translations, BadFilesGiveNothing) {
  Translations none;
  EXPECT_FALSE(none.ReadDictd("/nonexistent/eng-jpn"));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.Place("station", Euc("駅")), 0u);
  // Index rows past the text's end, or with numbers not in base 64, are
  // left out; the sound rows are read.
  TempDir dir;
  Translations t;
  ASSERT_TRUE(t.ReadDictd(WriteDictd(dir, {kEntries[0]}, true,
                                     "ghost\tBAAAA\tB\nbroken\t!!\tA\nshort\tA\n")));
  EXPECT_EQ(t.Place("station", Euc("駅")), 3u);
  // An index with no text beside it.
  TempDir lone;
  lone.Write("eng-jpn.index", "station\tA\tB\n");
  EXPECT_FALSE(Translations().ReadDictd(lone.File("eng-jpn")));
}

TEST(Translations, AddedPairsAreFoundAtTheirBestPlace) {
  Translations t;
  t.Add("grax", Euc("乙"), 2);
  t.Add("grax", Euc("乙"), 0);
  t.Add("to blorp", Euc("甲"), 1);
  EXPECT_EQ(t.Place("GRAX", Euc("乙")), 3u);
  EXPECT_EQ(t.Place("blorp", Euc("甲")), 2u);
  EXPECT_EQ(t.Place("grax", Euc("甲")), 0u);
}

}  // namespace
}  // namespace zelk::test
