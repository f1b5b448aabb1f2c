// The index sort on the shapes it shortens (keys equal to one another, a
// large group of equal keys) and on several threads: always the slots the
// plain procedure leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "dict_test_util.h"

namespace zelk {
namespace {

using test::ImageOf;
using test::SetEntries;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSeeds = 6;
constexpr int kMaxLines = 300;
constexpr std::size_t kEdictPartBytes = 1500000;
#else
constexpr int kSeeds = 20;
constexpr int kMaxLines = 700;
constexpr std::size_t kEdictPartBytes = 6000000;
#endif

// The sort as the procedure defines it: middle pivot, one left-to-right
// pass with a strict less-than test, then both ranges. The pending ranges
// wait on a stack, as equal keys make the recursion as deep as the range.
void PlainJqsort(const DictState& dict, std::vector<uint32_t>& v, int lhs, int rhs) {
  std::vector<std::pair<int, int>> pending{{lhs, rhs}};
  while (!pending.empty()) {
    auto [lo, hi] = pending.back();
    pending.pop_back();
    if (lo >= hi) continue;
    std::swap(v[lo], v[(lo + hi) / 2]);
    int last = lo;
    for (int i = lo + 1; i <= hi; ++i)
      if (test::PlainCompare(dict, v[i], v[lo]) < 0) std::swap(v[++last], v[i]);
    std::swap(v[lo], v[last]);
    pending.push_back({lo, last - 1});
    pending.push_back({last + 1, hi});
  }
}

// An image of lines drawn from words (weights give how often each comes),
// and its entries: every line start, plus extra offsets anywhere in the
// image and a little past it when loose is set.
struct Input {
  DictState dict;
  std::vector<uint32_t> entries;
};

Input MakeInput(std::mt19937& rng, const std::vector<std::string>& words,
                const std::vector<int>& weights, int lines, bool loose) {
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  std::string file;
  std::vector<uint32_t> starts;
  for (int k = 0; k < lines; ++k) {
    starts.push_back(static_cast<uint32_t>(file.size() + 1));
    file += words[pick(rng)];
    file += '\n';
  }
  Input in{ImageOf(file), starts};
  if (loose) {
    const uint32_t size = static_cast<uint32_t>(in.dict.db.size());
    for (int k = 0; k < lines / 4; ++k) in.entries.push_back(rng() % (size + 30));
  }
  std::shuffle(in.entries.begin(), in.entries.end(), rng);
  return in;
}

struct Shape {
  const char* name;
  std::vector<std::string> words;
  std::vector<int> weights;
  bool loose;
};

// Words that collate equal although their bytes differ (case, katakana
// against hiragana, differences after 20 bytes), and words with a zero
// inside, whose keys end early and equal keys that differ from each other.
const Shape kShapes[] = {
    {"one line repeated", {"neko /cat/"}, {1}, false},
    {"one line repeated, offsets anywhere", {"neko /cat/"}, {1}, true},
    {"one word in three spellings", {"cat", "Cat", "CAT"}, {1, 1, 1}, false},
    {"katakana and hiragana", {"\xA5\xCD\xA5\xB3", "\xA4\xCD\xA4\xB3"}, {1, 1}, false},
    {"alike for 20 bytes", {"abcdefghijklmnopqrstu", "abcdefghijklmnopqrstv"}, {1, 1}, false},
    {"a large group first", {"aaa", "bbb", "ccc", "ddd"}, {95, 2, 2, 1}, false},
    {"a large group last", {"zzz", "bbb", "ccc", "ddd"}, {95, 2, 2, 1}, false},
    {"a large group between", {"mmm", "aaa", "zzz", "nnn"}, {90, 4, 4, 2}, false},
    {"two large groups", {"dog", "cat", "cow"}, {50, 49, 1}, false},
    {"zeros inside keys", {std::string("ab\0x", 4), "abc", "abd", std::string("a\0", 2)},
     {70, 10, 10, 10}, false},
    {"zeros inside, offsets anywhere", {std::string("ab\0x", 4), "abc", "abd"}, {80, 10, 10}, true},
    {"many small groups", {"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8"}, {1, 1, 1, 1, 1, 1, 1, 1},
     true},
};

TEST(JqsortShapesTest, SameSlotsAsThePlainProcedure) {
  for (const Shape& shape : kShapes) {
    for (int seed = 0; seed < kSeeds; ++seed) {
      std::mt19937 rng(static_cast<unsigned>(seed * 31 + 5));
      const int lines = 30 + static_cast<int>(rng() % kMaxLines);
      Input in = MakeInput(rng, shape.words, shape.weights, lines, shape.loose);
      const int n = static_cast<int>(in.entries.size());
      SetEntries(in.dict, in.entries);
      std::vector<uint32_t> expected = test::Slots(in.dict);
      PlainJqsort(in.dict, expected, 1, n);

      jqsort(in.dict, 1, n);
      ASSERT_EQ(test::Slots(in.dict), expected) << shape.name << ", seed " << seed;

      // A part of the table only, the slots around it untouched.
      SetEntries(in.dict, in.entries);
      expected = test::Slots(in.dict);
      const int lo = 1 + n / 5, hi = n - n / 7;
      PlainJqsort(in.dict, expected, lo, hi);
      jqsort(in.dict, lo, hi);
      ASSERT_EQ(test::Slots(in.dict), expected) << shape.name << ", part, seed " << seed;
    }
  }
}

TEST(JqsortShapesTest, ThreadsLeaveTheSlotsOfOneThread) {
  struct Split {
    unsigned workers;
    int32_t shared_above;
  };
  const Split splits[] = {{2, 1}, {3, 8}, {4, 64}, {8, 2}};
  for (const Shape& shape : kShapes) {
    for (int seed = 0; seed < kSeeds / 4; ++seed) {
      std::mt19937 rng(static_cast<unsigned>(seed * 17 + 3));
      Input in = MakeInput(rng, shape.words, shape.weights, 3000, shape.loose);
      const int n = static_cast<int>(in.entries.size());
      SetEntries(in.dict, in.entries);
      jqsort(in.dict, 1, n);
      const std::vector<uint32_t> one = test::Slots(in.dict);
      for (const Split& split : splits) {
        SetEntries(in.dict, in.entries);
        JqsortParallel(in.dict, 1, n, split.workers, split.shared_above);
        ASSERT_EQ(test::Slots(in.dict), one)
            << shape.name << ", seed " << seed << ", " << split.workers << " threads";
      }
    }
  }
}

TEST(JqsortShapesTest, ThreadsOnEdictLeaveTheSlotsOfOneThread) {
  const char* path = std::getenv("ZELK_EDICT");
  std::ifstream file(path ? path : "/usr/share/edict/edict", std::ios::binary);
  if (!file) GTEST_SKIP() << "no EDICT";
  std::string text(kEdictPartBytes, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  text.resize(text.rfind('\n') + 1);

  DictState dict = ImageOf(text);
  ExSet(dict);
  std::vector<uint32_t> table(text.size());
  ScanState st;
  ASSERT_TRUE(ScanWords(dict, st, dict.db.data(), dict.dbyte, 0, table.data(), table.size()));
  table.assign(table.begin() + 1, table.begin() + st.indptr);
  const int n = static_cast<int>(table.size());
  ASSERT_GT(n, 100000);

  SetEntries(dict, table);
  jqsort(dict, 1, n);
  const std::vector<uint32_t> one = test::Slots(dict);
  for (unsigned workers : {0u, 2u, 8u}) {
    SetEntries(dict, table);
    JqsortParallel(dict, 1, n, workers, workers == 8 ? 1000 : kSortSharedRange);
    ASSERT_EQ(test::Slots(dict), one) << workers << " threads";
  }
  for (int k = 1; k < n; ++k) ASSERT_LE(Kstrcmp(dict, one[k], one[k + 1]), 0) << k;
}

}  // namespace
}  // namespace zelk
