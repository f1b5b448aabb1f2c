// Handwriting: the wire form of strokes, the drawing's limits, the model's
// load, and recognition with Debian's Japanese model on a table of kanji
// drawn for the tests.
#include "query/handwriting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zelk::test {
namespace {

// Loads the packaged model on the first call and hands the same object to each later caller. The
// object is never deleted, so its destructor does not run at exit. If the load fails, the unopened
// recogniser is still returned, and each Recognize on it then fails with "no handwriting model".
const HandwritingRecognizer& Model() {
  static const HandwritingRecognizer* model = [] {
    auto* r = new HandwritingRecognizer;
    std::string error;
    // ADD_FAILURE records the failure without returning; a fatal ASSERT needs a void function, and
    // this lambda must return a pointer.
    if (!r->Open(kPackagedHandwritingModel, error)) ADD_FAILURE() << error << " (package tegaki-zinnia-japanese)";
    return r;
  }();
  return *model;
}

// One row of strokes.tsv; strokes is in the wire form that ParseStrokes reads.
struct DrawnKanji {
  std::string kanji;
  std::string part;  // dev or held
  std::string strokes;
};

// Reads the table afresh on each call. A file that cannot be opened gives an empty vector, and a
// row with too few tabs leaves its remaining fields empty.
std::vector<DrawnKanji> DrawnTable() {
  std::ifstream in(std::string(ZELK_SOURCE_DIR) + "/tests/handwriting/strokes.tsv");
  std::vector<DrawnKanji> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    DrawnKanji d;
    std::getline(fields, d.kanji, '\t');
    std::getline(fields, d.part, '\t');
    std::getline(fields, d.strokes, '\t');
    out.push_back(d);
  }
  return out;
}

// Parses strokes into a 100 by 100 box, so coordinates must lie within 0 to 100, and returns the
// model's candidates. strokes_taken keeps only that many leading strokes; the default keeps them
// all.
std::vector<Candidate> Recognized(const std::string& strokes, std::size_t strokes_taken = SIZE_MAX) {
  Drawing d;
  d.width = d.height = 100;
  std::string error;
  EXPECT_TRUE(ParseStrokes(strokes, d.strokes, error)) << error;
  // The size test makes resize only ever shrink the drawing; without it the default SIZE_MAX would
  // be asked for as a length.
  if (d.strokes.size() > strokes_taken) d.strokes.resize(strokes_taken);
  std::vector<Candidate> out;
  EXPECT_TRUE(Model().Recognize(d, kMaxCandidates, out, error)) << error;
  return out;
}

// Counts from 0 for the first candidate; -1 means absent. As -1 is also less than 5, a caller
// asking for the first five must test for >= 0 too.
int PlaceOf(const std::vector<Candidate>& list, const std::string& kanji) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].character == kanji) return static_cast<int>(i);
  return -1;
}

