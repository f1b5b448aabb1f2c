// The index build: stop words, the word scan rules and the table's capacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dict/dict_state.h"
#include "dict_test_util.h"
#include "support/euc.h"

namespace zelk {
namespace {

using test::Euc;

// Checks the index build from stop words to sorted table. ExSet must run before a scan, since
// ScanWords drops the words in its list. ScanWords writes the start offset of each kept word into
// a table and keeps its progress in a ScanState, so that a later call can go on. BuildIndex scans
// the whole image, sorts the offsets in Kstrcmp order and reports, or throws ExitRequest when the
// slots run out.
TEST(ExSetTest, SplitsTheStopWordsInPlace) {
  DictState dict;
  ExSet(dict);
  // excount is the index of the last word, not the count: 27 words give 26, and loops over the
  // list run to i <= excount.
  ASSERT_EQ(dict.excount, 26);
  const std::string words[] = {"the", "it",  "an",  "and", "to",  "conj", "int",
                               "pron", "pref", "suf", "syn", "ant", "from", "vi",
                               "vt",  "adv", "adj", "by",  "of",  "hon",  "hum",
                               "pol", "pl",  "be",  "jap", "japanese", "id"};
  for (int i = 0; i <= dict.excount; ++i) {
    EXPECT_EQ(dict.exlist[i], std::string(words[i])) << i;
    EXPECT_EQ(dict.exlens[i], static_cast<int>(words[i].size())) << i;
    EXPECT_GE(dict.exlist[i], dict.exbuf);
    EXPECT_LT(dict.exlist[i], dict.exbuf + sizeof(dict.exbuf));
  }
}

TEST(AlphaoreucTest, WordBytes) {
  for (int c = 0; c < 256; ++c) {
    bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
    EXPECT_EQ(alphaoreuc(static_cast<unsigned char>(c)), word ? 1 : 0) << c;
  }
}

// The words that the scan of file keeps, in scan order.
std::vector<std::string> ScannedWords(const std::string& file) {
  DictState dict = test::ImageOf(file);
  ExSet(dict);
  // Slot 0 is kept free, so entries start at 1 and st.indptr is the next free slot: two words
  // leave it at 3.
  std::vector<uint32_t> table(100, 0);
  ScanState st;
  // Scanning dbyte bytes stops short of the closing line feed, so a word at the very end of a file
  // without a final line feed is not finished: "cat dog" keeps only cat.
  EXPECT_TRUE(ScanWords(dict, st, dict.db.data(), dict.dbyte, 0, table.data(), table.size()));
  std::vector<std::string> words;
  for (uint32_t k = 1; k < st.indptr; ++k) {
    uint32_t p = table[k];
    uint32_t end = p;
    while (alphaoreuc(dict.db[end])) ++end;
    words.emplace_back(dict.db.begin() + p, dict.db.begin() + end);
  }
  return words;
}

TEST(ScanTest, LengthAndStopWordRules) {
  using W = std::vector<std::string>;
  struct Case {
    std::string file;
    W words;
  };
  const std::string kanji60 = Euc("漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字"
                                  "漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字");
  // A word beginning with a Latin letter needs three bytes, one beginning with a high byte two:
  // the "nd" of 2nd is dropped, a lone kana stays. Stop words are compared as whole words with
  // case folded, so THE goes and theJapanese stays.
  const Case cases[] = {
      {"don't\n", W{"don"}},
      {"T-shirt\n", W{"shirt"}},
      {"2nd\n", W{}},
      {"Japan Japanese JAPANESE jap\n", W{"Japan"}},
      {"The THE the then theme\n", W{"then", "theme"}},
      {"a to vt it of id Ox\n", W{}},
      {"and andy Conj conjure\n", W{"andy", "conjure"}},
      {Euc("ね") + " " + Euc("ねこ") + "\n", W{Euc("ね"), Euc("ねこ")}},
      {"a\x80 b\x80\x80\n", W{"b\x80\x80"}},  // Latin + one high byte is two bytes
      {"cat dog", W{"cat"}},                 // the last word meets no separator
      {"cat dog\n", W{"cat", "dog"}},
      {"cat\r\ndog\r\n", W{"cat", "dog"}},
      {kanji60 + "\n", W{kanji60}},
      {std::string(39, 'q') + " " + std::string(45, 'r') + "\n",
       W{std::string(39, 'q'), std::string(45, 'r')}},
      {"theJapanese the" + Euc("の") + "\n", W{"theJapanese", "the" + Euc("の")}},
      {std::string("nul\0cat\n", 8), W{"nul", "cat"}},
      {"", W{}},
      {"1 2 3 , . /\n", W{}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScannedWords(c.file), c.words) << test::Utf8(c.file);
}

TEST(ScanTest, AScanInPiecesEqualsOnePass) {
  const std::string file = "The " + std::string(45, 'r') + " japanese, to" + Euc("ねこ") +
                           " THE andy\nJap don't x" + std::string(41, 'q') + "\n";
  DictState dict = test::ImageOf(file);
  ExSet(dict);
  std::vector<uint32_t> whole(50, 0);
  ScanState one;
  ASSERT_TRUE(ScanWords(dict, one, dict.db.data(), dict.dbyte, 0, whole.data(), whole.size()));
  // Every first cut is tried, inside words, between them and at both ends, where a piece is empty;
  // the second cut moves in steps of 7 to keep the number of scans down.
  for (uint32_t cut = 0; cut <= dict.dbyte; ++cut) {
    for (uint32_t cut2 = cut; cut2 <= dict.dbyte; cut2 += 7) {
      std::vector<uint32_t> pieces(50, 0);
      ScanState st;
      ASSERT_TRUE(ScanWords(dict, st, dict.db.data(), cut, 0, pieces.data(), pieces.size()));
      // The pointer starts at the piece while the argument after the length gives its offset in
      // the image, so entries stay offsets into the whole; st carries a word that the cut splits.
      ASSERT_TRUE(ScanWords(dict, st, dict.db.data() + cut, cut2 - cut, cut, pieces.data(), pieces.size()));
      ASSERT_TRUE(ScanWords(dict, st, dict.db.data() + cut2, dict.dbyte - cut2, cut2, pieces.data(),
                            pieces.size()));
      ASSERT_EQ(st.indptr, one.indptr) << cut << " " << cut2;
      ASSERT_EQ(std::vector<uint32_t>(pieces.begin(), pieces.begin() + st.indptr),
                std::vector<uint32_t>(whole.begin(), whole.begin() + one.indptr))
          << cut << " " << cut2;
    }
  }
  EXPECT_EQ(one.indptr - 1, 5u);  // rrr.., toねこ, andy, don, xqq..
}

TEST(BuildIndexTest, WorkedExample) {
  DictState dict = test::ImageOf(test::WorkedExample());
  ExSet(dict);
  test::CapturedConsole console;
  BuildIndex(dict, console.con);
  // Offsets into the image, where the file's first byte is at 1, in sorted order: the word that
  // opens the file comes last.
  EXPECT_EQ(test::Entries(dict), (std::vector<uint32_t>{15, 7, 32, 26, 20, 1}));
  EXPECT_EQ(dict.jindex.size(), kIndexSlots);
  EXPECT_EQ(dict.jindex[0], 0u);
  EXPECT_EQ(console.Out(), "Parsing.... Index entries: 6  \nSorting ......Sorted\n");
}

TEST(BuildIndexTest, NoIndexableWord) {
  DictState dict = test::ImageOf("a b 1 2\n");
  ExSet(dict);
  test::CapturedConsole console;
  BuildIndex(dict, console.con);
  // After BuildIndex indptr counts entries, unlike the scan's next free slot, so an empty table
  // gives 0 and not 1.
  EXPECT_EQ(dict.indptr, 0u);
  EXPECT_EQ(console.Out(), "Parsing.... Index entries: 0  \nSorting ......Sorted\n");
}

// A file of n distinct indexable words, one per line.
std::string Words(std::size_t n) {
  std::string file;
  for (std::size_t i = 0; i < n; ++i) {
    // "wx" makes each word three bytes or more and unlike the stop words, so none is dropped. The
    // digits of i in base 26 follow, lowest first: 0 gives wxa, 25 wxz, 26 wxab.
    std::string w = "wx";
    for (std::size_t v = i; ; v /= 26) {
      w += static_cast<char>('a' + v % 26);
      if (v < 26) break;
    }
    file += w + "\n";
  }
  return file;
}

TEST(BuildIndexTest, CapacityHoldsOneEntryLessThanItsSlots) {
  for (std::size_t capacity : {kIndexSlots, std::size_t{25000}, std::size_t{10}, std::size_t{1}}) {
    const std::string full = Words(capacity - 1);
    struct Case {
      std::string tail;
      bool overflows;
    };
    const Case cases[] = {
        {"", false},
        {"a to\n", false},         // dropped by the length rule
        {"last", false},           // never ends, never counted
        {"more\n", true},
        {"the\n", true},           // counted before the stop-word test
        {Euc("ね") + "\n", true},
    };
    for (const Case& c : cases) {
      DictState dict = test::ImageOf(full + c.tail);
      dict.capacity = capacity;
      ExSet(dict);
      test::CapturedConsole console;
      try {
        BuildIndex(dict, console.con);
        EXPECT_FALSE(c.overflows) << capacity << " + " << c.tail;
        EXPECT_EQ(dict.indptr, capacity - 1) << capacity << " + " << c.tail;
        for (uint32_t k = 1; k < dict.indptr; ++k)
          ASSERT_LE(Kstrcmp(dict, dict.jindex[k], dict.jindex[k + 1]), 0);
      } catch (const ExitRequest& request) {
        EXPECT_TRUE(c.overflows) << capacity << " + " << c.tail;
        EXPECT_EQ(request.status, 0);
        EXPECT_EQ(request.message, "Index table overflow. Dictionary too large?\n");
        EXPECT_EQ(request.stream, Stream::kOut);
        EXPECT_EQ(console.Out(), "Parsing.... ");
        // Every case that overflows is one entry too many: one slot more holds it.
        const std::string need = std::to_string(capacity + 1);
        EXPECT_EQ(request.hint, "This build's index table has " + std::to_string(capacity) +
                                    " slots and this dictionary needs " + need +
                                    ": build ZELK with -DZELK_INDEX_SLOTS=" + need +
                                    " or more, or make the index with zelk-mkindex --slots " +
                                    need + ".\n");
      }
      EXPECT_EQ(dict.jindex.size(), capacity);
    }
  }
}

}  // namespace
}  // namespace zelk
