// The index of Debian's full EDICT: every word start the rules give, in collation order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

// Table size both tests use in place of kIndexSlots. It has to exceed the number of word starts in
// the file, because slot 0 takes a place too and a build whose table is too small ends in an
// ExitRequest.
constexpr std::size_t kLargeCapacity = 2000000;

// The plain reference sort is slow without optimisation: a smaller part
// under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kPartBytes = 500000;
#else
constexpr std::size_t kPartBytes = 2000000;
#endif

std::string EdictPath() {
  const char* path = std::getenv("ZELK_EDICT");
  return path ? path : "/usr/share/edict/edict";
}

// A file that cannot be opened gives an empty string, which the size assertions of the callers
// turn into a failure.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The entries the build must make from file, in file order: an independent
// reading of the word rules.
std::vector<uint32_t> WordStarts(const std::string& file) {
  // Held in lower case, since the run is folded before the lookup. The two-letter words here never
  // decide anything: the length test drops such runs first.
  const std::set<std::string> stop = {"the", "it",  "an",  "and", "to",  "conj", "int",
                                      "pron", "pref", "suf", "syn", "ant", "from", "vi",
                                      "vt",  "adv", "adj", "by",  "of",  "hon",  "hum",
                                      "pol", "pl",  "be",  "jap", "japanese", "id"};
  // Setting bit 0x20 folds capitals onto small letters. No other byte slips in: '@' becomes 0x60,
  // '[' becomes 0x7B, and bytes from 0x80 up stay above 'z'.
  auto letter = [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  auto word_byte = [&](unsigned char c) { return letter(c) || c >= 0x80; };
  std::vector<uint32_t> starts;
  std::size_t i = 0;
  while (i < file.size()) {
    if (!word_byte(file[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < file.size() && word_byte(file[i])) ++i;
    if (i == file.size()) break;  // a last word with nothing after it
    const std::size_t length = i - start;
    // The first byte alone settles which rules apply. A run that opens with a byte of 0x80 or
    // above is kept at any length.
    if (letter(file[start])) {
      if (length <= 2) continue;
      if (length <= 8) {  // no stop word is longer
        std::string lower = file.substr(start, length);
        for (char& c : lower)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
        if (stop.count(lower)) continue;
      }
    }
    // The image has an LF before the file's first byte, so offsets shift by one: in "a cat" the
    // word starts at file byte 2 and its entry is 3.
    starts.push_back(static_cast<uint32_t>(start + 1));
  }
  return starts;
}

TEST(EdictTest, FullIndexHoldsEveryWordStartInCollationOrder) {
  const std::string file = ReadFile(EdictPath());
  ASSERT_GT(file.size(), 10000000u) << EdictPath() << " is missing or short";

  DictState dict;
  dict.capacity = kLargeCapacity;
  ExSet(dict);
  test::CapturedConsole console;
  LoadImage(dict, EdictPath(), console.con);
  ASSERT_EQ(dict.dbyte, file.size() + 1);
  BuildIndex(dict, console.con);

  const std::vector<uint32_t> expected = WordStarts(file);
  ASSERT_EQ(dict.indptr, expected.size());
  EXPECT_EQ(console.Out().substr(console.Out().find("Parsing")),
            "Parsing.... Index entries: " + std::to_string(expected.size()) +
                "  \nSorting ......Sorted\n");
  for (uint32_t k = 1; k < dict.indptr; ++k) {
    const uint32_t a = dict.jindex[k], b = dict.jindex[k + 1];
    const int result = Kstrcmp(dict, a, b);
    ASSERT_LE(result, 0) << "slots " << k << " and " << k + 1;
    ASSERT_EQ(result, test::PlainCompare(dict, a, b)) << "slots " << k << " and " << k + 1;
  }
  // Sorting by offset undoes the collation order and gives back file order, so a lost, doubled or
  // invented entry shows up as a difference.
  std::vector<uint32_t> held = test::Entries(dict);
  std::sort(held.begin(), held.end());
  EXPECT_TRUE(held == expected) << "the index does not hold exactly the word starts";

  // Written and read back, the same index is accepted.
  test::TempDir dir;
  const std::string zkx = dir.File("edict.zkx");
  // Copied ahead of the write, so the later comparison rests on the slots as built.
  const std::vector<uint32_t> built(dict.jindex.begin(), dict.jindex.begin() + dict.indptr + 1);
  WriteIndexFile(dict, zkx);
  EXPECT_EQ(test::TempDir::Read(zkx).size(), 4 * (expected.size() + 1));
  DictState again;
  again.db = dict.db;
  again.dbyte = dict.dbyte;
  ASSERT_EQ(ReadIndexFile(again, zkx), IndexRead::kLoaded);
  ASSERT_EQ(again.indptr, dict.indptr);
  EXPECT_TRUE(std::equal(built.begin() + 1, built.end(), again.jindex.begin() + 1));
  // Slot 0 is a stamp, not an entry, which is why the comparison above starts at slot 1. An image
  // with dbyte 37 would carry 51.
  EXPECT_EQ(again.jindex[0], dict.dbyte + 14);
  // The slots past the file's words are zero.
  ASSERT_EQ(again.jindex.size(), (4 * (expected.size() + 1) + kIndexTail + 3) / 4);
  EXPECT_TRUE(std::all_of(again.jindex.begin() + again.indptr + 1, again.jindex.end(),
                          [](uint32_t slot) { return slot == 0; }));
}

// Equal keys may stand in several valid orders, so this test pins the exact order of ties by
// sorting the same scan result with the plain recursion.
TEST(EdictTest, SortOfAPartMatchesThePlainSortSlotForSlot) {
  // The first kPartBytes of EDICT, cut at a line end.
  std::string file = ReadFile(EdictPath()).substr(0, kPartBytes);
  ASSERT_EQ(file.size(), kPartBytes);
  file.resize(file.rfind('\n') + 1);

  DictState dict = test::ImageOf(file);
  dict.capacity = kLargeCapacity;
  ExSet(dict);
  std::vector<uint32_t> expected(kLargeCapacity, 0);
  ScanState st;
  ASSERT_TRUE(ScanWords(dict, st, dict.db.data(), dict.dbyte, 0, expected.data(), expected.size()));
  // The scan leaves indptr at the next free slot: three entries fill slots 1 to 3 and leave 4.
  // After the build dict.indptr is the entry count itself, hence the + 1 below.
  expected.resize(st.indptr);
  test::ReferenceSort(dict, expected, 1, static_cast<int>(st.indptr - 1));

  test::CapturedConsole console;
  BuildIndex(dict, console.con);
  ASSERT_EQ(dict.indptr + 1, expected.size());
  EXPECT_TRUE(std::equal(expected.begin() + 1, expected.end(), dict.jindex.begin() + 1));
}

}  // namespace
}  // namespace zelk