TEST(Handwriting, ParsesTheWireForm) {
  std::vector<PenStroke> s;
  std::string error;
  // Commas part both coordinates and points, and a semicolon ends a stroke: this is (10,20),
  // (30.5,40), then the single point (0,0).
  ASSERT_TRUE(ParseStrokes("10,20,30.5,40;0,0", s, error)) << error;
  ASSERT_EQ(s.size(), 2u);
  ASSERT_EQ(s[0].size(), 2u);
  EXPECT_EQ(s[0][1].x, 30.5);
  EXPECT_EQ(s[0][1].y, 40);
  EXPECT_EQ(s[1].size(), 1u);
  const char* refused[] = {"",       "10",      "10,",    "10,20,", "10,20;",     ";10,20", "10,20;;1,2",
                           "-1,2",   "1e3,2",   "nan,1",  "inf,1",  "1.,2",       ".5,1",   "1,2 ",
                           "1;2",    "1,2,3",   "0x10,1", "1,2\n",  "1234567,1",  "1.1234567,1"};
  // s still holds the two strokes parsed above when the first text is refused, so the check for
  // empty shows that a refusal clears the output.
  for (const char* text : refused) {
    EXPECT_FALSE(ParseStrokes(text, s, error)) << text;
    EXPECT_TRUE(s.empty()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // Past the limits: refused with the limit named, before the text is all read.
  std::string many_points;
  for (int i = 0; i < 1000000; ++i) many_points += i ? ",1,2" : "1,2";
  EXPECT_FALSE(ParseStrokes(many_points, s, error));
  EXPECT_EQ(error, "at most 2048 points in all");
  std::string many_strokes;
  // One point per stroke gives 100 points in all, well under the point limit, so only the stroke
  // limit can be the cause.
  for (int i = 0; i < 100; ++i) many_strokes += i ? ";1,2" : "1,2";
  EXPECT_FALSE(ParseStrokes(many_strokes, s, error));
  EXPECT_EQ(error, "at most 64 strokes");
}

// Every drawing goes through CheckDrawing and then Recognize, which must refuse it with the same
// message.
TEST(Handwriting, RefusesDrawingsPastTheLimits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    Drawing drawing;
    const char* error;
  } cases[] = {
      {{100, 100, {}}, "no stroke drawn"},
      {{100, 100, {{}}}, "a stroke without a point"},
      {{100, 100, {{{nan, 10}}}}, "a point outside the box or not a number"},
      {{100, 100, {{{10, nan}}}}, "a point outside the box or not a number"},
      {{100, 100, {{{inf, 10}}}}, "a point outside the box or not a number"},
      {{100, 100, {{{-1, 10}}}}, "a point outside the box or not a number"},
      {{100, 100, {{{101, 10}}}}, "a point outside the box or not a number"},
      {{0, 100, {{{0, 0}}}}, "the box is 1 to 10000 points a side"},
      {{100, 20000, {{{0, 0}}}}, "the box is 1 to 10000 points a side"},
      {{100, 100, std::vector<PenStroke>(65, PenStroke{{1, 1}})}, "at most 64 strokes"},
      {{100, 100, {PenStroke(1000000, PenPoint{5, 5})}}, "at most 2048 points in all"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(CheckDrawing(c.drawing, error)) << c.error;
    EXPECT_EQ(error, c.error);
    // Starts with a made-up candidate so that an empty list afterwards proves Recognize cleared
    // it.
    std::vector<Candidate> out{{"x", 1}};
    // Wipes the message left by CheckDrawing, so the next comparison sees only what Recognize
    // wrote.
    error.clear();
    EXPECT_FALSE(Model().Recognize(c.drawing, 10, out, error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(out.empty());
  }
}

TEST(Handwriting, ModelLoadFailures) {
  TempDir dir;
  const std::string junk = dir.path() + "/junk.model";
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // Open reads it.
  std::ofstream(junk) << "not a model at all\n";
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {dir.path() + "/none.model", "No such file or directory"},
      {dir.path(), "not an ordinary file"},
      {junk, "not a handwriting model"},
  };
  for (const auto& c : cases) {
    HandwritingRecognizer r;
    std::string error;
    EXPECT_FALSE(r.Open(c.path, error)) << c.path;
    // The message must name the path as well as the reason.
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_FALSE(r.is_open());
    Drawing d;
    d.strokes = {{{1, 1}, {50, 50}}};
    std::vector<Candidate> out;
    EXPECT_FALSE(r.Recognize(d, 10, out, error));
    EXPECT_EQ(error, "no handwriting model");
  }
}

TEST(Handwriting, RecognisesDrawnKanjiStrokeByStroke) {
  // 十 and 口 among the first five once drawn whole, best first, and never
  // more than ten candidates; a box of another size gives the same.
  for (const char* kanji : {"十", "口"}) {
    for (const DrawnKanji& d : DrawnTable()) {
      if (d.kanji != kanji) continue;
      const std::vector<Candidate> list = Recognized(d.strokes);
      ASSERT_LE(list.size(), kMaxCandidates);
      const int place = PlaceOf(list, kanji);
      EXPECT_GE(place, 0) << kanji;
      EXPECT_LT(place, 5) << kanji;
      // Equal scores are allowed, and a list of one candidate has nothing to compare.
      for (std::size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].score, list[i].score);
    }
  }
  // After the first stroke of 十 alone, 一 is the likelier one.
  const std::vector<Candidate> first = Recognized("10,45,90,45");
  ASSERT_FALSE(first.empty());
  EXPECT_LT(PlaceOf(first, "一"), 3);
  // A big box: the same drawing scaled.
  Drawing big;
  big.width = big.height = 1000;
  // The first stroke is "10,45,90,45" times ten, matching a box ten times as wide; the second is
  // the upright from (500,100) to (500,900).
  big.strokes = {{{100, 450}, {900, 450}}, {{500, 100}, {500, 900}}};
  std::vector<Candidate> out;
  std::string error;
  ASSERT_TRUE(Model().Recognize(big, 5, out, error)) << error;
  EXPECT_LE(out.size(), 5u);
  EXPECT_GE(PlaceOf(out, "十"), 0);
}

// The share of the table's kanji found among the first five candidates,
// for the part looked at while writing the recogniser's use and for the
// part held out; both printed.
TEST(HandwritingQuality, FirstFiveOnTheDrawnTable) {
  const std::vector<DrawnKanji> table = DrawnTable();
  // Also stops the test when the table could not be read, since DrawnTable then returns no rows.
  ASSERT_GE(table.size(), 30u);
  for (const char* part : {"dev", "held"}) {
    int total = 0, first = 0, five = 0;
    std::string missed;
    for (const DrawnKanji& d : table) {
      if (d.part != part) continue;
      const int place = PlaceOf(Recognized(d.strokes), d.kanji);
      ++total;
      // Each comparison adds 1 when true and 0 when false.
      first += place == 0;
      five += place >= 0 && place < 5;
      if (place < 0 || place >= 5) missed += " " + d.kanji;
    }
    // Must be fatal: with no rows the percentage below would divide zero by zero, and the final
    // check would pass as 0 >= 0.
    ASSERT_GT(total, 0) << part;
    std::cout << "handwriting " << part << ": " << total << " kanji, first " << first << ", first five " << five
              << " (" << 100.0 * five / total << "%)" << (missed.empty() ? "" : "; missed:") << missed << "\n";
    // Nine tenths in whole numbers, without rounding: of 30 kanji, 27 pass (270 >= 270) and 26
    // fail (260 < 270).
    EXPECT_GE(five * 10, total * 9) << part << " missed:" << missed;
  }
}

}  // namespace
}  // namespace zelk::test
