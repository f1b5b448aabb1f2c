// The entry check's order test on pairs of keys: it rejects exactly the pairs the plain comparison puts out of order.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "dict_test_util.h"

namespace zelk {
namespace {

// Bytes where folding or the end of a comparison decides: the folded
// letters and their neighbours, both kana rows and theirs, zero, LF, the
// edges of the signed and unsigned ranges.
const uint8_t kTrickyBytes[] = {0x00, 0x0A, 0x20, '@', 'A', 'M', 'Z', '[', '`', 'a', 'm', 'z', '{',
                                0x7F, 0x80, 0x81, 0xA3, 0xA4, 0xA5, 0xA6, 0xC5, 0xFE, 0xFF};

// A 20-byte key starting with a word byte.
std::string RandomKey(std::mt19937& rng) {
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kTrickyBytes - 1);
  std::string key;
  while (key.empty() || !alphaoreuc(static_cast<unsigned char>(key[0]))) key = std::string(1, kTrickyBytes[pick(rng)]);
  while (key.size() < kKeyBytes) key += static_cast<char>(kTrickyBytes[pick(rng)]);
  return key;
}

// b is a with one byte changed at position from, and maybe the rest redrawn,
// so that the two share a prefix of any length.
std::string Neighbour(const std::string& a, std::size_t from, std::mt19937& rng) {
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kTrickyBytes - 1);
  std::string b = a;
  b[from] = static_cast<char>(kTrickyBytes[pick(rng)]);
  if (rng() % 2)
    for (std::size_t i = from + 1; i < b.size(); ++i) b[i] = static_cast<char>(kTrickyBytes[pick(rng)]);
  if (from == 0 && !alphaoreuc(static_cast<unsigned char>(b[0]))) b[0] = a[0];
  return b;
}

// The file a LF b[0, cut): the entries are at 1 and a.size() + 2; the
// second key runs into the closing LF and the zero tail when cut.
struct Pair {
  DictState dict;
  uint32_t first, second;
};

Pair MakePair(const std::string& a, const std::string& b, std::size_t cut) {
  Pair pair{test::ImageOf(a + "\n" + b.substr(0, cut)), 1, static_cast<uint32_t>(a.size() + 2)};
  return pair;
}

TEST(EntryOrderTest, PairsAreRejectedExactlyWhenThePlainComparisonPutsThemOutOfOrder) {
  std::mt19937 rng(11);
  int before = 0, after = 0, equal = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string a = RandomKey(rng);
    const std::string b = Neighbour(a, static_cast<std::size_t>(round) % kKeyBytes, rng);
    const std::size_t cut = round % 5 == 0 ? 1 + rng() % kKeyBytes : b.size();
    Pair pair = MakePair(a, b, cut);
    for (const bool swapped : {false, true}) {
      const uint32_t lhs = swapped ? pair.second : pair.first;
      const uint32_t rhs = swapped ? pair.first : pair.second;
      test::SetEntries(pair.dict, {lhs, rhs});
      const int plain = test::PlainCompare(pair.dict, lhs, rhs);
      (plain < 0 ? before : plain > 0 ? after : equal) += 1;
      // One part, and two parts whose edge lies between the two entries.
      for (unsigned workers : {1u, 2u}) {
        ASSERT_EQ(IndexEntriesValid(pair.dict, workers), plain <= 0)
            << "round " << round << (swapped ? " swapped" : "") << ", " << workers << " parts, plain "
            << plain;
      }
    }
  }
  // Every outcome is met many times.
  EXPECT_GT(before, 1000);
  EXPECT_GT(after, 1000);
  EXPECT_GT(equal, 100);
}

TEST(EntryOrderTest, FoldedAndEndingCases) {
  struct Case {
    const char* what;
    std::string a, b;
    bool in_order;  // a then b
  };
  const std::string pad(12, 'q');
  const Case cases[] = {
      {"capitals fold", "ABCDEFGH" + pad, "abcdefgh" + pad, true},
      {"capitals fold, the other way", "abcdefgh" + pad, "ABCDEFGH" + pad, true},
      {"katakana row folds", "\xA5\xA2" + pad + "zzzzzz", "\xA4\xA2" + pad + "zzzzzz", true},
      {"0xA6 after the folded 0xA5", "\xA6\xA2" + pad + "zzzzzz", "\xA5\xA2" + pad + "zzzzzz", false},
      {"'[' before every letter", "b[" + pad + "zzzzzz", "bA" + pad + "zzzzzz", true},
      {"'[' before every letter, out of order", "bA" + pad + "zzzzzz", "b[" + pad + "zzzzzz", false},
      {"a difference in byte 19", pad + "abcdefgz", pad + "abcdefgA", false},
      {"a difference in byte 16", pad + "abcdzfgh", pad + "abcdafgh", false},
      {"a difference in byte 15", pad + "abczefgh", pad + "abcaefgh", false},
      {"a zero before the difference", std::string("cat\0z", 5) + pad + "zz", std::string("cat\0a", 5) + pad + "zz", true},
      {"a zero on one side ends as equal", std::string("catz") + pad + "zzzz", std::string("cat\0", 4) + pad + "aaaa", true},
      {"high bytes compare unsigned", "\xFF" + pad + "zzzzzzz", "\x80" + pad + "zzzzzzz", false},
  };
  for (const Case& c : cases) {
    Pair pair = MakePair(c.a, c.b, c.b.size());
    test::SetEntries(pair.dict, {pair.first, pair.second});
    ASSERT_EQ(test::PlainCompare(pair.dict, pair.first, pair.second) <= 0, c.in_order) << c.what;
    for (unsigned workers : {1u, 2u}) EXPECT_EQ(IndexEntriesValid(pair.dict, workers), c.in_order) << c.what;
  }
}

TEST(EntryOrderTest, AnImageWithoutItsTailIsStillCheckedInOrder) {
  // Fewer than 20 bytes after the closing LF: the keys are compared one
  // byte at a time, with bytes past the image read as zero.
  DictState dict = test::ImageOf("dog\ncat\n");
  dict.db.resize(dict.dbyte + 2);
  test::SetEntries(dict, {5, 1});
  EXPECT_TRUE(IndexEntriesValid(dict, 1));
  test::SetEntries(dict, {1, 5});
  EXPECT_FALSE(IndexEntriesValid(dict, 1));
  EXPECT_FALSE(IndexEntriesValid(dict, 2));
}

}  // namespace
}  // namespace zelk
