// The word scan in parts on several threads: the same table, state and verdict as the one-thread scan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/euc.h"

namespace zelk {
namespace {

using test::Euc;

// What a scan left: its verdict, its state and every slot of its table.
struct ScanResult {
  bool ok;
  ScanState st;
  std::vector<uint32_t> table;
};

// The table starts with a marker in every slot, so that a slot written
// where the one-thread scan leaves it alone shows.
constexpr uint32_t kUntouched = 0xDEADBEEF;

ScanResult OneThread(const DictState& dict, std::size_t capacity) {
  ScanResult r{false, ScanState(), std::vector<uint32_t>(capacity, kUntouched)};
  r.ok = ScanWords(dict, r.st, dict.db.data(), dict.dbyte, 0, r.table.data(), capacity);
  return r;
}

ScanResult InParts(const DictState& dict, std::size_t capacity, unsigned workers) {
  ScanResult r{false, ScanState(), std::vector<uint32_t>(capacity, kUntouched)};
  r.st.indptr = 77;  // whatever st held before, the scan starts fresh
  r.ok = ScanImage(dict, r.st, r.table.data(), capacity, workers);
  return r;
}

// Compares everything a caller could see; where says which case.
void ExpectSame(const ScanResult& one, const ScanResult& parts, const std::string& where) {
  ASSERT_EQ(parts.ok, one.ok) << where;
  ASSERT_EQ(parts.st.indptr, one.st.indptr) << where;
  ASSERT_EQ(parts.st.inword, one.st.inword) << where;
  ASSERT_EQ(parts.st.len, one.st.len) << where;
  ASSERT_EQ(std::string(parts.st.word, parts.st.word + kWordBuffer),
            std::string(one.st.word, one.st.word + kWordBuffer))
      << where;
  if (parts.table == one.table) return;
  for (std::size_t k = 0; k < one.table.size(); ++k)
    ASSERT_EQ(parts.table[k], one.table[k]) << where << ", slot " << k << " of " << one.st.indptr;
}

DictState Image(const std::string& file) {
  DictState dict = test::ImageOf(file);
  ExSet(dict);
  return dict;
}

// Cuts fall wherever a part's nominal edge lands; these fixtures put words,
// long words, stop words, short words and line ends on both sides of them.
TEST(ScanPartsTest, FixturesAgreeOnEveryNumberOfParts) {
  const std::string long_word(45, 'r');
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"one LF", "\n"},
      {"no line end at all", "cat dog the bird " + long_word},
      {"open word at the end", "cat\ndog\nbird\nfish"},
      {"a closed last line", "cat\ndog\nbird\nfish\n"},
      {"stop words ending each line", "cat the\ndog and\nbird japanese\nfish of\nTHE\n"},
      {"short words ending each line", "cat a\ndog to\nbird vt\nox\n"},
      {"long words across the lines", long_word + "\n" + long_word + long_word + "\n" + long_word},
      {"EUC-JP words", Euc("ねこ") + " /cat/\n" + Euc("いぬ") + " /dog/\n" + Euc("漢字") + "\n"},
      {"CR LF line ends", "cat\r\ndog\r\nthe\r\nbird\r\n"},
      {"NUL bytes", std::string("cat\0dog\n\0the\nbird\0", 19)},
      {"empty lines", "\n\n\ncat\n\n\n\ndog\n\n\n"},
      {"a word at position 1 and a one-byte high word", "\x80 cat\n\x80\n\xFF"},
      {"a word of the whole last line", "a\n" + std::string(200, 'w')},
  };
  for (const auto& c : cases) {
    DictState dict = Image(c.file);
    const ScanResult one = OneThread(dict, 100);
    for (unsigned workers = 1; workers <= 12; ++workers)
      ExpectSame(one, InParts(dict, 100, workers), std::string(c.what) + ", " + std::to_string(workers) + " parts");
  }
}

// Random lines of the word kinds above: the part edges land everywhere.
std::string RandomFile(std::mt19937& rng, std::size_t lines) {
  const std::string words[] = {"cat", "a", "to", "the", "The", "japanese", "Japan", std::string(41, 'q'),
                               Euc("ねこ"), Euc("ね"), "don't", "T-shirt", "2nd", "x\x80", "theJapanese"};
  const std::string gaps[] = {" ", "/", "\n", "\r\n", ", ", std::string(1, '\0'), "\n\n"};
  std::string file;
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t n = rng() % 6;
    for (std::size_t w = 0; w < n; ++w)
      file += words[rng() % std::size(words)] + gaps[rng() % std::size(gaps)];
    file += "\n";
  }
  if (rng() % 2) file += words[rng() % std::size(words)];  // sometimes an open word at the end
  return file;
}

