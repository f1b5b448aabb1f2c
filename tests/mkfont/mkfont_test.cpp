// zelk-mkfont: BDF fixtures placed in the right records and bits, the ISO10646 mapping, every error, --show.
#include "mkfont/mkfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "support/temp_dir.h"

namespace zelk::mkfont {
namespace {

using test::TempDir;

// One glyph of a fixture font. Neither the row count nor the row width is checked against bbx, so
// a test can build a glyph whose parts disagree. An encoding of -1 stands for a glyph without a
// code.
struct Glyph {
  long encoding;
  std::string bbx;                // "W H X Y"
  std::vector<std::string> rows;  // hex, top row first
};

// A BDF file; header_box is the FONTBOUNDINGBOX, properties the lines
// between STARTPROPERTIES and ENDPROPERTIES.
std::string Bdf(const std::vector<std::string>& properties, const std::vector<Glyph>& glyphs,
                const std::string& header_box = "16 16 0 -2") {
  // The five header lines and their order are fixed, because the error test expects messages that
  // name lines of this text. A line added here moves each later one: FONTBOUNDINGBOX is the fifth
  // and the first property the seventh.
  std::string s = "STARTFONT 2.1\nCOMMENT made by the test\nFONT -Test-Fixed-Medium-R-Normal--16-150-75-75-C-160-X-0\n"
                  "SIZE 16 75 75\nFONTBOUNDINGBOX " + header_box + "\n";
  s += "STARTPROPERTIES " + std::to_string(properties.size()) + "\n";
  for (const auto& p : properties) s += p + "\n";
  // The count is taken from the glyph list, so it is right by construction. A test that needs a
  // wrong count has to edit the finished text.
  s += "ENDPROPERTIES\n\nCHARS " + std::to_string(glyphs.size()) + "\n";
  for (const Glyph& g : glyphs) {
    s += "STARTCHAR c" + std::to_string(g.encoding) + "\nENCODING " + std::to_string(g.encoding) +
         "\nSWIDTH 1024 0\nDWIDTH 16 0\nBBX " + g.bbx + "\nBITMAP\n";
    for (const auto& r : g.rows) s += r + "\n";
    s += "ENDCHAR\n";
  }
  return s + "ENDFONT\n";
}

const std::vector<std::string> kJisProps = {"CHARSET_REGISTRY \"JISX0208.1983\"", "CHARSET_ENCODING \"0\"",
                                            "FONT_DESCENT 2", "FONT_ASCENT 14"};
const std::vector<std::string> kUnicodeProps = {"CHARSET_REGISTRY \"ISO10646\"", "CHARSET_ENCODING \"1\"",
                                                "FONT_DESCENT 2", "FONT_ASCENT 14"};

// 16 rows that tell every row and both halves apart.
std::vector<std::string> FullRows() {
  // The first eight rows are two dots closing in on the middle, the next four a block of four dots
  // moving right. A flipped row, swapped bytes or a shifted row therefore changes the record. The
  // error cases also search for "0F00" and "A55A" in the text, so these rows must each stay
  // unique.
  std::vector<std::string> rows;
  const char* kRows[] = {"8001", "4002", "2004", "1008", "0810", "0420", "0240", "0180",
                         "F000", "0F00", "00F0", "000F", "C003", "3C3C", "FFFF", "A55A"};
  for (const char* r : kRows) rows.push_back(r);
  return rows;
}

struct Result {
  int status;
  std::string out, err;
};

// Runs the tool in this process, with temporary files in place of its output and error streams,
// and returns all it wrote to each. The run has to finish before the files are rewound and read.
Result RunTool(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Result r{Run(args, out, err), {}, {}};
  for (auto [f, text] : {std::pair{out, &r.out}, std::pair{err, &r.err}}) {
    std::rewind(f);
    // c is an int so that a byte 0xFF in the output isn't taken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) *text += static_cast<char>(c);
    std::fclose(f);
  }
  return r;
}

// A record is 32 bytes, 16 rows of two bytes, so record 210 starts at byte 6720. The index counts
// from the start of the given file: in k16jis2.fnt record 0 is glyph 3490.
std::string Record(const std::string& file_bytes, int k) {
  return file_bytes.substr(static_cast<std::size_t>(k) * 32, 32);
}

// Bit i moves to bit 7 - i, so 0x80 becomes 0x01 and 0xF0 becomes 0x0F.
unsigned char Reverse(unsigned char b) {
  unsigned char r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r |= static_cast<unsigned char>(0x80u >> i);
  return r;
}

// The file record of a full-cell glyph, from its hex rows: the first hex
// byte of a row holds columns 0-7 leftmost first, the file byte 2r holds
// them least significant bit first.
std::string ExpectedFullRecord(const std::vector<std::string>& rows) {
  // Each row must have exactly four hex digits. "8001" gives the bytes 0x01 and 0x80: the bytes
  // keep their order and only the bits within each are reversed.
  std::string rec;
  for (const auto& row : rows) {
    rec += static_cast<char>(Reverse(static_cast<unsigned char>(std::stoul(row.substr(0, 2), nullptr, 16))));
    rec += static_cast<char>(Reverse(static_cast<unsigned char>(std::stoul(row.substr(2, 2), nullptr, 16))));
  }
  return rec;
}

// Names every entry of the directory, so a test that compares the whole set also notices a
// temporary file left behind.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(Mkfont, JisFontLandsInTheRightRecordsAndBits) {
  TempDir dir;
  const std::vector<Glyph> glyphs = {
      {0x2422, "16 16 0 -2", FullRows()},               // あ: glyph 210
      {0x2121, "8 4 3 5", {"FF", "81", "80", "01"}},    // small, placed by its offsets
      {0x3021, "16 16 0 -2", FullRows()},               // glyph 524
      {0x5021, "4 2 12 -2", {"F0", "90"}},              // level-2 record 0, bottom-right
      {0x7424, "16 16 0 -2", FullRows()},               // level-2 record 3387
      {0x2821, "16 16 0 -2", FullRows()},               // box drawing: no glyph number
      {-1, "16 16 0 -2", FullRows()},                   // not encoded
  };
  const std::string bdf = dir.Write("f.bdf", Bdf(kJisProps, glyphs));
  std::filesystem::create_directory(dir.File("out"));
  const Result r = RunTool({bdf, dir.File("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Seven glyphs go in but five count: the box-drawing code 0x2821 and the glyph with encoding -1
  // are skipped without an error. The missing ranges below start at 0x2122 and end at 0x7423
  // because the codes just outside them, 0x2121 and 0x7424, are in the font.
  EXPECT_NE(r.out.find("5 of 6806 JIS codes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("6801 missing"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": 0x2122-0x222E, 0x2330-0x2339, "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", 0x5022-0x7423\n"), std::string::npos) << r.out;
  EXPECT_EQ(Listing(dir.File("out")), (std::set<std::string>{"k16jis1.fnt", "k16jis2.fnt"}));

  const std::string jis1 = TempDir::Read(dir.File("out/k16jis1.fnt"));
  const std::string jis2 = TempDir::Read(dir.File("out/k16jis2.fnt"));
  // 111680 bytes are 3490 records, glyphs 0 to 3489, and 108416 bytes are 3388 records. Both files
  // have their full size however few glyphs the font holds.
  ASSERT_EQ(jis1.size(), 111680u);
  ASSERT_EQ(jis2.size(), 108416u);
  EXPECT_EQ(Record(jis1, 210), ExpectedFullRecord(FullRows()));
  EXPECT_EQ(Record(jis1, 524), ExpectedFullRecord(FullRows()));
  EXPECT_EQ(Record(jis2, 3387), ExpectedFullRecord(FullRows()));
  // Byte by byte: row 0 "8001" has columns 0 and 15.
  EXPECT_EQ(static_cast<unsigned char>(jis1[210 * 32]), 0x01);
  EXPECT_EQ(static_cast<unsigned char>(jis1[210 * 32 + 1]), 0x80);

  // BBX 8 4 3 5 with descent 2: rows 16 - 2 - (5 + 4) = 5 to 8, columns 3 to 10.
  std::string small(32, '\0');
  // "81": its leftmost dot (hex bit 7) in column 3, its rightmost in column 10.
  const unsigned words[4] = {0xFFu << 3, 1u << 3 | 1u << 10, 1u << 3, 1u << 10};
  // Bit c of a word is column c, and the low byte is stored first. 0xFF << 3 is 0x07F8, so row 5
  // holds the bytes 0xF8 and 0x07.
  for (int i = 0; i < 4; ++i) {
    small[2 * (5 + i)] = static_cast<char>(words[i] & 0xFF);
    small[2 * (5 + i) + 1] = static_cast<char>(words[i] >> 8);
  }
  EXPECT_EQ(Record(jis1, 0), small);
  // BBX 4 2 12 -2: the bottom two rows, columns 12 to 15.
  std::string corner(32, '\0');
  // Row 14 starts at byte 28, and columns 12 to 15 are the high four bits of its second byte. Only
  // the first four bits of "F0" and "90" count, as the box is 4 wide; "90" sets columns 12 and 15,
  // which is 0x90 again.
  corner[28 + 1] = static_cast<char>(0xF0);
  corner[30 + 1] = static_cast<char>(0x90);
  EXPECT_EQ(Record(jis2, 0), corner);

  // Codes without a glyph get the substitute; unselected records are blank.
  const std::string substitute = Record(jis1, 3489);
  // If the substitute were blank, the two groups of checks below could not tell a missing code
  // from an unselected record.
  EXPECT_NE(substitute, std::string(32, '\0'));
  // The numbers lie at the edges of the runs: 107 is the last before the blank records 108 to 146
  // and 147 the first after them, 491 comes just before the blanks 492 to 523, and 525 follows the
  // drawn glyph 524.
  for (int k : {1, 107, 147, 209, 491, 525, 3488}) EXPECT_EQ(Record(jis1, k), substitute) << k;
  for (int k : {1, 2000, 3386}) EXPECT_EQ(Record(jis2, k), substitute) << k;
  for (int k : {108, 146, 492, 523}) EXPECT_EQ(Record(jis1, k), std::string(32, '\0')) << k;
}

// The baseline comes from FONT_DESCENT, else from the box's y offset.
TEST(Mkfont, DescentFromThePropertyOrTheBox) {
  // The row is 16 - descent - (0 + 1): descent 2 gives 13 and descent 4 gives 11. In the last case
  // a FONT_DESCENT of 0 must win over the box's -4, so a zero may not be treated as an absent
  // property.
  struct {
    std::vector<std::string> props;
    std::string box;
    int row;  // where a one-row glyph at y offset 0 lands
  } cases[] = {
      {{"CHARSET_REGISTRY \"JISX0208.1990\"", "FONT_DESCENT 2"}, "16 16 0 -2", 13},
      {{"CHARSET_REGISTRY \"JISX0208.1990\""}, "16 16 0 -4", 11},
      {{"CHARSET_REGISTRY \"JISX0208.1990\"", "FONT_DESCENT 0"}, "16 16 0 -4", 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    TempDir dir;
    const std::string bdf = dir.Write("f.bdf", Bdf(c.props, {{0x2121, "16 1 0 0", {"8000"}}}, c.box));
    const Result r = RunTool({bdf, dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want(32, '\0');
    // "8000" has only column 0 set, which is bit 0 of the row's first byte; the other 31 bytes
    // must stay zero.
    want[2 * c.row] = 0x01;
    EXPECT_EQ(Record(TempDir::Read(dir.File("k16jis1.fnt")), 0), want);
  }
}

TEST(Mkfont, Iso10646FontMappedThroughEucJp) {
  TempDir dir;
  std::vector<std::string> a8 = {"18", "24", "42", "42", "7E", "42", "42", "00",
                                 "00", "00", "00", "00", "00", "00", "00", "00"};
  const std::vector<Glyph> glyphs = {
      {0x41, "8 16 0 -2", a8},                  // Latin A: no JIS X 0208 code
      {0x3042, "16 16 0 -2", FullRows()},       // あ 0x2422 -> 210
      {0x4E9C, "16 16 0 -2", FullRows()},       // 亜 0x3021 -> 524
      {0x6F22, "16 16 0 -2", FullRows()},       // 漢 0x3441 -> 932
      {0x5F0C, "16 16 0 -2", FullRows()},       // 弌 0x5021 -> 3490
      {0x30A2, "16 16 0 -2", FullRows()},       // ア 0x2522 -> 293
      {0xFF21, "8 2 4 0", {"FF", "FF"}},        // Ａ 0x2341 -> 157
  };
  const std::string bdf = dir.Write("u.bdf", Bdf(kUnicodeProps, glyphs));
  const Result r = RunTool({bdf, dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Seven glyphs, six codes: the ASCII letter at 0x41 is dropped. It must not stand in for the
  // full-width letter either, so record 157 is compared with that glyph's own small shape below.
  EXPECT_NE(r.out.find("6 of 6806 JIS codes"), std::string::npos) << r.out;
  const std::string jis1 = TempDir::Read(dir.File("k16jis1.fnt"));
  const std::string jis2 = TempDir::Read(dir.File("k16jis2.fnt"));
  for (int k : {210, 524, 932, 293}) EXPECT_EQ(Record(jis1, k), ExpectedFullRecord(FullRows())) << k;
  EXPECT_EQ(Record(jis2, 0), ExpectedFullRecord(FullRows()));
  std::string fw(32, '\0');  // rows 12 and 13, columns 4 to 11
  // The top row is 16 - 2 - (0 + 2) = 12. Columns 4 to 11 are 0xFF << 4 = 0x0FF0, stored low byte
  // first.
  for (int row : {12, 13}) {
    fw[2 * row] = static_cast<char>(0xF0);
    fw[2 * row + 1] = 0x0F;
  }
  EXPECT_EQ(Record(jis1, 157), fw);
  EXPECT_EQ(Record(jis1, 209), Record(jis1, 3489));  // ぁ not in the font
}

struct ErrorCase {
  const char* name;
  std::string bdf;
  std::string where;  // expected in the message: "f.bdf:LINE: " and some text
};

TEST(Mkfont, ErrorsNameTheLineAndLeaveNothingBehind) {
  // Each case but three changes this valid font in one place, so the expected message can only
  // come from that change.
  const std::string good = Bdf(kJisProps, {{0x2422, "16 16 0 -2", FullRows()}});
  // Lines of `good`: 1 STARTFONT .. 5 FONTBOUNDINGBOX, 6 STARTPROPERTIES,
  // 7-10 properties, 11 ENDPROPERTIES, 12 blank, 13 CHARS, 14 STARTCHAR,
  // 15 ENCODING, 16 SWIDTH, 17 DWIDTH, 18 BBX, 19 BITMAP, 20-35 rows,
  // 36 ENDCHAR, 37 ENDFONT.
  auto with = [&](const std::string& from, const std::string& to) {
    // Replaces the first occurrence only, so `from` must be specific enough: "BBX 16 16 0 -2"
    // doesn't match inside FONTBOUNDINGBOX. Text that isn't found makes replace throw instead of
    // passing a font without the error.
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::vector<ErrorCase> cases = {
      {"bitmap row not hex", with("\n0F00\n", "\n0G00\n"), "f.bdf:29: bitmap row \"0G00\" is not hex"},
      {"bitmap row too narrow", with("\n0F00\n", "\n0F\n"), "f.bdf:29: bitmap row \"0F\" is narrower"},
      {"too few rows", with("A55A\n", ""), "f.bdf:35: the bitmap has 15 rows, the BBX height is 16"},
      {"BBX not a number", with("BBX 16 16 0 -2", "BBX 16 x 0 -2"), "f.bdf:18: BBX: \"x\" is not a number"},
      {"BBX too short", with("BBX 16 16 0 -2", "BBX 16 16 0"), "f.bdf:18: BBX needs 4 numbers"},
      {"no ENDFONT", with("ENDFONT\n", ""), "f.bdf:36: file ends inside the glyphs"},
      {"no ENDCHAR", with("ENDCHAR\nENDFONT\n", ""), "f.bdf:35: file ends inside a bitmap"},
      {"not BDF", "hello\n", "f.bdf:1: expected STARTFONT"},
      {"empty", "", "f.bdf:0: empty file"},
      {"CHARS wrong", with("CHARS 1", "CHARS 2"), "f.bdf:37: CHARS at line 13 says 2 glyphs, the file holds 1"},
      {"no ENCODING", with("ENCODING 9250\n", ""), "f.bdf:14: glyph without ENCODING"},
      {"wrong size", with("FONTBOUNDINGBOX 16 16 0 -2", "FONTBOUNDINGBOX 24 24 0 -4"),
       "f.bdf:5: the font is 24x24 dots; a 16-dot font"},
      {"other registry", with("JISX0208.1983", "ISO8859"), "f.bdf:7: CHARSET_REGISTRY \"ISO8859\" is neither"},
      {"glyph too far right", with("BBX 16 16 0 -2", "BBX 16 16 1 -2"),
       "f.bdf:18: the glyph of JIS 0x2422 (BBX 16 16 1 -2) does not fit the 16x16 cell"},
      {"glyph too low", with("BBX 16 16 0 -2", "BBX 16 16 0 -3"), "f.bdf:18: the glyph of JIS 0x2422"},
      {"glyph too tall", with("BBX 16 16 0 -2", "BBX 16 17 0 -2").insert(good.find("A55A"), "0000\n"),
       "f.bdf:18: the glyph of JIS 0x2422 (BBX 16 17 0 -2)"},
      {"no glyph of a JIS code", with("ENCODING 9250", "ENCODING 1"),
       "f.bdf: no glyph for any JIS code the viewer draws; nothing written"},
      {"no glyph at all", Bdf(kJisProps, {}), "f.bdf: no glyph for any JIS code"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string bdf = dir.Write("f.bdf", c.bdf);
    std::filesystem::create_directory(dir.File("out"));
    // An output file from an earlier run must survive a failed one with its contents, and the
    // other output must not appear beside it.
    dir.Write("out/k16jis2.fnt", "old");
    const Result r = RunTool({bdf, dir.File("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("zelk-mkfont: " + dir.path() + "/", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.where), std::string::npos) << r.err;
    // One newline means one message: the tool stops at the first error instead of listing those
    // that follow from it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(Listing(dir.File("out")), std::set<std::string>{"k16jis2.fnt"});
    EXPECT_EQ(TempDir::Read(dir.File("out/k16jis2.fnt")), "old");
  }
}

TEST(Mkfont, WrittenFilesHonourTheUmask) {
  TempDir dir;
  const std::string bdf = dir.Write("f.bdf", Bdf(kJisProps, {{0x2422, "16 16 0 -2", FullRows()}}));
  // The masks give modes 0644, 0600 and 0664. All three runs write to the same directory, so the
  // later ones also check that a file already there ends up with the mode of the new mask.
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    // The umask belongs to the whole process. It is put back before the first ASSERT, which would
    // leave the test and keep the changed mask for those after it.
    const mode_t old = ::umask(mask);
    const Result r = RunTool({bdf, dir.path()});
    ::umask(old);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"k16jis1.fnt", "k16jis2.fnt"}) {
      struct stat st{};
      ASSERT_EQ(::stat(dir.File(name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name << " umask " << mask;
    }
  }
}

TEST(Mkfont, MissingInputsAndBadUsage) {
  TempDir dir;
  const std::string bdf = dir.Write("f.bdf", Bdf(kJisProps, {{0x2422, "16 16 0 -2", FullRows()}}));
  // Status 2 is for a wrong command line, 1 for a correct one that fails on its files. "-1" is
  // refused as a record number, while 100000 is a valid number and fails only because the file is
  // too short.
  struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{dir.File("none.bdf"), dir.path()}, 1, "cannot read " + dir.File("none.bdf")},
      {{dir.path(), dir.path()}, 1, "cannot read " + dir.path() + ": Is a directory"},
      {{bdf, dir.File("no-such-dir")}, 1, dir.File("no-such-dir") + ": No such file or directory"},
      {{bdf, bdf}, 1, bdf + ": not a directory"},
      {{}, 2, "usage: zelk-mkfont FONT.bdf OUTDIR"},
      {{bdf}, 2, "expected a BDF font and an output directory"},
      {{bdf, dir.path(), "x"}, 2, "usage:"},
      {{"--frobnicate", dir.path()}, 2, "unknown option --frobnicate"},
      {{"--show", bdf}, 2, "--show takes a font file and a record number"},
      {{"--show", bdf, "x1"}, 2, "RECORD must be a record number"},
      {{"--show", bdf, "-1"}, 2, "RECORD must be a record number"},
      {{"--show", dir.File("none.fnt"), "0"}, 1, "cannot read " + dir.File("none.fnt")},
      {{"--show", bdf, "100000"}, 1, "holds"},
  };
  for (const auto& c : cases) {
    // The empty argument list needs its own label, since args[0] doesn't exist there.
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const Result r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // None of the failed runs may leave an output or temporary file beside the font.
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"f.bdf"});
}

TEST(Mkfont, ShowPrintsOneRecordAsText) {
  TempDir dir;
  const std::string bdf = dir.Write("f.bdf", Bdf(kJisProps, {{0x2422, "16 16 0 -2", FullRows()}}));
  ASSERT_EQ(RunTool({bdf, dir.path()}).status, 0);
  const Result r = RunTool({"--show", dir.File("k16jis1.fnt"), "210"});
  EXPECT_EQ(r.status, 0);
  // The picture is the hex rows of FullRows read left to right, "8001" first, so printing has to
  // undo the bit order of the file.
  EXPECT_EQ(r.out,
            "#..............#\n"
            ".#............#.\n"
            "..#..........#..\n"
            "...#........#...\n"
            "....#......#....\n"
            ".....#....#.....\n"
            "......#..#......\n"
            ".......##.......\n"
            "####............\n"
            "....####........\n"
            "........####....\n"
            "............####\n"
            "##............##\n"
            "..####....####..\n"
            "################\n"
            "#.#..#.#.#.##.#.\n");
  const Result sub = RunTool({"--show", dir.File("k16jis1.fnt"), "3489"});
  EXPECT_EQ(sub.out, ShowRecord(SubstituteGlyph()));
  // Record 3387 is counted within k16jis2.fnt and is glyph 3490 + 3387 = 6877, the last one.
  const Result last = RunTool({"--show", dir.File("k16jis2.fnt"), "3387"});
  EXPECT_EQ(last.status, 0);
  EXPECT_EQ(last.out, sub.out);  // 0x7424 is not in the font
}

// The glyph order is the viewer's: each code's glyph number is what
// jis2index gives it, and no number has two codes.
TEST(Mkfont, GlyphCodesFollowJis2index) {
  const std::vector<unsigned> codes = GlyphCodes();
  // 3490 glyphs of the first file and 3388 of the second share one numbering. A code of 0 marks a
  // number that no JIS code uses.
  ASSERT_EQ(codes.size(), 6878u);
  EXPECT_EQ(codes[0], 0x2121u);
  EXPECT_EQ(codes[210], 0x2422u);
  EXPECT_EQ(codes[3488], 0x4F53u);
  EXPECT_EQ(codes[3490], 0x5021u);
  EXPECT_EQ(codes[6877], 0x7424u);
  EXPECT_EQ(codes[kSubstituteGlyph], 0u);
  FontState font;
  font.Level2Font = 1;
  int used = 0;
  for (std::size_t g = 0; g < codes.size(); ++g) {
    if (!codes[g]) continue;
    ++used;
    // A code listed under two numbers would fail here, as jis2index can return only one of them.
    EXPECT_EQ(jis2index(font, codes[g] >> 8, codes[g] & 0xFF), static_cast<int>(g));
  }
  // 6878 numbers less 72 without a code: 108 to 146, 492 to 523, and the substitute at 3489.
  EXPECT_EQ(used, 6806);
}

TEST(Mkfont, SubstituteGlyphIsACrossedBox) {
  // The picture is the same mirrored in either direction, so it fixes the shape but can't reveal a
  // reversed bit or row order; the asymmetric FullRows glyph does that.
  EXPECT_EQ(ShowRecord(SubstituteGlyph()),
            "................\n"
            ".##############.\n"
            ".##..........##.\n"
            ".#.#........#.#.\n"
            ".#..#......#..#.\n"
            ".#...#....#...#.\n"
            ".#....#..#....#.\n"
            ".#.....##.....#.\n"
            ".#.....##.....#.\n"
            ".#....#..#....#.\n"
            ".#...#....#...#.\n"
            ".#..#......#..#.\n"
            ".#.#........#.#.\n"
            ".##..........##.\n"
            ".##############.\n"
            "................\n");
}

}  // namespace
}  // namespace zelk::mkfont
