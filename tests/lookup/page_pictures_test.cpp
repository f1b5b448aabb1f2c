// Whole pages of the lookup as pictures: pages that drew correctly before
// the wrap at the left margin stay dot for dot the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lookup_scene.h"

namespace zelk::test {
namespace {

// Lines with a glyph early in their body, so that every wrapped row
// follows one; long enough to wrap, and more of them than a page holds.
std::string GlyphFirstLines() {
  const char* lines[] = {
      "猫 [ねこ] /(n) (1) cat (esp. the domestic cat, Felis catus)/(2) shamisen/(3) geisha/"
      "(4) wheeled platform/(5) (abbr) bottom/(P)/",
      "本 [ほん] /(n) (1) book/volume/script/(pref) (2) this/present/(3) main/head/(4) real/"
      "regular/(suf,ctr) (5) counter for long cylindrical things/(P)/",
      "食べる [たべる] /(v1,vt) (1) to eat/(2) to live on (e.g. a salary)/to live off/to "
      "subsist on/(P)/",
      "行く [いく] /(v5k-s,vi) (1) to go/to move (in a direction or towards a specific "
      "location)/to head (towards)/to be transported (towards)/to reach/(2) to proceed/to "
      "take place/(P)/",
      "水 [みず] /(n) (1) water (esp. cool or cold water)/(2) fluid (esp. in an animal "
      "tissue)/liquid/(3) flood/floodwaters/(P)/",
      "亜 3021 U4e9c N43 B1 ア つ.ぐ T1 や つぎ つぐ {Asia} {rank next} {come after} {-ous} "
      "{sub-} {-ite} {-ide} {pref. for the names of the elements}",
  };
  std::string text;
  for (int copy = 0; copy < 8; ++copy)
    for (const char* l : lines) text += Euc(l) + "\n";
  return text;
}

// FNV-1a over every dot of the screen.
uint64_t Hash(const Framebuffer& fb) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t p : fb.pixels()) h = (h ^ p) * 1099511628211ull;
  return h;
}

// The screen at every paging prompt and at the end: key reads snap it.
class SnapScreen : public LogScreen {
 public:
  std::vector<uint64_t> snaps;
  int getch() override {
    snaps.push_back(Hash(fb()));
    return LogScreen::getch();
  }
};

struct PageCase {
  const char* key;  // UTF-8
  int smode;
  int wild;
  int height;
  std::vector<uint64_t> pages;  // the screen at each prompt
};

// The screen at each paging prompt and when the walk has ended.
std::vector<uint64_t> DrawPages(const PageCase& c) {
  Scene sc(GlyphFirstLines(), c.height);
  SnapScreen screen;
  int driver = c.height == 400 ? kAtt400Driver : kVgaDriver;
  int mode = c.height == 400 ? kAtt400HiMode : kVgaHiMode;
  screen.initgraph(&driver, &mode, "");
  LookupContext ctx{sc.look, sc.dict, sc.input, sc.drv, sc.font, screen, screen, sc.cur};
  sc.input.Smode = c.smode;
  sc.drv.wild = c.wild;
  sc.drv.klast = 0;
  std::snprintf(sc.input.sch, sizeof sc.input.sch, "%s", Euc(c.key).c_str());
  screen.SetKeys(std::string(8, 'm'));
  try {
    RunLookup(ctx);
  } catch (const WindowClosed&) {
  }
  std::vector<uint64_t> out = screen.snaps;
  out.push_back(Hash(screen.fb()));
  return out;
}

TEST(PagePictures, PagesWhoseWrapsFollowABodyGlyphAreUnchanged) {
  // Taken from these pages as drawn before wrapped rows moved to the margin.
  const PageCase kCases[] = {
      {"to", 0, 0, 480, {15915411971540499837ull, 16095622187245292844ull}},
      {"cat", 0, 0, 480, {4899967787258316611ull}},
      {"a", 0, 1, 480, {1152795128808382638ull, 16492536352739169423ull, 4775168178321304299ull, 396409801352781372ull, 11374418451917048735ull, 1088186952698749007ull, 1313133845312078939ull, 9085858144008308825ull, 8333638108988080297ull, 8333638108988080297ull}},
      {"ねこ", 1, 0, 480, {13875349653783011555ull}},
      {"すい", 2, 1, 480, {10998561315605477158ull, 10207492889316587083ull, 16710243764434941947ull, 2753947840050699755ull, 7639296817149761693ull, 8860126185209688737ull, 898968250949639487ull, 17052514405335357037ull, 1680145697311307647ull, 1680145697311307647ull}},
      {"to", 0, 0, 400, {2095321388884553949ull, 3503834599321294708ull}},
      {"Asia", 0, 0, 400, {17426423738284807840ull, 10398598881099654485ull}},
      {"たべ", 1, 0, 400, {7320959629228811459ull}},
  };
  for (const PageCase& c : kCases) {
    const std::vector<uint64_t> got = DrawPages(c);
    EXPECT_EQ(got, c.pages) << c.key << " mode " << c.smode << " wild " << c.wild << " at 640x"
                            << c.height;
  }
}

