// The check that a read index holds exactly the build's entries, in any parts, against the build itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/euc.h"

namespace zelk {
namespace {

// Lines of every kind of word the build judges: stop words in any case,
// short Latin words, EUC-JP words, words mixing both, digits, CR and NUL
// bytes; the file ends inside a word, which the build leaves out.
std::string MixedFile(int lines) {
  const char* words[] = {"The",  "cat",  "AND", "an",  "japanese", "Japanese", "Japan", "from",
                         "FROM", "pref", "x",   "to",  "adj-na",   "vt",       "theme", "abc12def",
                         "conj", "pron", "syn", "suf", "hon",      "hum",      "pol",   "jap"};
  std::mt19937 random(11);
  std::string file;
  for (int line = 0; line < lines; ++line) {
    file += test::Euc(line % 3 ? "ねこ" : "水") + " [" + test::Euc("みず") + "] /";
    const int n = 2 + static_cast<int>(random() % 6);
    for (int k = 0; k < n; ++k) {
      file += words[random() % std::size(words)];
      file += (random() % 7 == 0) ? std::string("\r") : (random() % 11 == 0) ? std::string(1, '\0') : " ";
    }
    file += "/\n";
  }
  return file + "unended";
}

DictState Built(const std::string& file) {
  DictState dict = test::ImageOf(file);
  ExSet(dict);
  dict.capacity = file.size() / 2 + 2;
  test::CapturedConsole console;
  BuildIndex(dict, console.con);
  return dict;
}

bool Accepted(const DictState& dict, unsigned workers) {
  return IndexEntriesValid(dict, workers, true) && IndexEntriesComplete(dict, workers);
}

// The image position of the first byte of text after position from.
uint32_t PositionOf(const DictState& dict, const std::string& text, uint32_t from = 1) {
  const std::string image(reinterpret_cast<const char*>(dict.db.data()), dict.dbyte);
  return static_cast<uint32_t>(image.find(text, from));
}

TEST(IndexCompleteTest, TheBuildsOwnIndexIsAcceptedInAnyParts) {
  for (int lines : {1, 3, 40, 9000}) {
    DictState dict = Built(MixedFile(lines));
    ASSERT_GT(dict.indptr, 0u);
    for (unsigned workers : {0u, 1u, 2u, 3u, 4u, 7u, 16u})
      EXPECT_TRUE(Accepted(dict, workers)) << lines << " lines, " << workers << " parts";
    // In any order of the entries, still each once and all.
    std::vector<uint32_t> entries = test::Entries(dict);
    std::shuffle(entries.begin(), entries.end(), std::mt19937(3));
    DictState shuffled = test::ImageOf(MixedFile(lines));
    test::SetEntries(shuffled, entries);
    for (unsigned workers : {1u, 4u}) EXPECT_TRUE(IndexEntriesComplete(shuffled, workers)) << lines;
  }
}

TEST(IndexCompleteTest, AMissingTwiceOrForeignEntryIsRefusedWhereverItLies) {
  const DictState built = Built(MixedFile(9000));
  const uint32_t n = built.indptr;
  const uint32_t stop_word = PositionOf(built, "japanese");
  const uint32_t short_word = PositionOf(built, " x") + 1;
  const uint32_t unended = PositionOf(built, "unended");
  ASSERT_LT(unended, built.dbyte);
  struct Change {
    const char* what;
    std::function<void(std::vector<uint32_t>&, uint32_t k)> apply;
  };
  const Change changes[] = {
      {"one entry left out", [](std::vector<uint32_t>& e, uint32_t k) { e.erase(e.begin() + k); }},
      {"one entry twice, in place of another",
       [](std::vector<uint32_t>& e, uint32_t k) { e[k] = e[k == 0 ? 1 : k - 1]; }},
      {"one entry twice, added", [](std::vector<uint32_t>& e, uint32_t k) { e.insert(e.begin() + k, e[k]); }},
      {"a stop word in place of an entry", [&](std::vector<uint32_t>& e, uint32_t k) { e[k] = stop_word; }},
      {"a one-letter word in place of an entry", [&](std::vector<uint32_t>& e, uint32_t k) { e[k] = short_word; }},
      {"the unended last word in place of an entry", [&](std::vector<uint32_t>& e, uint32_t k) { e[k] = unended; }},
      {"the unended last word added", [&](std::vector<uint32_t>& e, uint32_t) { e.push_back(unended); }},
  };
  for (const Change& change : changes) {
    for (uint32_t k : {0u, 1u, n / 3, n / 2, n - 2, n - 1}) {
      std::vector<uint32_t> entries = test::Entries(built);
      change.apply(entries, k);
      DictState dict = test::ImageOf(MixedFile(9000));
      test::SetEntries(dict, entries);
      for (unsigned workers : {1u, 3u, 4u, 9u})
        EXPECT_FALSE(Accepted(dict, workers)) << change.what << " at " << k << ", " << workers << " parts";
    }
  }
}

}  // namespace
}  // namespace zelk
