// Font files made from Debian's j90-16 and GNU Unifont fonts: their sizes, and records equal to the fonts' own bitmaps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "font/font_state.h"
#include "mkfont/mkfont.h"
#include "support/temp_dir.h"

namespace {

using zelk::test::TempDir;

std::string DataFile(const char* name) {
  const char* dir = std::getenv("ZELK_DATA_DIR");
  EXPECT_NE(dir, nullptr) << "ZELK_DATA_DIR is not set";
  return std::string(dir ? dir : "") + "/" + name;
}

std::string PcfFont() {
  const char* pcf = std::getenv("ZELK_PCF_FONT");
  return pcf ? pcf : "/usr/share/fonts/X11/misc/j90-16.pcf.gz";
}

// The 16 BITMAP rows of ENCODING code in a BDF text, after checking that
// the glyph fills the whole 16x16 box.
std::vector<unsigned> BdfRows(const std::string& bdf, unsigned code) {
  const std::size_t at = bdf.find("\nENCODING " + std::to_string(code) + "\n");
  std::vector<unsigned> rows;
  if (at == std::string::npos) {
    ADD_FAILURE() << "no ENCODING " << code;
    return rows;
  }
  std::istringstream in(bdf.substr(at + 1));
  std::string line;
  bool bitmap = false;
  while (std::getline(in, line) && line != "ENDCHAR") {
    if (line.rfind("BBX ", 0) == 0) {
      EXPECT_EQ(line, "BBX 16 16 0 -2");
    }
    if (bitmap) rows.push_back(static_cast<unsigned>(std::stoul(line, nullptr, 16)));
    if (line == "BITMAP") bitmap = true;
  }
  EXPECT_EQ(rows.size(), 16u) << "code " << code;
  return rows;
}

// A PCF font turned into BDF by Debian's pcf2bdf, in dir.
std::string PcfToBdf(const std::string& pcf, const TempDir& dir) {
  const std::string cmd = "gzip -dc '" + pcf + "' > '" + dir.File("f.pcf") + "' && pcf2bdf -o '" +
                          dir.File("f.bdf") + "' '" + dir.File("f.pcf") + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return dir.File("f.bdf");
}

// Row r of a record of a font file as a 16-bit word.
unsigned FileWord(const std::string& file, int record, int r) {
  const std::size_t at = static_cast<std::size_t>(record) * 32 + 2 * r;
  return static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8;
}

// BDF rows have the leftmost dot in the most significant bit; file words
// have column c in bit c.
unsigned Mirror(unsigned bdf_row) {
  unsigned word = 0;
  for (int col = 0; col < 16; ++col)
    if (bdf_row & (0x8000u >> col)) word |= 1u << col;
  return word;
}

TEST(RealFont, FilesFromJ90MatchItsBitmaps) {
  const std::string jis1 = TempDir::Read(DataFile(zelk::kJis1File));
  const std::string jis2 = TempDir::Read(DataFile(zelk::kJis2File));
  ASSERT_EQ(jis1.size(), 111680u);
  ASSERT_EQ(jis2.size(), 108416u);

  TempDir tmp;
  const std::string bdf = TempDir::Read(PcfToBdf(PcfFont(), tmp));
  ASSERT_NE(bdf.find("FONTBOUNDINGBOX 16 16 0 -2\n"), std::string::npos);

  struct {
    unsigned code;        // JIS
    const std::string* file;
    int record;
  } cases[] = {
      {0x2422, &jis1, 210},   // あ
      {0x3441, &jis1, 932},   // 漢
      {0x2521, &jis1, 292},   // ァ
      {0x4F53, &jis1, 3488},  // the last level-1 kanji
      {0x5021, &jis2, 0},     // the first level-2 kanji
      {0x7424, &jis2, 3387},  // the last glyph
  };
  for (const auto& c : cases) {
    const std::vector<unsigned> rows = BdfRows(bdf, c.code);
    ASSERT_EQ(rows.size(), 16u);
    for (int r = 0; r < 16; ++r)
      EXPECT_EQ(FileWord(*c.file, c.record, r), Mirror(rows[r]))
          << std::hex << "JIS 0x" << c.code << " row " << std::dec << r;
  }
}

// GNU Unifont (Debian's xfonts-unifont) is an ISO10646 font: every code of
// the table is found through its Unicode value.
TEST(RealFont, UnifontBuildsThroughIso10646) {
  TempDir tmp;
  const std::string bdf_file = PcfToBdf("/usr/share/fonts/X11/misc/unifont.pcf.gz", tmp);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_EQ(zelk::mkfont::Run({bdf_file, tmp.path()}, out, err), 0);
  std::rewind(out);
  char line[200] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_NE(std::string(line).find("6806 of 6806 JIS codes"), std::string::npos) << line;
  std::fclose(out);
  std::fclose(err);

  const std::string bdf = TempDir::Read(bdf_file);
  const std::string jis1 = TempDir::Read(tmp.File(zelk::kJis1File));
  const std::string jis2 = TempDir::Read(tmp.File(zelk::kJis2File));
  struct {
    unsigned unicode;
    const std::string* file;
    int record;
  } cases[] = {{0x3042, &jis1, 210}, {0x6F22, &jis1, 932}, {0x5F0C, &jis2, 0}};
  for (const auto& c : cases) {
    const std::vector<unsigned> rows = BdfRows(bdf, c.unicode);
    ASSERT_EQ(rows.size(), 16u);
    for (int r = 0; r < 16; ++r)
      EXPECT_EQ(FileWord(*c.file, c.record, r), Mirror(rows[r]))
          << std::hex << "U+" << c.unicode << " row " << std::dec << r;
  }
}

}  // namespace