TEST(ScanPartsTest, RandomFilesAgreeOnEveryNumberOfParts) {
  std::mt19937 rng(17);
  for (int round = 0; round < 60; ++round) {
    DictState dict = Image(RandomFile(rng, 1 + rng() % 40));
    const ScanResult one = OneThread(dict, 400);
    ASSERT_TRUE(one.ok);
    for (unsigned workers = 2; workers <= 16; ++workers)
      ExpectSame(one, InParts(dict, 400, workers), "round " + std::to_string(round) + ", " +
                                                       std::to_string(workers) + " parts");
  }
}

// Around a full table the verdict, and the state where it stops, are the
// one-thread scan's; among the tails a stop word and a short word past
// the last entry, and a word left open.
TEST(ScanPartsTest, OverflowAtTheEdgeIsDecidedAsByTheOneThreadScan) {
  std::string lines;
  for (int k = 0; k < 30; ++k) lines += "w" + std::string(1, static_cast<char>('a' + k % 26)) + "x cat\n";
  const std::string tails[] = {"", "the\n", "a to\n", "open", "the\nopen", "bird\n", "bird the\n"};
  for (const std::string& tail : tails) {
    DictState dict = Image(lines + tail);
    const uint32_t entries = OneThread(dict, 1000).st.indptr - 1;
    for (std::size_t capacity = 1; capacity <= entries + 4; ++capacity) {
      if (capacity > 4 && capacity + 4 < entries) continue;  // the small ones and the edge
      const ScanResult one = OneThread(dict, capacity);
      for (unsigned workers : {2u, 3u, 5u, 8u})
        ExpectSame(one, InParts(dict, capacity, workers),
                   "tail '" + tail + "', capacity " + std::to_string(capacity) + ", " +
                       std::to_string(workers) + " parts");
    }
  }
}

TEST(ScanPartsTest, NoTableIsTheOneThreadScan) {
  DictState dict = Image("cat dog\nbird the\nfish");
  ScanState one, parts;
  ASSERT_TRUE(ScanWords(dict, one, dict.db.data(), dict.dbyte, 0, nullptr, 100));
  ASSERT_TRUE(ScanImage(dict, parts, nullptr, 100, 4));
  EXPECT_EQ(parts.indptr, one.indptr);
  EXPECT_EQ(parts.indptr, 4u);  // cat, dog, bird
}

std::string EdictPath() {
  const char* path = std::getenv("ZELK_EDICT");
  return path ? path : "/usr/share/edict/edict";
}

// Parts of EDICT, cut anywhere (not only at a line end), on the numbers of
// parts the build may take.
TEST(ScanPartsTest, EdictPartsAgreeWithTheOneThreadScan) {
  std::ifstream in(EdictPath(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string edict = bytes.str();
  ASSERT_GT(edict.size(), 10000000u) << EdictPath() << " is missing or short";
#if defined(__SANITIZE_ADDRESS__)
  constexpr std::size_t kBytes = 400000;
#else
  constexpr std::size_t kBytes = 3000000;
#endif
  const std::size_t starts[] = {0, 1234567, edict.size() - kBytes + 17};
  for (std::size_t start : starts) {
    DictState dict = Image(edict.substr(start, kBytes - start % 7));
    const std::size_t capacity = kBytes / 4;
    const ScanResult one = OneThread(dict, capacity);
    ASSERT_TRUE(one.ok);
    for (unsigned workers : {2u, 3u, 4u, 8u, 15u})
      ExpectSame(one, InParts(dict, capacity, workers),
                 "from " + std::to_string(start) + ", " + std::to_string(workers) + " parts");
    // Full to the last slot, and one slot short.
    for (std::size_t slots : {std::size_t{one.st.indptr}, std::size_t{one.st.indptr} - 1})
      ExpectSame(OneThread(dict, slots), InParts(dict, slots, 4),
                 "from " + std::to_string(start) + ", " + std::to_string(slots) + " slots");
  }
}

}  // namespace
}  // namespace zelk
