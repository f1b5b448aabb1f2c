// Key collation (Kstrcmp, Kstrcmp2) and the index sort (jqsort).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/euc.h"

namespace zelk {
namespace {

using test::Euc;
using test::ImageOf;
using test::SetEntries;

// Kstrcmp2 of a search key against an image that holds text at offset 1.
int Compare2(const std::string& key, const std::string& text) {
  DictState dict = ImageOf(text);
  SetEntries(dict, {1});
  char sch[30] = {};
  key.copy(sch, sizeof(sch) - 1);
  return Kstrcmp2(dict, sch, 1);
}

TEST(Kstrcmp2Test, FoldsCutsAndStopsAtZero) {
  struct Case {
    std::string key, text;
    int expected;
  };
  const Case cases[] = {
      {"dog", "dog/", 0},
      {"dog", "do/", 0x67 - 0x2F},
      {"dogs", "dog/", 0x73 - 0x2F},
      {"ABC", "abc", 0},
      {"abc", "ABC", 0},
      {"", "anything", 0},
      {"[", "a", 0x5B - 0x61},     // capitals fold, so [ \ ] ^ _ ` precede letters
      {"Z", "[", 0x7A - 0x5B},
      {"cat", "Cat/the", 0},
      {Euc("ア"), Euc("あ"), 0},    // 0xA5 0xA2 against 0xA4 0xA2
      {Euc("あ"), Euc("ア"), 0},
      {"\xB0\xA5", "\xB0\xA4", 0},  // the fold is per byte, second bytes too
      {"\xC1", "\xE1", 0xC1 - 0xE1},  // no case folding at 0x80 and above
      {"\xA6", "\xA5", 0xA6 - 0xA4},
      {"abd", std::string("ab\0c", 4), 0},  // a zero inside the image ends the key
      {"abcdefghijklmnopqrstX", "abcdefghijklmnopqrstY", 0},  // only 20 bytes count
      {"abcdefghijklmnopqrsX", "abcdefghijklmnopqrsY", 'X' + 0x20 - ('Y' + 0x20)},
      {"dog/x", "dog/", 'x' - '\n'},  // runs on into the closing LF
  };
  for (const Case& c : cases)
    EXPECT_EQ(Compare2(c.key, c.text), c.expected) << "key '" << c.key << "' text '" << c.text << "'";
}

TEST(KstrcmpTest, ComparesImageKeys) {
  //                        1    6       14   19
  DictState dict = ImageOf("cat/\ncat/the\nABC/\nabc/\nzz");
  EXPECT_LT(Kstrcmp(dict, 1, 6), 0);  // cat/ LF before cat/the
  EXPECT_GT(Kstrcmp(dict, 6, 1), 0);
  EXPECT_EQ(Kstrcmp(dict, 6, 6), 0);
  // ABC/ LF abc/ LF against abc/ LF zz: folded alike up to the a and the z.
  EXPECT_EQ(Kstrcmp(dict, 14, 19), 'a' - 'z');

  // A key that reaches the zero tail equals any key agreeing up to there.
  DictState tail = ImageOf("ab\nab");
  EXPECT_EQ(Kstrcmp(tail, 1, 4), 0);  // ab LF ab LF 0  against  ab LF 0
  EXPECT_EQ(Kstrcmp(tail, 4, 1), 0);
  EXPECT_EQ(Kstrcmp(tail, 8, 1), 0);  // the zero tail itself
  EXPECT_GT(Kstrcmp(tail, 2, 1), 0);
}

TEST(KstrcmpTest, OffsetsPastTheImageReadAsZero) {
  DictState dict = ImageOf("abc\n");
  const uint32_t size = static_cast<uint32_t>(dict.db.size());
  for (uint32_t off : {size - 20, size - 5, size - 1, size, size + 7, 0xFFFFFFFFu}) {
    EXPECT_EQ(Kstrcmp(dict, off, 1), 0) << off;
    EXPECT_EQ(Kstrcmp(dict, 1, off), 0) << off;
    SetEntries(dict, {off});
    EXPECT_EQ(Kstrcmp2(dict, "abc", 1), 0) << off;
  }
  EXPECT_EQ(Kstrcmp2(dict, "abc", 5), 0);  // a slot outside the table
}

TEST(KstrcmpTest, AgreesWithTheByteByByteDefinition) {
  // Images dense in the bytes that fold, zeros and near-equal runs.
  const uint8_t alphabet[] = {0, 'A', 'a', 'B', 'b', 'Z', 'z', '[', '`', '{', '\n', ' ',
                              0x80, 0xA4, 0xA5, 0xA6, 0xC1, 0xE1, 0xFF};
  std::mt19937 rng(11);
  for (int image = 0; image < 40; ++image) {
    std::string file;
    const int length = 30 + static_cast<int>(rng() % 200);
    const int kinds = 2 + image % 8;  // few kinds: long equal stretches
    for (int i = 0; i < length; ++i) file += static_cast<char>(alphabet[rng() % kinds + (image % 3) * 4]);
    DictState dict = ImageOf(file);
    const uint32_t size = static_cast<uint32_t>(dict.db.size());
    for (int pair = 0; pair < 3000; ++pair) {
      uint32_t a = rng() % (size + 5), b = rng() % (size + 5);
      ASSERT_EQ(Kstrcmp(dict, a, b), test::PlainCompare(dict, a, b)) << image << ": " << a << " " << b;
    }
  }
  // Pairs that share a prefix of 0 to 24 bytes, then go their own ways.
  auto text = [&](int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += static_cast<char>(alphabet[rng() % sizeof(alphabet)]);
    return t;
  };
  for (int pair = 0; pair < 20000; ++pair) {
    std::string prefix = text(static_cast<int>(rng() % 25));
    std::string one = prefix + text(static_cast<int>(rng() % 25));
    std::string two = prefix + text(static_cast<int>(rng() % 25));
    DictState dict = ImageOf(one + "\n" + two);
    uint32_t a = 1, b = static_cast<uint32_t>(one.size() + 2);
    ASSERT_EQ(Kstrcmp(dict, a, b), test::PlainCompare(dict, a, b)) << pair;
    ASSERT_EQ(Kstrcmp(dict, b, a), test::PlainCompare(dict, b, a)) << pair;
  }
}

TEST(JqsortTest, WorkedExampleAndTies) {
  DictState dict = ImageOf(test::WorkedExample());
  SetEntries(dict, {1, 7, 15, 20, 26, 32});
  jqsort(dict, 1, 6);
  EXPECT_EQ(test::Entries(dict), (std::vector<uint32_t>{15, 7, 32, 26, 20, 1}));

  DictState ties = ImageOf("xyz/\n\nxyz/\n\nxyz/\n");
  ASSERT_EQ(ties.dbyte, 18u);
  SetEntries(ties, {1, 7, 13});
  jqsort(ties, 1, 3);
  EXPECT_EQ(test::Entries(ties), (std::vector<uint32_t>{7, 1, 13}));
}

TEST(JqsortTest, EmptyAndOneSlotRangesAndBadRangesChangeNothing) {
  DictState dict = ImageOf("bbb aaa\n");
  SetEntries(dict, {1, 5});
  jqsort(dict, 1, 1);
  jqsort(dict, 2, 1);
  jqsort(dict, 1, 0);
  jqsort(dict, -1, 2);
  jqsort(dict, 1, 3);  // past the table
  EXPECT_EQ(test::Entries(dict), (std::vector<uint32_t>{1, 5}));
  jqsort(dict, 1, 2);
  EXPECT_EQ(test::Entries(dict), (std::vector<uint32_t>{5, 1}));
}

using test::ReferenceSort;

TEST(JqsortTest, SameOrderAsTheRecursiveSortWithManyTies) {
  // Few distinct words, so most keys tie and the order of the ties shows.
  std::mt19937 rng(7);
  const char* words[] = {"cat", "Cat", "dog", "\xA5\xAB", "\xA4\xAB", "cab"};
  std::string file;
  std::vector<uint32_t> starts;
  for (int line = 0; line < 3000; ++line) {
    starts.push_back(static_cast<uint32_t>(file.size() + 1));
    file += words[rng() % 6];
    file += "\n";
  }
  DictState dict = ImageOf(file);
  std::shuffle(starts.begin(), starts.end(), rng);
  std::vector<uint32_t> expected = starts;
  expected.insert(expected.begin(), 0);
  ReferenceSort(dict, expected, 1, static_cast<int>(starts.size()));
  SetEntries(dict, starts);
  jqsort(dict, 1, static_cast<int32_t>(starts.size()));
  EXPECT_EQ(test::Slots(dict), expected);
  for (std::size_t k = 1; k < starts.size(); ++k)
    ASSERT_LE(Kstrcmp(dict, dict.jindex[k], dict.jindex[k + 1]), 0) << k;
}

TEST(JqsortTest, AllKeysEqualNeedsNoDepth) {
  // Every partition leaves the whole rest on the pivot's right.
  DictState dict = ImageOf("x\n");
  std::vector<uint32_t> same(3000, 2);  // the closing LF, then zeros
  for (std::size_t k = 0; k < same.size(); ++k) same[k] = 2 + static_cast<uint32_t>(k % 2) * 98;
  SetEntries(dict, same);
  std::vector<uint32_t> expected = test::Slots(dict);
  ReferenceSort(dict, expected, 1, static_cast<int>(same.size()));
  jqsort(dict, 1, static_cast<int32_t>(same.size()));
  EXPECT_EQ(test::Slots(dict), expected);
}

}  // namespace
}  // namespace zelk
