// The font files made from Debian's j90-16 font: their sizes, and records equal to that font's own bitmaps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "font/font_state.h"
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

TEST(RealFont, FilesFromJ90MatchItsBitmaps) {
  const std::string jis1 = TempDir::Read(DataFile(zelk::kJis1File));
  const std::string jis2 = TempDir::Read(DataFile(zelk::kJis2File));
  ASSERT_EQ(jis1.size(), 111680u);
  ASSERT_EQ(jis2.size(), 108416u);

  TempDir tmp;
  const std::string cmd = "gzip -dc '" + PcfFont() + "' > '" + tmp.File("f.pcf") + "' && pcf2bdf -o '" +
                          tmp.File("f.bdf") + "' '" + tmp.File("f.pcf") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string bdf = TempDir::Read(tmp.File("f.bdf"));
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
    for (int r = 0; r < 16; ++r) {
      // BDF: the leftmost dot is the row's most significant bit. File:
      // word r low byte first, column c in bit c.
      unsigned want = 0;
      for (int col = 0; col < 16; ++col)
        if (rows[r] & (0x8000u >> col)) want |= 1u << col;
      const std::size_t at = static_cast<std::size_t>(c.record) * 32 + 2 * r;
      const unsigned got = static_cast<unsigned char>((*c.file)[at]) |
                           static_cast<unsigned char>((*c.file)[at + 1]) << 8;
      EXPECT_EQ(got, want) << std::hex << "JIS 0x" << c.code << " row " << std::dec << r;
    }
  }
}

}  // namespace
