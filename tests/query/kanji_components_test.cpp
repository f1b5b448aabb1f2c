// Kanji by components and strokes: the compiled-in component file over the
// whole KANJIDIC, stand-in spellings, ordering, narrowing, and bad queries.
#include "query/kanji_components.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/euc.h"

namespace zelk::test {
namespace {

// The folder from the environment is used only if a file named kanjidic opens in it. The fallback
// path is not checked here, so a missing file shows up as a failed Load in Whole.
std::string WholeKanjidicPath() {
  const char* data = std::getenv("ZELK_DATA_DIR");
  if (data && std::ifstream(std::string(data) + "/kanjidic")) return std::string(data) + "/kanjidic";
  return "/usr/share/edict/kanjidic";
}

// KANJIDIC and the components, loaded once for the whole program.
struct Whole {
  Kanjidic kanjidic;
  KanjiComponents components;
  Whole() {
    std::string error;
    // Google Test's fatal assertions cannot be used in a constructor, so a failure is recorded and
    // construction goes on. The tests then run on whatever was read.
    if (!kanjidic.Load(WholeKanjidicPath(), error)) ADD_FAILURE() << error << " (package kanjidic)";
    if (!components.Read(KanjiComponentsText(), kanjidic, error)) ADD_FAILURE() << error;
  }
};

// Built on the first call, inside whichever test asks first, so a load failure is reported there
// and not in the later ones.
const Whole& TheWhole() {
  static const Whole whole;
  return whole;
}

// Turns the EUC-JP kanji into UTF-8 to compare with the literals here. It keeps the answer's
// order, which the checks on the first kanji rely on.
std::vector<std::string> Kanji(const ComponentAnswer& a) {
  std::vector<std::string> out;
  for (const KanjiEntry* e : a.kanji) out.push_back(Utf8(std::string(e->kanji)));
  return out;
}

// With null strokes the query keeps its default, which sets no stroke count. The checks are EXPECT
// because a function returning a value cannot hold an ASSERT; after a failure the caller gets the
// answer as it stands.
ComponentAnswer Ask(std::vector<std::string> components, const char* strokes = nullptr) {
  ComponentQuery q;
  q.components = std::move(components);
  std::string error;
  if (strokes) {
    EXPECT_TRUE(ParseStrokeRange(strokes, q.strokes, error)) << error;
  }
  ComponentAnswer a;
  EXPECT_TRUE(TheWhole().components.Search(q, a, error)) << error;
  return a;
}

bool Contains(const std::vector<std::string>& list, const std::string& k) {
  return std::find(list.begin(), list.end(), k) != list.end();
}

TEST(KanjiComponents, FileReadWhole) {
  const KanjiComponents& c = TheWhole().components;
  // Pins the size of the compiled-in file: adding or removing a component there means changing
  // this number.
  EXPECT_EQ(c.components().size(), 250u);
  // Every stand-in is known by its radical and shown as it; the stand-in
  // spelling leads to the same component.
  const struct {
    const char* radical;
    const char* stand_in;
  } stand_ins[] = {{"氵", "汁"}, {"犭", "犯"}, {"艹", "艾"}, {"亻", "化"}, {"刂", "刈"}, {"⻌", "込"},
                   {"忄", "忙"}, {"扌", "扎"}, {"礻", "礼"}, {"疒", "疔"}, {"⻖", "阡"}, {"⻏", "邦"},
                   {"辶", "込"}, {"⺡", "汁"}};
  for (const auto& s : stand_ins) {
    const int by_radical = c.Find(s.radical);
    // Fatal because the index is used below, and -1 would read outside the vector.
    ASSERT_GE(by_radical, 0) << s.radical;
    EXPECT_EQ(c.Find(s.stand_in), by_radical) << s.stand_in;
    EXPECT_EQ(c.components()[by_radical].in_file, s.stand_in);
  }
  EXPECT_EQ(c.components()[c.Find("汁")].shown, "氵");
  EXPECT_EQ(c.components()[c.Find("込")].shown, "⻌");
  EXPECT_EQ(c.components()[c.Find("田")].shown, "田");
  EXPECT_EQ(c.components()[c.Find("犭")].strokes, 3);
  // 猫 is a kanji but not a component, and a letter is neither; both give -1.
  EXPECT_EQ(c.Find("猫"), -1);
  EXPECT_EQ(c.Find("a"), -1);
}

TEST(KanjiComponents, SearchOnWholeKanjidic) {
  const struct {
    std::vector<std::string> components;
    const char* strokes;
    const char* expected;  // among the kanji found
    const char* first;     // the first, when it matters
  } cases[] = {
      {{"犭", "田"}, nullptr, "猫", nullptr},
      {{"犯", "田"}, nullptr, "猫", nullptr},
      {{"犭", "田"}, "11", "猫", "猫"},
      {{"⺨", "田"}, "11", "猫", "猫"},
      {{"氵", "母"}, nullptr, "海", "海"},
      {{"汁", "母"}, "9", "海", "海"},
      {{"木"}, "4", "木", "木"},
      {{"口"}, "3", "口", "口"},
      {{"日", "月"}, nullptr, "明", nullptr},
      {{"亻", "木"}, "6", "休", "休"},
      {{"艹", "化"}, nullptr, "花", nullptr},
      {{"⻌", "首"}, nullptr, "道", "道"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> found = Kanji(Ask(c.components, c.strokes));
    // Fatal, since front() below needs at least one kanji.
    ASSERT_FALSE(found.empty()) << c.expected;
    EXPECT_TRUE(Contains(found, c.expected)) << c.expected;
    if (c.first) {
      EXPECT_EQ(found.front(), c.first) << c.expected;
    }
  }
}

TEST(KanjiComponents, OrderIsStrokesThenFrequencyThenGrade) {
  const ComponentAnswer a = Ask({"氵"});
  ASSERT_GT(a.kanji.size(), 100u);
  for (std::size_t i = 1; i < a.kanji.size(); ++i) {
    const KanjiEntry& x = *a.kanji[i - 1];
    const KanjiEntry& y = *a.kanji[i];
    ASSERT_LE(x.strokes, y.strokes) << i;
    // Frequency and grade order kanji only within one stroke count, so both may start over when
    // the count rises.
    if (x.strokes != y.strokes) continue;
    // Zero means the line gives no frequency. It becomes 1 << 30, so of two kanji with equal
    // strokes the one ranked 1702 must come before one without a rank.
    const int fx = x.frequency ? x.frequency : 1 << 30, fy = y.frequency ? y.frequency : 1 << 30;
    ASSERT_LE(fx, fy) << Utf8(std::string(x.kanji)) << " before " << Utf8(std::string(y.kanji));
    if (fx == fy) {
      const int gx = x.grade ? x.grade : 1 << 30, gy = y.grade ? y.grade : 1 << 30;
      ASSERT_LE(gx, gy) << i;
    }
  }
  // The range narrows to its counts only, and every kanji holds 氵.
  const ComponentAnswer ranged = Ask({"汁"}, "5-6");
  ASSERT_FALSE(ranged.kanji.empty());
  for (const KanjiEntry* e : ranged.kanji) {
    EXPECT_GE(e->strokes, 5);
    EXPECT_LE(e->strokes, 6);
  }
  // Strictly fewer, so a range that was ignored would fail here.
  EXPECT_LT(ranged.kanji.size(), a.kanji.size());
  // ComponentsOf gives indexes into components(), so they are compared with what Find returns and
  // not with a spelling. The search asked for 汁, yet the index of 氵 must be among them.
  const std::vector<int> parts = TheWhole().components.ComponentsOf(ranged.kanji[0]->kanji);
  EXPECT_NE(std::find(parts.begin(), parts.end(), TheWhole().components.Find("氵")), parts.end());
}

TEST(KanjiComponents, NarrowingComponentsLeaveKanji) {
  const KanjiComponents& c = TheWhole().components;
  const ComponentAnswer a = Ask({"犭"});
  // The flags run parallel to components(), so an index from Find serves both; the sizes must
  // agree before any flag is read.
  ASSERT_EQ(a.narrowing.size(), c.components().size());
  EXPECT_TRUE(a.narrowing[c.Find("田")]);   // 猫
  EXPECT_FALSE(a.narrowing[c.Find("犭")]);  // chosen already
  EXPECT_FALSE(a.narrowing[c.Find("鼻")]);  // no kanji has both
  // Every component marked narrowing does leave a kanji, and every other does not.
  for (std::size_t i = 0; i < c.components().size(); ++i) {
    // Asking for the chosen component again would still find kanji although its flag is false, so
    // the comparison below does not hold for it.
    if (static_cast<int>(i) == c.Find("犭")) continue;
    const ComponentAnswer more = Ask({"犭", c.components()[i].shown});
    EXPECT_EQ(!more.kanji.empty(), a.narrowing[i]) << c.components()[i].shown;
  }
  // Components that no kanji shares: nothing, and nothing narrows further.
  const ComponentAnswer none = Ask({"鼻", "魚"});
  EXPECT_TRUE(none.kanji.empty());
  EXPECT_EQ(std::count(none.narrowing.begin(), none.narrowing.end(), true), 0);
  // The same component twice is asked once.
  EXPECT_EQ(Kanji(Ask({"犭", "犯", "田"})), Kanji(Ask({"犭", "田"})));
}

TEST(KanjiComponents, ComponentsOfAKanji) {
  const KanjiComponents& c = TheWhole().components;
  std::vector<std::string> shown;
  for (int i : c.ComponentsOf(Euc("猫"))) shown.push_back(c.components()[i].shown);
  EXPECT_TRUE(Contains(shown, "犭")) << shown.size();
  EXPECT_TRUE(Contains(shown, "田"));
  EXPECT_TRUE(Contains(shown, "艹"));
  EXPECT_TRUE(c.ComponentsOf(Euc("々")).empty());
  EXPECT_TRUE(c.ComponentsOf("x").empty());
}

TEST(KanjiComponents, RefusesBadQueries) {
  const KanjiComponents& c = TheWhole().components;
  // Copies of a valid component, so only their number can be refused. The limit counts components
  // as given, before repeats are merged.
  const std::vector<std::string> many(10000, "口");
  const struct {
    std::vector<std::string> components;
    const char* error;
  } cases[] = {
      {{"犭", "猫"}, "'猫' is not a component"},
      {{"x"}, "'x' is not a component"},
      {{std::string("\xff")}, "is not a component"},
      {many, "at most 32 components, not 10000"},
      {{}, "give a component or a stroke count"},
  };
  for (const auto& k : cases) {
    ComponentQuery q;
    q.components = k.components;
    ComponentAnswer a;
    std::string error;
    EXPECT_FALSE(c.Search(q, a, error));
    EXPECT_NE(error.find(k.error), std::string::npos) << error;
    EXPECT_TRUE(a.kanji.empty());
  }
  // Strokes alone list the kanji of that count.
  ComponentQuery q;
  std::string error;
  // A stroke range is enough for a query; the last case above had neither range nor component and
  // was refused.
  ASSERT_TRUE(ParseStrokeRange("1", q.strokes, error));
  ComponentAnswer a;
  ASSERT_TRUE(c.Search(q, a, error)) << error;
  ASSERT_FALSE(a.kanji.empty());
  EXPECT_EQ(Utf8(std::string(a.kanji[0]->kanji)), "一");
  for (const KanjiEntry* e : a.kanji) EXPECT_EQ(e->strokes, 1);
}

TEST(KanjiComponents, StrokeRangesAndSplitting) {
  const struct {
    const char* text;
    bool ok;
    int low, high;
  } ranges[] = {{"11", true, 11, 11}, {"10-12", true, 10, 12}, {"1-99", true, 1, 99},
                {"0", false, 0, 0},   {"12-10", false, 0, 0},  {"100", false, 0, 0},
                {"", false, 0, 0},    {"-3", false, 0, 0},     {"3-", false, 0, 0},
                {"x", false, 0, 0},   {"1-2-3", false, 0, 0},  {"99999999999", false, 0, 0}};
  // Both ends must lie in 1 to 99 with the low one first: 0, 100 and 12-10 are refused, and so is
  // a number too large for a 32-bit int. A single number such as 11 gives low and high alike.
  for (const auto& r : ranges) {
    StrokeRange range;
    std::string error;
    EXPECT_EQ(ParseStrokeRange(r.text, range, error), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(range.low, r.low) << r.text;
      EXPECT_EQ(range.high, r.high) << r.text;
    } else {
      EXPECT_NE(error.find("strokes take"), std::string::npos) << r.text;
    }
  }
  std::vector<std::string> parts;
  std::string error;
  // Comma, space and ideographic space separate, and characters side by side split too, so 犭田
  // gives two parts. 𠆢 takes four bytes in UTF-8 and must stay whole.
  ASSERT_TRUE(SplitComponents("犭田, 𠆢　口", parts, error));
  EXPECT_EQ(parts, (std::vector<std::string>{"犭", "田", "𠆢", "口"}));
  // The first two of the three bytes of 猫: a cut character is an error, not a part.
  EXPECT_FALSE(SplitComponents("\xe7\x8c", parts, error));
}

TEST(KanjiComponents, MalformedFiles) {
  const std::string text = Euc("猫 472D U732b B94 G8 S11 F1702 J2 ビョウ ねこ {cat}\n");
  // This KANJIDIC holds 猫 alone, which makes any other kanji in a component file unknown to it.
  const Kanjidic kanjidic(text);
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"猫\n", "line 1: kanji before the first component line"},
      {"# header\n$ 田\n猫\n", "line 2: a component line"},
      {"$ 田 x\n猫\n", "line 1: a component line"},
      {"$ 田 5\n猫\n$ 田 5\n", "line 3: component 田 given twice"},
      {"# only a comment\n", "no component line"},
      {"$ \xff 1\n", "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    KanjiComponents k;
    std::string error;
    EXPECT_FALSE(k.Read(c.text, kanjidic, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  KanjiComponents k;
  std::string error;
  // Reading succeeds although 男 has no KANJIDIC entry. Indexes follow the order of the component
  // lines, so 田 is 0 and 犯 is 1, and 猫, listed under both, gives 0 and 1.
  ASSERT_TRUE(k.Read("$ 田 5\n猫男\n$ 犯 3 4A6D\n猫\n", kanjidic, error)) << error;
  EXPECT_EQ(k.components()[1].shown, "犭");
  EXPECT_EQ(k.ComponentsOf(Euc("猫")), (std::vector<int>{0, 1}));
  EXPECT_TRUE(k.ComponentsOf(Euc("男")).empty());  // not in this KANJIDIC
}

}  // namespace
}  // namespace zelk::test
