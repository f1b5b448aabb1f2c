// The entry check of a read index: checked in parts, it agrees with the check written out plainly.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/euc.h"

namespace zelk {
namespace {

// The check from its definition: every entry a word byte inside 1 to
// dbyte - 1 whose predecessor is not a word byte, and no key collating
// before the key of the entry before it.
bool PlainEntriesValid(const DictState& dict) {
  if (dict.indptr >= dict.jindex.size() || dict.dbyte >= dict.db.size()) return false;
  for (uint32_t k = 1; k <= dict.indptr; ++k) {
    const uint32_t p = dict.jindex[k];
    if (p < 1 || p >= dict.dbyte) return false;
    if (!alphaoreuc(dict.db[p]) || alphaoreuc(dict.db[p - 1])) return false;
    if (k > 1 && test::PlainCompare(dict, dict.jindex[k - 1], p) > 0) return false;
  }
  return true;
}

// Every word start of the image (1 to dbyte - 1), in a scrambled order.
std::vector<uint32_t> ScrambledStarts(const DictState& dict, unsigned seed) {
  std::vector<uint32_t> starts;
  for (uint32_t p = 1; p < dict.dbyte; ++p)
    if (alphaoreuc(dict.db[p]) && !alphaoreuc(dict.db[p - 1])) starts.push_back(p);
  std::shuffle(starts.begin(), starts.end(), std::mt19937(seed));
  return starts;
}

// The same, then put in collation order; equal keys stay scrambled.
std::vector<uint32_t> SortedStarts(const DictState& dict, unsigned seed) {
  std::vector<uint32_t> starts = ScrambledStarts(dict, seed);
  std::stable_sort(starts.begin(), starts.end(), [&dict](uint32_t a, uint32_t b) {
    return test::PlainCompare(dict, a, b) < 0;
  });
  return starts;
}

// The slots where a part begins or ends when n entries are cut in parts.
std::set<uint32_t> PartEdges(uint32_t n, unsigned parts) {
  std::set<uint32_t> edges = {1, n};
  for (unsigned part = 1; part < parts; ++part) {
    const auto first = static_cast<uint32_t>(1 + uint64_t{n} * part / parts);
    edges.insert(first - 1);
    edges.insert(first);
  }
  return edges;
}

TEST(EntryCheckTest, PartsAgreeWithThePlainCheckWhereverABadEntryLies) {
  // Words from position 1 to L: the file starts with a word and ends with
  // a one-letter word and no line feed.
  std::string file;
  for (int line = 0; line < 120; ++line) file += "cat " + test::Euc("ねこ") + " a,b\n";
  file += "z";
  DictState dict = test::ImageOf(file);
  std::vector<uint32_t> starts = SortedStarts(dict, 3);
  ASSERT_EQ(starts.size(), 120u * 4 + 1);
  test::SetEntries(dict, starts);
  ASSERT_TRUE(PlainEntriesValid(dict));
  const uint32_t L = dict.dbyte - 1;
  ASSERT_NE(std::find(starts.begin(), starts.end(), 1u), starts.end());
  ASSERT_NE(std::find(starts.begin(), starts.end(), L), starts.end());

  struct Bad {
    const char* what;
    uint32_t p;
  };
  const Bad bads[] = {
      {"0, the opening LF", 0},
      {"the byte after a word's first", 2},
      {"inside EUC-JP", 6},
      {"a separator", 4},
      {"a line's LF", static_cast<uint32_t>(file.find('\n') + 1)},
      {"the closing LF", dict.dbyte},
      {"the zero tail", dict.dbyte + 1},
      {"the image's last byte", static_cast<uint32_t>(dict.db.size() - 1)},
      {"past the image", static_cast<uint32_t>(dict.db.size())},
      {"far out", 0xFFFFFFFF},
  };
  const uint32_t n = dict.indptr;
  for (unsigned workers = 1; workers <= 9; ++workers) {
    EXPECT_TRUE(IndexEntriesValid(dict, workers)) << workers << " parts";
    for (uint32_t k : PartEdges(n, workers)) {
      for (const Bad& bad : bads) {
        const uint32_t kept = dict.jindex[k];
        dict.jindex[k] = bad.p;
        ASSERT_FALSE(PlainEntriesValid(dict)) << bad.what;
        EXPECT_FALSE(IndexEntriesValid(dict, workers))
            << bad.what << " at slot " << k << " of " << n << ", " << workers << " parts";
        dict.jindex[k] = kept;
      }
    }
  }
}

TEST(EntryCheckTest, AKeyBeforeThePreviousOneIsCaughtWhereverItLies) {
  // Lines of distinct two-letter words, in scrambled order in the file.
  std::vector<std::string> words;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'h'; ++b) words.push_back({a, b});
  std::shuffle(words.begin(), words.end(), std::mt19937(7));
  std::string file;
  for (const std::string& word : words) file += word + "\n";
  DictState dict = test::ImageOf(file);
  test::SetEntries(dict, SortedStarts(dict, 1));
  const uint32_t n = dict.indptr;
  ASSERT_EQ(n, words.size());
  ASSERT_TRUE(PlainEntriesValid(dict));
  for (unsigned workers = 1; workers <= 9; ++workers) {
    EXPECT_TRUE(IndexEntriesValid(dict, workers)) << workers << " parts";
    // Slots k - 1 and k swapped: inside a part, or across the edge between two.
    for (uint32_t k : PartEdges(n, workers)) {
      if (k < 2) continue;
      std::swap(dict.jindex[k - 1], dict.jindex[k]);
      ASSERT_FALSE(PlainEntriesValid(dict));
      EXPECT_FALSE(IndexEntriesValid(dict, workers))
          << "slots " << k - 1 << " and " << k << " of " << n << " swapped, " << workers << " parts";
      std::swap(dict.jindex[k - 1], dict.jindex[k]);
    }
  }
}

TEST(EntryCheckTest, EmptyAndInconsistentStates) {
  DictState dict = test::ImageOf("cat\n");
  test::SetEntries(dict, {});
  for (unsigned workers : {0u, 1u, 4u}) EXPECT_TRUE(IndexEntriesValid(dict, workers)) << workers;

  test::SetEntries(dict, {1});
  dict.jindex.resize(1);  // indptr claims a slot that is not there
  EXPECT_FALSE(IndexEntriesValid(dict));
  test::SetEntries(dict, {1});
  dict.dbyte = static_cast<uint32_t>(dict.db.size());  // an image without its closing LF
  EXPECT_FALSE(IndexEntriesValid(dict));
}

TEST(EntryCheckTest, ALargeIndexIsCheckedWholeInTheChosenParts) {
  // Enough entries for the check to take several threads of its own accord.
  std::string file;
  for (int line = 0; line < 300000; ++line) file += "abc\n";
  DictState dict = test::ImageOf(file);
  // Nearly every key is the same 20 bytes: those stay in scrambled order.
  test::SetEntries(dict, SortedStarts(dict, 5));
  ASSERT_EQ(dict.indptr, 300000u);
  EXPECT_TRUE(IndexEntriesValid(dict));
  for (uint32_t k : PartEdges(dict.indptr, 4)) {
    for (uint32_t bad : {2u, 4u, dict.dbyte}) {
      const uint32_t kept = dict.jindex[k];
      dict.jindex[k] = bad;
      EXPECT_FALSE(IndexEntriesValid(dict)) << bad << " at slot " << k;
      dict.jindex[k] = kept;
    }
  }
  EXPECT_TRUE(IndexEntriesValid(dict));
}

}  // namespace
}  // namespace zelk
