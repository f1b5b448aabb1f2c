// Drawing dictionary lines as entries: brackets, glosses, control bytes, wrapping, paging.
#include <gtest/gtest.h>

#include <limits>

#include "lookup_scene.h"

namespace zelk::test {
namespace {

std::string Positions(const std::vector<Drawn>& drawn) {
  std::string out;
  for (const Drawn& d : drawn) {
    out += d.kind == 'T' ? "'" + d.text + "'" : "<" + std::to_string(d.glyph) + ">";
    out += "@" + std::to_string(d.x) + "," + std::to_string(d.y) + " ";
  }
  return out;
}

TEST(EntryDisplay, WorkedExampleMatchedThroughAGloss) {
  Scene sc(Euc("猫 [ね] /cat/feline/\n"));
  sc.drv.klast = 0;
  sc.Draw("cat");
  auto at = [&](const std::string& piece, int x) {
    return piece + "@" + std::to_string(x) + ",20 ";
  };
  auto glyph = [&](const std::string& ch, int x) { return at(sc.G(ch), x); };
  std::string expected = at("'c'", 10) + at("'a'", 18) + at("'t'", 26) + glyph("【", 36) +
                         glyph("猫", 54) + glyph("】", 72) + at("' '", 83) + glyph("（", 84) +
                         glyph("ね", 102) + glyph("）", 120) + at("' '", 131) + at("'c'", 139) +
                         at("'a'", 147) + at("'t'", 155) + at("', '", 163);
  const char* feline = "feline";
  for (int k = 0; k < 6; ++k) expected += at(std::string("'") + feline[k] + "'", 179 + 8 * k);
  EXPECT_EQ(Positions(sc.gr.drawn), expected);
  EXPECT_EQ(sc.drv.klast, 147);
  EXPECT_EQ(sc.cur.pcol, 10);
  EXPECT_EQ(sc.cur.prow, 37);
  // The bracket glyphs are the row-1 codes 0x215A, 0x215B, 0x214A, 0x214B.
  EXPECT_EQ(sc.G("【】（）"), "<57><58><41><42>");
  // Their dots are on the screen where the log says.
  EXPECT_EQ(sc.gr.fb().at(36, 16), kKanjiColor);
  EXPECT_EQ(sc.gr.fb().at(84, 16), kKanjiColor);
}

TEST(EntryDisplay, TheFourShapesOfALine) {
  const std::string line = Euc("猫 [ねこ] /cat/feline/\n");
  struct Case {
    int smode;
    const char* match;  // UTF-8; the first occurrence is the matched word
    std::string (*expected)(const Scene&);
    int first_after_word;  // x of the first piece after the matched word
  } cases[] = {
      {0, "猫", [](const Scene& s) { return s.G("猫") + " " + s.G("（ねこ）") + " cat, feline"; }, 37},
      {0, "cat", [](const Scene& s) { return "cat" + s.G("【猫】") + " " + s.G("（ねこ）") + " cat, feline"; }, 36},
      {1, "猫", [](const Scene& s) { return s.G("猫") + "  cat, feline"; }, 37},
      {2, "猫", [](const Scene& s) { return s.G("猫") + "  cat, feline"; }, 37},
      {1, "ねこ", [](const Scene& s) { return s.G("ねこ") + s.G("【猫】") + "  cat, feline"; }, 48},
      {2, "ねこ", [](const Scene& s) { return s.G("ねこ") + s.G("【猫】") + "  cat, feline"; }, 48},
  };
  for (const Case& c : cases) {
    Scene sc(line);
    sc.input.Smode = c.smode;
    const std::string word = Euc(c.match);
    sc.Draw(word);
    std::vector<Drawn> drawn = sc.gr.drawn;
    EXPECT_EQ(Render(drawn), c.expected(sc)) << "mode " << c.smode << ", match " << c.match;
    // The matched word, then the 9-pixel gap (less 7 before 【).
    const std::size_t word_pieces = word[0] & 0x80 ? word.size() / 2 : word.size();
    ASSERT_GT(drawn.size(), word_pieces);
    EXPECT_EQ(drawn[word_pieces].x, c.first_after_word) << "mode " << c.smode << ", match " << c.match;
  }
}

TEST(EntryDisplay, ByteRulesOfTheLine) {
  struct Case {
    const char* name;
    int smode;
    std::string line;  // EUC-JP
    std::string match;
    std::string (*expected)(const Scene&);
  } cases[] = {
      {"CR-LF line end", 0, Euc("猫 [ね] /cat/feline/\r\n"), "cat",
       [](const Scene& s) { return "cat" + s.G("【猫】") + " " + s.G("（ね）") + " cat, feline"; }},
      // a and the tab are not drawn, b is; the first slash draws nothing.
      {"byte before a tab", 0, "dog /a\tb/big/\n", "big",
       [](const Scene& s) { return "big" + s.G("【") + "dog" + s.G("】") + " b, big"; }},
      // The line's last byte is drawn, before LF or CR-LF, but not a final slash.
      {"last byte not a slash", 0, "dog /abc\n", "dog", [](const Scene&) { return std::string("dog abc"); }},
      {"last byte before CR-LF", 0, "dog /abc\r\n", "dog", [](const Scene&) { return std::string("dog abc"); }},
      {"last byte a brace", 0, "dog /{x}\n", "dog", [](const Scene&) { return std::string("dog {x}"); }},
      {"slash before CR-LF", 0, "dog /a/b/\r\n", "dog", [](const Scene&) { return std::string("dog a, b"); }},
      {"byte before a CR inside the line", 0, "dog /ab\rc/\n", "dog", [](const Scene&) { return std::string("dog ac"); }},
      {"brackets in a gloss, mode A", 0, "dog /cat [pet]/\n", "dog",
       [](const Scene& s) { return "dog cat " + s.G("（") + "pet" + s.G("）"); }},
      {"brackets in a gloss, kana mode", 1, "dog /cat [pet]/fur/\n", "dog",
       [](const Scene&) { return std::string("dog cat , fur"); }},
      {"space inside brackets, kana mode", 1, Euc("猫 [ね こ] /cat/\n"), Euc("猫"),
       [](const Scene& s) { return s.G("猫") + "  " + s.G("こ") + "] cat"; }},
      {"headword with a digit", 0, "ab1c [x] /gloss/\n", "ab1c",
       [](const Scene& s) { return "ab " + s.G("（") + "x" + s.G("）") + " gloss"; }},
  };
  for (const Case& c : cases) {
    Scene sc(c.line);
    sc.input.Smode = c.smode;
    sc.Draw(c.match);
    EXPECT_EQ(Render(sc.gr.drawn), c.expected(sc)) << c.name;
  }
}

TEST(EntryDisplay, CrLfDrawsExactlyLikeLf) {
  Scene lf(Euc("猫 [ね] /cat/feline/\n"));
  Scene crlf(Euc("猫 [ね] /cat/feline/\r\n"));
  lf.Draw("feline");
  crlf.Draw("feline");
  EXPECT_EQ(Positions(lf.gr.drawn), Positions(crlf.gr.drawn));
  EXPECT_EQ(lf.cur.prow, crlf.cur.prow);
}

// A gloss long enough to wrap twice on a 640-pixel screen.
std::string LongGloss() {
  std::string g;
  for (int k = 0; k < 12; ++k) g += "abcdefghij ";
  return g;
}

TEST(EntryDisplay, WrapContinuesAtKlast) {
  Scene sc(Euc("猫 [ね] /") + LongGloss() + "/\n");
  sc.Draw("abcdefghij");
  // The matched word takes 80 pixels more than the worked example's cat:
  // ね ends at 176, so klast is 203.
  EXPECT_EQ(sc.drv.klast, 203);
  std::vector<Drawn> drawn = sc.gr.drawn;
  int rows = 0, last_y = 20;
  for (const Drawn& d : drawn) {
    if (d.y != last_y) {
      ++rows;
      EXPECT_EQ(d.y, last_y + 17);
      EXPECT_EQ(d.x, 203) << "a continuation row starts at klast";
      last_y = d.y;
    }
    if (d.kind == 'T') {
      EXPECT_LE(d.x, sc.drv.maxx - 11) << "'" << d.text << "' at " << d.x;
    }
  }
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(sc.cur.prow, last_y + 17);
}

TEST(EntryDisplay, KlastIsAtMostHalfTheScreen) {
  std::string head;
  for (int k = 0; k < 20; ++k) head += "猫";
  Scene sc(Euc(head + " /x/\n"));
  sc.drv.klast = 0;
  sc.Draw("x");
  EXPECT_EQ(sc.drv.klast, sc.drv.maxx / 2);
}

// Until a glyph of its body has set klast, an entry wraps at the left
// margin: neither at x 0 at the start of the run nor where an earlier entry
// left klast. The texts of a line that draws no body glyph (a kana-only
// headword matched at the line start, a kana mode, a KANJIDIC line whose
// readings come after its codes) and of one with a body glyph first.
TEST(EntryDisplay, WrapsAtTheMarginUntilABodyGlyphSetsKlast) {
  const std::string kanjidic =
      "3021 U4e9c N43 B1 C7 G8 S7 XJ0-4F21 F1509 J1 N43 V81 H3540 DK2204 L1809 K1331 O525 "
      "DO1788 MN272 MP1.0525 E997 IN1616 DA1724 DS1302 DF1321 DT1352 DC3 DJ1413 DG1026 "
      "DM1825 P4-4-3 I0a7.14 Q1010.6 DR3273 ";
  const std::string text = Euc("パン /(n) (1) bread (por:)/pastries (e.g. croissants)/"
                               "pastry-based products/(2) pan (eng: pan)/frying pan/(P)/\n"
                               "猫 [ね] /") + LongGloss() + "/\n" +
                           Euc("亜 ") + kanjidic + Euc("ア つ.ぐ T1 や つぎ つぐ {Asia} {rank next}\n") +
                           Euc("犬 [いぬ] /dog/\n");
  struct Case {
    const char* word;  // UTF-8, drawn at its first occurrence
    int smode;
    int klast_before;
    int wrap_x;  // 0: the margin
  } const kCases[] = {
      {"パン", 0, 0, 0},   {"パン", 0, 203, 0},   {"パン", 1, 77, 0},
      {"猫", 1, 0, 0},     {"猫", 1, 150, 0},     {"亜", 0, 0, 0},
      {"亜", 0, 240, 0},   {"亜", 2, 240, 0},
  };
  for (const Case& c : kCases) {
    Scene sc(text);
    sc.input.Smode = c.smode;
    sc.drv.klast = c.klast_before;
    sc.Draw(Euc(c.word));
    const std::string what = std::string(c.word) + " mode " + std::to_string(c.smode) +
                             " klast " + std::to_string(c.klast_before);
    const std::vector<Drawn>& drawn = sc.gr.drawn;
    ASSERT_GT(drawn.size(), 2u) << what;
    int rows = 1;
    for (std::size_t k = 1; k < drawn.size(); ++k) {
      if (drawn[k].y == drawn[k - 1].y) continue;
      ++rows;
      // The first wrap comes before any body glyph; after one (the readings
      // of the KANJIDIC line) the rows start at klast, right of the margin.
      if (rows == 2) {
        EXPECT_EQ(drawn[k].x, kLeftMargin) << what;
      }
      EXPECT_GE(drawn[k].x, kLeftMargin) << what << ": row " << rows;
    }
    EXPECT_GE(rows, 2) << what << ": the line does not wrap";
    // Nothing of the entry lies left of its margin.
    for (int y = 0; y < sc.drv.maxy; ++y)
      for (int x = 0; x < kLeftMargin; ++x) ASSERT_EQ(sc.gr.fb().at(x, y), 0) << what << " at " << x << "," << y;
  }

  // With a body glyph first the wrap is at klast, whatever an earlier entry left.
  Scene sc(text);
  sc.drv.klast = 0;
  sc.Draw("abcdefghij");
  EXPECT_EQ(sc.drv.klast, 203);
  for (std::size_t k = 1; k < sc.gr.drawn.size(); ++k) {
    if (sc.gr.drawn[k].y != sc.gr.drawn[k - 1].y) {
      EXPECT_EQ(sc.gr.drawn[k].x, 203);
    }
  }
  // An entry without a body glyph leaves klast as it was.
  sc.input.Smode = 1;
  sc.Draw(Euc("猫"));
  EXPECT_EQ(sc.drv.klast, 203);
}

TEST(EntryDisplay, TheFirstSlashRunsTheWrapTest) {
  // The headword fills the row so that pcol is past maxx - 11 at the first
  // slash: the new row begins with the first gloss.
  std::string head(76, 'a');  // 76 letters: pcol 10 + 608 + 9 = 627
  Scene sc(head + " /cat/\n");
  sc.drv.klast = 40;
  sc.Draw(head);
  std::vector<Drawn> drawn = sc.gr.drawn;
  ASSERT_EQ(Render(drawn), head + " cat");
  // The space at 627 is still on the first row; the slash at 635 wraps,
  // to the margin, since no body glyph has set klast for this entry.
  EXPECT_EQ(drawn[76].x, 627);
  EXPECT_EQ(drawn[76].y, 20);
  EXPECT_EQ(drawn[77].x, 10);
  EXPECT_EQ(drawn[77].y, 37);
}

TEST(EntryDisplay, APieceUpToMaxxLessElevenStaysOnItsRow) {
  // "ab" at 10 and 18, the gap, 【 at 28, 猫 at 46: klast 91. The second
  // row's pieces stand at 91 + 8k; the last one not past maxx - 11 is at 627.
  Scene sc(Euc("猫") + " /ab " + std::string(300, 'c') + "/\n");
  sc.drv.klast = 4;
  sc.Draw("ab");
  EXPECT_EQ(sc.drv.klast, 91);
  std::vector<int> second_row;
  for (const Drawn& d : sc.gr.drawn)
    if (d.y == 37) second_row.push_back(d.x);
  ASSERT_EQ(second_row.size(), 68u);  // x 91, 99, ..., 627
  EXPECT_EQ(second_row.front(), 91);
  EXPECT_EQ(second_row.back(), 627);
  EXPECT_LE(second_row.back(), sc.drv.maxx - 11);
  EXPECT_GT(second_row.back() + 8, sc.drv.maxx - 11);
}

TEST(EntryDisplay, GlyphsOfTheLineWrapBeforeTheRightEdgeTheMatchedWordDoesNot) {
  // 40 kanji do not fit one row: each glyph that would cross the right
  // edge starts a new row at klast, so every one of them shows, in order.
  std::string head;
  for (int k = 0; k < 40; ++k) head += "猫";
  Scene sc(Euc(head + " /x/\n"));
  sc.drv.klast = 40;
  sc.Draw("x");
  std::string glyphs;
  int rows = 0, y = -1, previous_klast_row_start = -1;
  for (const Drawn& d : sc.gr.drawn) {
    if (d.kind != 'G') continue;
    glyphs += "<" + std::to_string(d.glyph) + ">";
    EXPECT_LE(d.x + kGlyphSize - 1, sc.drv.maxx) << "glyph " << d.glyph << " at " << d.x;
    if (d.y != y) {
      ++rows;
      if (y >= 0) previous_klast_row_start = d.x;
      y = d.y;
    }
  }
  EXPECT_EQ(glyphs, sc.G("【" + head + "】"));
  EXPECT_EQ(rows, 2);
  // klast as the last glyph of the first row set it: at most maxx / 2.
  EXPECT_EQ(previous_klast_row_start, sc.drv.maxx / 2);

  // A glyph that fits is drawn where it stands, close to the edge; one
  // more letter before it and it starts the next row. "x" at 10, the gap,
  // 【 at 20, then the letters from 38.
  struct Case {
    int letters, x, y;
  } const kCases[] = {{73, 38 + 73 * 8, 20}, {74, 10, 37}};  // no body glyph yet: the margin
  for (const Case& c : kCases) {
    Scene edge(std::string(c.letters, 'a') + Euc("猫") + " /x/\n");
    edge.drv.klast = 40;
    edge.Draw("x");
    const std::string cat = edge.G("猫");
    bool found = false;
    for (const Drawn& d : edge.gr.drawn) {
      if (d.kind != 'G' || "<" + std::to_string(d.glyph) + ">" != cat) continue;
      found = true;
      EXPECT_EQ(d.x, c.x) << c.letters << " letters";
      EXPECT_EQ(d.y, c.y) << c.letters << " letters";
    }
    EXPECT_TRUE(found) << Render(edge.gr.drawn);
  }

  std::string word(90, 'q');
  Scene wide(word + " /x/\n");
  wide.Draw(word);
  for (int k = 0; k < 90; ++k) EXPECT_EQ(wide.gr.drawn[k].y, 20);
  EXPECT_EQ(wide.gr.drawn[89].x, 10 + 89 * 8);
}

TEST(EntryDisplay, EucJpCharactersOfOneToThreeBytes) {
  const std::string sub = "<" + std::to_string(kSubstituteGlyph) + ">";
  struct Case {
    const char* name;
    std::string line;  // EUC-JP
    std::string match;
    std::string (*expected)(const Scene&, const std::string& sub);
  } cases[] = {
      // é of JIS X 0212 is one substitute glyph; 猫 after it is itself.
      {"three bytes", "aa /caf\x8F\xAB\xB1 " + Euc("猫") + "/\n", "aa",
       [](const Scene& s, const std::string& sub) { return "aa caf" + sub + " " + s.G("猫"); }},
      // ｱｶﾞ and a byte of no kana in the headword, matched through a gloss.
      {"half-width katakana", "\x8E\xB1\x8E\xB6\x8E\xDE\x8E\xE0 /x/\n", "x",
       [](const Scene& s, const std::string& sub) {
         return "x" + s.G("【アカ゛") + sub + s.G("】") + " x";
       }},
      {"a lone byte at the line end", "aa /x\xB0\n", "aa",
       [](const Scene&, const std::string& sub) { return "aa x" + sub; }},
      {"a lone byte before ASCII", "aa /x\xB0y " + Euc("猫") + "/\n", "aa",
       [](const Scene& s, const std::string& sub) { return "aa x" + sub + "y " + s.G("猫"); }},
      {"a lone byte in the matched word", "\xB0 /x/\n", "\xB0",
       [](const Scene&, const std::string& sub) { return sub + " x"; }},
      {"a half-width kana matched word", "\x8E\xB1 /x/\n", "\x8E\xB1",
       [](const Scene& s, const std::string&) { return s.G("ア") + " x"; }},
  };
  for (const Case& c : cases) {
    Scene sc(c.line);
    sc.Draw(c.match);
    EXPECT_EQ(Render(sc.gr.drawn), c.expected(sc, sub)) << c.name;
    EXPECT_EQ(sc.look.khi, 0u) << c.name;
  }

  // One glyph wide: 猫 stands 18 + 8 (the space) after the substitute.
  Scene sc("aa /caf\x8F\xAB\xB1 " + Euc("猫") + "/\n");
  sc.Draw("aa");
  const std::vector<Drawn>& d = sc.gr.drawn;
  ASSERT_EQ(d.size(), 9u);  // a a, space, c a f, é, space, 猫
  EXPECT_EQ(d[8].x, d[6].x + 18 + 8);
  EXPECT_EQ(sc.drv.klast, d[8].x + 18 + 27);
}

TEST(EntryDisplay, NothingPendsIntoTheNextEntry) {
  // Each first line ends in an unfinished character; the next entry's
  // matched word and line draw their own glyphs.
  const std::string neko = Euc("猫");
  for (const std::string end : {"\xB0", "\x8F\xAB", "\x8F"}) {
    Scene sc("aa /x" + end + "\n" + neko + " /" + neko + "/\n");
    sc.Draw("aa ");
    sc.gr.drawn.clear();
    const uint32_t m = sc.At("/" + neko) + 1;  // matched at the second line's gloss
    sc.cur.pcol = kLeftMargin;
    DrawEntry(sc.ctx, m, sc.LineOf(m));
    EXPECT_EQ(Render(sc.gr.drawn), sc.G("猫【猫】") + " " + sc.G("猫")) << "line end of " << end.size();
  }
}

TEST(EntryDisplay, AWordPastTheRightEdgeStopsAdvancing) {
  // A cursor far out, as a matched word of 268 million letters leaves it:
  // nothing more of the row shows, pcol does not overflow, and the first
  // bracket glyph of the line starts the next row at the left margin.
  Scene sc(Euc("猫") + " [" + Euc("ね") + "] /cat/feline/\n");
  sc.drv.klast = 40;
  sc.cur.pcol = std::numeric_limits<int>::max() - 20;
  sc.cur.prow = kFirstRow;
  const uint32_t m = sc.At("cat");
  DrawEntry(sc.ctx, m, sc.LineOf(m));
  std::string row2;
  for (const Drawn& d : sc.gr.drawn) {
    EXPECT_EQ(d.y, 37) << "'" << d.text << "' at " << d.x << " on the first row";
    if (d.y == 37) row2 += d.kind == 'T' ? d.text : "<" + std::to_string(d.glyph) + ">";
  }
  EXPECT_EQ(row2, sc.G("【猫】") + " " + sc.G("（ね）") + " cat, feline");
  ASSERT_FALSE(sc.gr.drawn.empty());
  EXPECT_EQ(sc.gr.drawn.front().x, 10);
  EXPECT_EQ(sc.cur.prow, 37 + 17);
}

TEST(EntryDisplay, OffsetsOutsideTheImageDrawNothing) {
  Scene sc("dog /x/\n");
  sc.cur.pcol = 10;
  sc.cur.prow = 20;
  DrawEntry(sc.ctx, static_cast<uint32_t>(sc.dict.db.size()), 1);
  DrawEntry(sc.ctx, 0xFFFFFFF0u, 0xFFFFFFF0u);
  EXPECT_TRUE(sc.gr.drawn.empty());
  EXPECT_EQ(sc.cur.prow, 20);
}

// Paging.

TEST(PageCheck, GoesOnWhileThePageHasRoom) {
  Scene sc;
  sc.cur.prow = sc.drv.maxy - 32;
  EXPECT_EQ(PageCheck(sc.ctx), 1);
  EXPECT_TRUE(sc.gr.calls().empty());
  EXPECT_EQ(sc.drv.resp, ' ');
}

TEST(PageCheck, AnswersAndScanCodes) {
  struct Case {
    std::string keys;
    int result;
    unsigned char resp;
    std::size_t keys_left;
  } cases[] = {
      {"q", 0, 'q', 0},
      {"Qm", 0, 'Q', 1},
      {"xyz\rA", 0, 'A', 0},
      {"a", 0, 'a', 0},
      {"m", 1, 'm', 0},
      {"M", 1, 'M', 0},
      // Space, PgDn and Down page; Escape is "a".
      {" ", 1, 'm', 0},
      {std::string("\0\x51", 2), 1, 'm', 0},
      {std::string("\0\x50", 2), 1, 'm', 0},
      {"\x1b", 0, 'a', 0},
      // Any other scan code is passed over, also one that equals a letter:
      // F1, Right ("M"), F7 ("A"), Alt-F10 ("q").
      {std::string("\0\x3B\0\x4Dq", 5), 0, 'q', 0},
      {std::string("\0\x41m", 3), 1, 'm', 0},
      {std::string("\0\x71" "a", 3), 0, 'a', 0},
  };
  for (const Case& c : cases) {
    Scene sc;
    sc.gr.SetKeys(c.keys);
    sc.cur.pcol = 300;
    sc.cur.prow = sc.drv.maxy - 31;
    EXPECT_EQ(PageCheck(sc.ctx), c.result) << c.keys;
    EXPECT_EQ(sc.drv.resp, c.resp) << c.keys;
    EXPECT_EQ(sc.gr.KeysLeft(), c.keys_left) << c.keys;
    const auto& calls = sc.gr.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "putimage 4 459 620 17");
    EXPECT_EQ(calls[1], "outtextxy 20 465 (Q)uit or (M)ore of this search or (A)nother search: ");
    if (c.result == 1) {
      std::vector<std::string> tail(calls.end() - 4, calls.end());
      EXPECT_EQ(tail, (std::vector<std::string>{
                          "cleardevice", "setlinestyle 0 65535 3", "rectangle 0 0 637 477",
                          "outtextxy 54 5 " + sc.drv.Heading}));
      EXPECT_EQ(sc.cur.pcol, 10);
      EXPECT_EQ(sc.cur.prow, 20);
    } else {
      EXPECT_EQ(sc.cur.prow, sc.drv.maxy - 31);
    }
  }
}

TEST(PageCheck, KeysEndingAtThePromptCloseTheWindow) {
  Scene sc;
  sc.gr.SetKeys("xy");
  sc.cur.prow = 460;
  EXPECT_THROW(PageCheck(sc.ctx), WindowClosed);
}

TEST(PageCheck, HeadingCentredInSixteenBits) {
  Scene sc;
  sc.drv.Heading = std::string(80, 'h');  // 9 * 80 > 639: wraps around in 16 bits
  sc.gr.SetKeys("m");
  sc.cur.prow = 460;
  PageCheck(sc.ctx);
  EXPECT_EQ(sc.gr.calls().back(),
            "outtextxy " + std::to_string((65536 + 639 - 720) / 2) + " 5 " + sc.drv.Heading);
}

}  // namespace
}  // namespace zelk::test