// A list walk (learner search): the lines in the list's order, a chain row
// before a deinflected one, the count in the strip; PgUp shows the pages
// before as they were, chain rows and count included.
TEST(PagePictures, ListWalkPagesBackAndForthAsTheyWere) {
  for (int height : {480, 400}) {
    Scene sc(GlyphFirstLines(), height);
    SnapScreen screen;
    int driver = height == 400 ? kAtt400Driver : kVgaDriver;
    int mode = height == 400 ? kAtt400HiMode : kVgaHiMode;
    screen.initgraph(&driver, &mode, "");
    LookupContext ctx{sc.look, sc.dict, sc.input, sc.drv, sc.font, screen, screen, sc.cur};
    // Every line once, last line first, every third one with a chain row.
    std::vector<ListEntry> list;
    std::vector<uint32_t> starts;
    for (uint32_t i = 1; i + 1 < sc.dict.db.size() && sc.dict.db[i] != 0; ++i)
      if (sc.dict.db[i - 1] == '\n') starts.push_back(i);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
      ListEntry e;
      e.m = e.s = *it;
      if (list.size() % 3 == 1) {
        e.chain = Euc("たべた ← たべる (past)");
      }
      list.push_back(e);
    }
    const std::string up("\0\x49", 2);
    screen.SetKeys("mm" + up + up + "mmm" + "q");
    DrawFrameAndHeading(screen, sc.drv);  // as a pass begins
    ASSERT_EQ(RunListLookup(ctx, list), 0);
    ASSERT_GE(sc.look.list_pages, 4u) << height;
    // Snaps at key reads: p1 p2 p3 (Up) p2 (Up, second byte) p2 (Up) p1 p1 ...
    const auto& s = screen.snaps;
    ASSERT_EQ(s.size(), 10u);
    const uint64_t p1 = s[0], p2 = s[1], p3 = s[2];
    EXPECT_NE(p1, p2);
    EXPECT_NE(p2, p3);
    EXPECT_EQ(s[3], p3);  // the second byte of Up
    EXPECT_EQ(s[4], p2);
    EXPECT_EQ(s[6], p1);
    EXPECT_EQ(s[7], p2);
    EXPECT_EQ(s[8], p3);
    EXPECT_NE(s[9], p3);  // the fourth page, new
    // The list's order: each entry after the one before, or again at the
    // top of a page when it was cut at the end of the page before.
    EXPECT_EQ(sc.look.drawn.front().item, 0);
    for (std::size_t i = 1; i < sc.look.drawn.size(); ++i) {
      const int step = sc.look.drawn[i].item - sc.look.drawn[i - 1].item;
      EXPECT_TRUE(step == 1 || step == 0) << i;
    }
    // A chain row stands right above its entry: "(past)" then the
    // entry's first row 17 pixels lower.
    int chain_rows = 0;
    for (std::size_t k = 0; k < screen.drawn.size(); ++k) {
      const Drawn& d = screen.drawn[k];
      if (d.kind != 'T' || d.text != "p" || k + 3 >= screen.drawn.size()) continue;
      if (screen.drawn[k + 1].text != "a" || screen.drawn[k + 2].text != "s") continue;
      ++chain_rows;
    }
    EXPECT_GT(chain_rows, 3);
  }
}

// A chain too long for one row goes on in the next, each step whole, and
// nothing is drawn past the right edge; the entry comes after it.
TEST(PagePictures, ALongChainRowWrapsAtItsSteps) {
  Scene sc(GlyphFirstLines(), 480);
  SnapScreen screen;
  int driver = kVgaDriver, mode = kVgaHiMode;
  screen.initgraph(&driver, &mode, "");
  LookupContext ctx{sc.look, sc.dict, sc.input, sc.drv, sc.font, screen, screen, sc.cur};
  ListEntry e;
  e.m = e.s = 1;
  e.chain = Euc("書いてしまった ← 書いてしまう (past) ← 書いて (completely) ← 書く (te-form)");
  std::vector<ListEntry> list{e};
  screen.SetKeys("q");
  DrawFrameAndHeading(screen, sc.drv);
  ASSERT_EQ(RunListLookup(ctx, list), 0);
  std::vector<int> rows;
  std::string latin;
  for (const Drawn& d : screen.drawn) {
    if (d.y < kFirstRow) continue;  // the heading
    const int right = d.x + (d.kind == 'T' ? kTextCell * static_cast<int>(d.text.size()) : 16);
    EXPECT_LE(right, sc.drv.maxx) << d.kind << " " << d.text << " at " << d.x;
    if (rows.empty() || rows.back() != d.y) rows.push_back(d.y);
    if (d.kind == 'T' && rows.size() <= 2) latin += d.text;
  }
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1] - rows[0], kRowHeight);
  // The label of a step stays with its form: "(te-form)" whole on the second row.
  EXPECT_NE(latin.find("(te-form)"), std::string::npos) << latin;
}

TEST(PagePictures, ListCountFitsTheRoomLeft) {
  LookupState look;
  std::vector<ListEntry> list(38);
  look.list = &list;
  look.list_pages = 3;
  for (int i = 0; i < 38; ++i) look.drawn.push_back(DrawnEntry{0, 0, i});
  look.pages = {PageStart{0, 0}, PageStart{12, 0}, PageStart{25, 0}};
  const struct {
    std::size_t page, room;
    const char* text;
  } cases[] = {
      {0, 21, "12 of 38, page 1 of 3"}, {1, 46, "25 of 38, page 2 of 3"},
      {2, 21, "38 of 38, page 3 of 3"}, {0, 20, "12 of 38, p. 1/3"},
      {0, 15, "12/38 1/3"},             {0, 4, "12/3"},
  };
  for (const auto& c : cases) EXPECT_EQ(ListCountText(look, c.page, c.room), c.text) << c.room;
  look.list = nullptr;
  EXPECT_EQ(ListCountText(look, 0, 40), "");
}

}  // namespace
}  // namespace zelk::test
