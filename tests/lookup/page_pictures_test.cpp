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

}  // namespace
}  // namespace zelk::test
