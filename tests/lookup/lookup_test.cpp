// The lookup: finding the first match, walking the matches, shown-line suppression, paging, unlimited mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lookup_scene.h"

namespace zelk::test {
namespace {

// Index order: bat, cat (line 2), cat (line 3), catfish, cow, dog, dogma.
const char kSmall[] =
    "bat /1/\n"
    "cat /2/\n"
    "catfish cat /3/\n"
    "cow /4/\n"
    "dog /5/\n"
    "dogma /6/\n";

std::vector<std::string> RowsOf(const Scene& sc) { return Rows(sc.gr.drawn, sc.drv.maxy); }

bool NoMatchShown(const Scene& sc) {
  for (const Drawn& d : sc.gr.drawn)
    if (d.kind == 'T' && d.text == kNoMatchText) return d.x == 239 && d.y == 239;
  return false;
}

TEST(Lookup, MatchesInIndexOrderEachLineOnce) {
  const std::string bracket_l = "<57>", bracket_r = "<58>";
  struct Case {
    const char* key;
    int wild;
    std::vector<std::string> rows;
    bool no_match;
  } cases[] = {
      {"cat", 0, {"cat 2", "cat" + bracket_l + "catfish" + bracket_r + " cat 3"}, false},
      {"CAT", 0, {"cat 2", "cat" + bracket_l + "catfish" + bracket_r + " cat 3"}, false},
      {"catf", 0, {"catfish cat 3"}, false},
      {"dog", 0, {"dog 5", "dogma 6"}, false},    // the last entries, the very last included
      {"dogm", 0, {"dogma 6"}, false},            // the last entry only
      {"b", 0, {"bat 1"}, false},                 // the first entry only
      {"aaa", 0, {}, true},                       // before every entry
      {"zzz", 0, {}, true},                       // after every entry
      {"caz", 0, {}, true},                       // between two entries
      // Unlimited: every entry from the first match on, a line once per entry.
      {"cat", 1, {"cat 2", "cat" + bracket_l + "catfish" + bracket_r + " cat 3", "catfish cat 3",
                  "cow 4", "dog 5", "dogma 6"}, false},
      {"dogm", 1, {"dogma 6"}, false},
      // Unlimited without a match: the whole index from entry 1, then "No Match Found".
      {"caz", 1, {"bat 1", "cat 2", "cat" + bracket_l + "catfish" + bracket_r + " cat 3",
                  "catfish cat 3", "cow 4", "dog 5", "dogma 6"}, true},
  };
  for (const Case& c : cases) {
    Scene sc(kSmall);
    ASSERT_EQ(sc.dict.indptr, 7u);
    int res = sc.Lookup(c.key, c.wild);
    std::string what = std::string(c.key) + (c.wild ? " (unlimited)" : "");
    EXPECT_EQ(res != 0, c.no_match) << what;
    EXPECT_EQ(RowsOf(sc), c.rows) << what << "\n" << Show(RowsOf(sc));
    EXPECT_EQ(NoMatchShown(sc), c.no_match) << what;
    EXPECT_EQ(sc.drv.resp, ' ') << what;
    EXPECT_EQ(sc.cur.pcol, 10) << what;
    EXPECT_EQ(sc.cur.prow, 20 + 17 * static_cast<int>(c.rows.size())) << what;
  }
}

TEST(Lookup, EucJpKeysFindHeadwordsAndReadings) {
  const std::string text = Euc("猫 [ねこ] /cat/\n猫舌 [ねこじた] /cat tongue/\n犬 [いぬ] /dog/\n");
  struct Case {
    const char* key;  // UTF-8
    std::vector<std::string> (*rows)(const Scene&);
  } cases[] = {
      {"猫", [](const Scene& s) {
         return std::vector<std::string>{s.G("猫") + " " + s.G("（ねこ）") + " cat",
                                         s.G("猫舌") + " " + s.G("（ねこじた）") + " cat tongue"};
       }},
      // Katakana collates with hiragana, so ネコ finds both readings.
      {"ネコ", [](const Scene& s) {
         return std::vector<std::string>{
             s.G("ねこ【猫】") + " " + s.G("（ねこ）") + " cat",
             s.G("ねこじた【猫舌】") + " " + s.G("（ねこじた）") + " cat tongue"};
       }},
      {"犬", [](const Scene& s) {
         return std::vector<std::string>{s.G("犬") + " " + s.G("（いぬ）") + " dog"};
       }},
  };
  for (const Case& c : cases) {
    Scene sc(text);
    EXPECT_EQ(sc.Lookup(Euc(c.key)), 0) << c.key;
    EXPECT_EQ(RowsOf(sc), c.rows(sc)) << c.key << "\n" << Show(RowsOf(sc));
  }
}

TEST(Lookup, SearchBoundsForKeysOutsideTheIndex) {
  Scene before(kSmall);
  EXPECT_LT(before.Lookup("aaa"), 0);
  EXPECT_EQ(before.look.hi, 0u);
  Scene after(kSmall);
  EXPECT_GT(after.Lookup("zzz"), 0);
  EXPECT_EQ(after.look.lo, after.dict.indptr + 1);
}

TEST(Lookup, StartsEachSearchAtTheFirstRowWithNoPendingByte) {
  Scene sc(kSmall);
  sc.cur.pcol = 300;
  sc.cur.prow = 200;
  sc.look.khi = 0x30;
  sc.look.klo = 0x21;
  sc.Lookup("cow");
  EXPECT_EQ(RowsOf(sc), std::vector<std::string>{"cow 4"});
  EXPECT_EQ(sc.gr.drawn.front().x, 10);
  EXPECT_EQ(sc.gr.drawn.front().y, 20);
  EXPECT_EQ(sc.look.khi, 0u);
  EXPECT_EQ(sc.look.klo, 0u);
}

TEST(Lookup, AnIndexWithoutEntriesComparesNothing) {
  for (int wild = 0; wild <= 1; ++wild) {
    Scene sc("");
    ASSERT_EQ(sc.dict.indptr, 0u);
    EXPECT_NE(sc.Lookup("", wild), 0);
    EXPECT_TRUE(RowsOf(sc).empty());
    EXPECT_TRUE(NoMatchShown(sc));
  }
  // An indptr that claims more slots than jindex holds reads only those.
  Scene sc(kSmall);
  sc.dict.jindex.resize(3);
  EXPECT_EQ(sc.Lookup("", 1), 0);
  EXPECT_EQ(RowsOf(sc), (std::vector<std::string>{"bat 1", "cat 2"}));
  Scene none(kSmall);
  none.dict.jindex.clear();
  EXPECT_NE(none.Lookup("", 1), 0);
  EXPECT_TRUE(RowsOf(none).empty());
}

// n one-word lines "<word> /k/", words of letters, in scrambled file order.
std::string ManyLines(int n, const std::string& prefix, std::vector<std::string>* words) {
  std::string text;
  for (int k = 0; k < n; ++k) {
    int v = (k * 7919) % n;
    std::string w = prefix;
    for (int d = 0; d < 3; ++d, v /= 26) w += static_cast<char>('a' + v % 26);
    words->push_back(w);
    text += w + " /" + std::to_string(k % 10) + "/\n";
  }
  return text;
}

TEST(Lookup, TheEmptyKeyWalksTheWholeIndexPageByPage) {
  std::vector<std::string> words;
  Scene sc(ManyLines(60, "w", &words));
  sc.gr.SetKeys("mm");
  EXPECT_EQ(sc.Lookup(""), 0);
  std::vector<std::string> rows = RowsOf(sc);
  ASSERT_EQ(rows.size(), 60u);
  std::sort(words.begin(), words.end());
  for (std::size_t k = 0; k < rows.size(); ++k)
    EXPECT_EQ(rows[k].substr(0, 4), words[k]) << "row " << k;
  // 26 rows fill a page: prompts after rows 26 and 52; none after the last.
  int prompts = 0;
  for (const Drawn& d : sc.gr.drawn) prompts += d.kind == 'T' && d.text == kPagePrompt;
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(sc.gr.page, 2);
  EXPECT_EQ(sc.drv.resp, 'm');
  EXPECT_FALSE(NoMatchShown(sc));
}

TEST(Lookup, TheLastEntryFillsThePageThenMoreShowsAnEmptyPage) {
  std::vector<std::string> words;
  std::string text = ManyLines(26, "k", &words) + "zebra /z/\n";
  for (int answer = 0; answer < 2; ++answer) {
    Scene sc(text);
    sc.gr.SetKeys(answer == 0 ? "m" : "M");
    EXPECT_EQ(sc.Lookup("k"), 0);
    EXPECT_EQ(RowsOf(sc).size(), 26u);
    EXPECT_EQ(sc.drv.resp, answer == 0 ? 'm' : 'M');
    // The walk is over: after the new page's frame and heading nothing is drawn.
    const auto& calls = sc.gr.calls();
    auto clear = std::find(calls.rbegin(), calls.rend(), "cleardevice");
    ASSERT_NE(clear, calls.rend());
    std::vector<std::string> after(clear.base(), calls.end());
    EXPECT_EQ(after, (std::vector<std::string>{"setlinestyle 0 65535 3", "rectangle 0 0 637 477",
                                               "outtextxy 54 5 " + sc.drv.Heading}));
    EXPECT_EQ(sc.gr.KeysLeft(), 0u);
  }
}

TEST(Lookup, AnswersAtThePagingPromptEndTheWalk) {
  std::vector<std::string> words;
  std::string text = ManyLines(80, "p", &words);
  struct Case {
    int wild;
    std::string keys;
    std::size_t rows;
    unsigned char resp;
  } cases[] = {
      {0, "q", 26, 'q'},
      {0, "xA", 26, 'A'},
      {0, "ma", 52, 'a'},
      {1, "mQ", 52, 'Q'},
      // PgDn pages; the scan codes of Right ("M") and Alt-F10 ("q") count for nothing.
      {1, std::string("\0\x51\0\x4D\0\x71q", 7), 52, 'q'},
  };
  for (const Case& c : cases) {
    Scene sc(text);
    sc.gr.SetKeys(c.keys);
    EXPECT_EQ(sc.Lookup("p", c.wild), 0);
    EXPECT_EQ(RowsOf(sc).size(), c.rows) << c.keys;
    EXPECT_EQ(sc.drv.resp, c.resp) << c.keys;
    EXPECT_EQ(sc.gr.KeysLeft(), 0u) << c.keys;
  }
}

TEST(Lookup, UnlimitedModeRunsOnToTheEndOfTheIndex) {
  std::vector<std::string> words;
  Scene sc(ManyLines(40, "u", &words) + "zz /1/\n");
  sc.gr.SetKeys("m");
  // "u{" matches nothing, so the walk shows the whole index from entry 1.
  EXPECT_NE(sc.Lookup("u{", 1), 0);
  std::vector<std::string> rows = RowsOf(sc);
  ASSERT_EQ(rows.size(), 41u);
  EXPECT_EQ(rows.back(), "zz 1");
  EXPECT_TRUE(NoMatchShown(sc));
  EXPECT_EQ(sc.drv.resp, 'm');
}

// n entries "e<letter> /GLOSS/", each gloss wrapping into rows.
std::string WrappingEntries(int n, int words) {
  std::string gloss;
  for (int k = 0; k < words; ++k) gloss += "abcdefghi ";
  std::string text;
  for (int k = 0; k < n; ++k) text += "e" + std::string(1, static_cast<char>('a' + k)) + " /" + gloss + "/\n";
  return text;
}

struct PageRow {
  int x, y;  // where the row's first piece is
  std::string text;
};

// Whether a row starts an entry of WrappingEntries: "ea ", "eb ", ...
bool EntryStart(const PageRow& row) {
  return row.x == kLeftMargin && row.text.size() > 2 && row.text[0] == 'e' && row.text[2] == ' ';
}

// The rows of each page as the lookup left them, the prompt left out.
std::vector<std::vector<PageRow>> Pages(const Scene& sc) {
  std::vector<std::vector<PageRow>> pages(sc.gr.page + 1);
  for (const Drawn& d : sc.gr.drawn) {
    if (d.y < kFirstRow || (d.kind == 'T' && d.text == kPagePrompt)) continue;
    auto& rows = pages[d.page];
    if (rows.empty() || rows.back().y != d.y) rows.push_back({d.x, d.y, ""});
    rows.back().text += d.kind == 'T' ? d.text : "<" + std::to_string(d.glyph) + ">";
  }
  return pages;
}

TEST(Lookup, AnEntryCutAtThePageEndIsDrawnWholeOnTheNext) {
  // Every entry wraps into three rows; the ninth starts at y 428, just above
  // the page-full line, and its third row (y 462) would land in the prompt strip.
  Scene sc(WrappingEntries(12, 20));
  sc.drv.klast = 30;
  sc.gr.SetKeys("mq");
  EXPECT_EQ(sc.Lookup("e"), 0);
  auto pages = Pages(sc);
  ASSERT_EQ(pages.size(), 2u);
  std::vector<int> starts[2];
  for (int p = 0; p < 2; ++p)
    for (const PageRow& row : pages[p])
      if (EntryStart(row)) starts[p].push_back(row.y);
  EXPECT_EQ(starts[0], (std::vector<int>{20, 71, 122, 173, 224, 275, 326, 377, 428}));
  // The ninth entry again, then the tenth to twelfth.
  EXPECT_EQ(starts[1], (std::vector<int>{20, 71, 122, 173}));
  EXPECT_EQ(pages[0].back().y, 445) << "nothing drawn below the page-full line";
  // The redrawn entry is whole: its three rows as the first entry's, with its own name.
  ASSERT_GE(pages[1].size(), 3u);
  EXPECT_EQ(pages[1][0].text.substr(0, 3), "ei ");
  EXPECT_EQ(pages[1][0].text, std::string(pages[0][0].text).replace(1, 1, "i"));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(pages[1][r].x, pages[0][r].x) << "row " << r;
  EXPECT_EQ(pages[1][1].text, pages[0][1].text);
  EXPECT_EQ(pages[1][2].text, pages[0][2].text);

  // The prompt row holds the prompt and nothing else: right of the restored
  // strip no dot of the cut row is left.
  Scene quit(WrappingEntries(12, 20));
  quit.drv.klast = 30;
  quit.gr.SetKeys("q");
  quit.Lookup("e");
  int stray = 0;
  for (int y = quit.drv.maxy - 20; y < quit.drv.maxy - 3; ++y)
    for (int x = quit.drv.maxx - 19; x < quit.drv.maxx - 3; ++x) stray += quit.gr.fb().at(x, y) != 0;
  EXPECT_EQ(stray, 0);
  for (const Drawn& d : quit.gr.drawn)
    if (!(d.kind == 'T' && d.text == kPagePrompt)) {
      EXPECT_LE(d.y, quit.drv.maxy - 32) << d.text;
    }
}

TEST(Lookup, AnEntryTallerThanAPageIsDrawnOnceClipped) {
  // 30 rows of gloss: no page holds it. It is drawn once, clipped, and the
  // walk goes on with the next entry at the top of the next page, whether
  // the tall entry began the page or not.
  struct Case {
    std::string text;
    std::vector<std::string> first_rows;  // the start of each page's first row
  } cases[] = {
      {WrappingEntries(1, 225) + "eb /x/\n", {"ea ", "eb "}},
      {"e /x/\n" + WrappingEntries(1, 225) + "eb /x/\n", {"e x", "eb "}},
  };
  for (const Case& c : cases) {
    Scene sc(c.text);
    sc.drv.klast = 30;
    sc.gr.SetKeys("m");
    EXPECT_EQ(sc.Lookup("e"), 0);
    auto pages = Pages(sc);
    ASSERT_EQ(pages.size(), c.first_rows.size()) << c.first_rows[0];
    for (std::size_t p = 0; p < pages.size(); ++p) {
      ASSERT_FALSE(pages[p].empty());
      EXPECT_EQ(pages[p][0].text.substr(0, 3), c.first_rows[p]) << "page " << p;
      EXPECT_LE(pages[p].back().y, sc.drv.maxy - 32) << "page " << p;
    }
    EXPECT_EQ(pages[0].size(), 26u);
    EXPECT_FALSE(sc.look.redraw);
  }
}

TEST(Lookup, AThreeByteCharacterGarblesNoLaterEntry) {
  Scene sc(Euc("ねこカフェ /cat caf") + "\x8F\xAB\xB1" + Euc("/\n猫かぶり /cat feigning/\n猫缶 /cat food/\n"));
  EXPECT_EQ(sc.Lookup("cat"), 0);
  const std::string sub = "<" + std::to_string(kSubstituteGlyph) + ">";
  EXPECT_EQ(RowsOf(sc), (std::vector<std::string>{
                            "cat" + sc.G("【ねこカフェ】") + " cat caf" + sub,
                            "cat" + sc.G("【猫かぶり】") + " cat feigning",
                            "cat" + sc.G("【猫缶】") + " cat food"}))
      << Show(RowsOf(sc));
}

TEST(Lookup, MoreThanAThousandMatchingLinesEachShownOnce) {
  // 1200 lines, each with two words that begin with the key.
  std::string text;
  std::set<std::string> expected;
  for (int k = 0; k < 1200; ++k) {
    std::string w = "cat";
    for (int d = 0, v = (k * 389) % 1200; d < 3; ++d, v /= 26) w += static_cast<char>('a' + v % 26);
    text += w + " " + w + "x /" + std::to_string(k) + "/\n";
    expected.insert(w + " " + std::to_string(k));
  }
  Scene sc(text);
  ASSERT_EQ(sc.dict.indptr, 2400u);
  sc.gr.SetKeys(std::string(60, 'm'));
  EXPECT_EQ(sc.Lookup("cat"), 0);
  std::vector<std::string> rows = RowsOf(sc);
  EXPECT_EQ(rows.size(), 1200u);
  std::set<std::string> shown;
  for (const std::string& r : rows) {
    // The line start's entry comes first in index order: "catxyz catxyzx k".
    shown.insert(r.substr(0, r.find(' ')) + " " + r.substr(r.rfind(' ') + 1));
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(sc.look.hitind, 1200);
  EXPECT_EQ(sc.look.hittab.size(), 1201u);
  EXPECT_EQ(sc.look.hittab[0], kHitSentinel);

  // Unlimited mode shows each line once per entry.
  Scene wild(text);
  wild.gr.SetKeys(std::string(120, 'm'));
  EXPECT_EQ(wild.Lookup("cat", 1), 0);
  EXPECT_EQ(RowsOf(wild).size(), 2400u);
}

TEST(Lookup, AddhitRecordsEachLineStartOnce) {
  LookupState look;
  look.hittab.assign(1, kHitSentinel);
  EXPECT_EQ(addhit(look, 5), 1);
  EXPECT_EQ(addhit(look, 9), 1);
  EXPECT_EQ(addhit(look, 5), 0);
  EXPECT_EQ(addhit(look, kHitSentinel), 0);
  EXPECT_EQ(look.hitind, 2);
  EXPECT_EQ(look.hittab, (std::vector<uint32_t>{kHitSentinel, 5, 9}));
}

}  // namespace
}  // namespace zelk::test
