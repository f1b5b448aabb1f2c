// A lookup under test: a small dictionary, a font whose glyphs tell their numbers, a logging screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lookup/lookup.h"
#include "platform/recording_screen.h"
#include "support/euc.h"

namespace zelk::test {

// One drawing step: a text piece, or a glyph decoded from its dots.
struct Drawn {
  char kind;   // 'T' text, 'G' glyph
  int x, y;    // the text's top-left corner, or the glyph's (pcol, prow): its dots start at y - 4
  std::string text;
  int glyph;
  int page;    // number of screen clears before it
};

// The recording screen, which also logs text and glyphs in one ordered list.
// The test font gives glyph g one dot in row 0, column 0, and the bits of g
// in row 1, so every glyph drawn can be read back from its dots.
class LogScreen : public RecordingScreen {
 public:
  std::vector<Drawn> drawn;
  int page = 0;

  void outtextxy(int x, int y, const char* text) override {
    RecordingScreen::outtextxy(x, y, text);
    drawn.push_back({'T', x, y, text, -1, page});
  }
  void putpixel(int x, int y, int color) override {
    RecordingScreen::putpixel(x, y, color);
    if (!drawn.empty()) {
      Drawn& last = drawn.back();
      if (last.kind == 'G' && y == last.y - 4 + 1 && x >= last.x && x < last.x + 16) {
        last.glyph |= 1 << (x - last.x);
        return;
      }
    }
    drawn.push_back({'G', x, y + 4, "", 0, page});
  }
  void cleardevice() override {
    RecordingScreen::cleardevice();
    ++page;
  }
};

// A level-1 font in memory: record g has the dot (0, 0) and g in row 1.
inline void MakeTestFont(FontState& font) {
  font.Level2Font = 0;
  font.fontptr1 = std::make_unique<Fontpack[]>(2000);
  font.fontptr2 = std::make_unique<Fontpack[]>(1490);
  for (int g = 0; g < 3490; ++g) {
    Fontpack& f = g < 2000 ? font.fontptr1[g] : font.fontptr2[g - 2000];
    f = Fontpack{};
    f.pix16[0] = 1;
    f.pix16[1] = static_cast<uint16_t>(g);
  }
}

// A dictionary image of text (LF, text, LF, zeros) with every word start
// indexed, sorted by jqsort.
inline void MakeDict(DictState& dict, const std::string& text) {
  const uint32_t length = static_cast<uint32_t>(text.size());
  dict.db.assign(length + kImageTail, 0);
  dict.db[0] = '\n';
  std::copy(text.begin(), text.end(), dict.db.begin() + 1);
  dict.db[length + 1] = '\n';
  dict.dbyte = length + 1;
  dict.jindex.assign(1, length + 15);
  for (uint32_t i = 1; i <= length; ++i) {
    if (alphaoreuc(dict.db[i]) && !alphaoreuc(dict.db[i - 1])) dict.jindex.push_back(i);
  }
  dict.indptr = static_cast<uint32_t>(dict.jindex.size() - 1);
  jqsort(dict, 1, static_cast<int32_t>(dict.indptr));
  for (uint32_t i = 1; i < dict.indptr; ++i) {
    ASSERT_LE(Kstrcmp(dict, dict.jindex[i], dict.jindex[i + 1]), 0) << "index not sorted at " << i;
  }
}

struct Scene {
  DictState dict;
  FontState font;
  InputState input;
  ScreenState drv;
  LookupState look;
  TextCursor cur;
  LogScreen gr;
  LookupContext ctx{look, dict, input, drv, font, gr, gr, cur};

  // height 400 gives the 640x400 screen, anything else 640x480.
  explicit Scene(const std::string& text = "", int height = 480) {
    int driver = height == 400 ? kAtt400Driver : kVgaDriver;
    int mode = height == 400 ? kAtt400HiMode : kVgaHiMode;
    gr.initgraph(&driver, &mode, "");
    drv.maxx = gr.getmaxx();
    drv.maxy = gr.getmaxy();
    drv.bline.resize(gr.imagesize(0, 0, drv.maxx - 20, 16));
    gr.getimage(0, 0, drv.maxx - 20, 16, drv.bline.data());
    drv.Heading = std::string(kHeadingText) + kSver;
    MakeTestFont(font);
    MakeDict(dict, text);
    gr.drawn.clear();
    gr.ClearCalls();
  }

  // The offset of the first occurrence of needle (EUC-JP bytes) in the image.
  uint32_t At(const std::string& needle) const {
    std::string image(dict.db.begin(), dict.db.end());
    std::size_t at = image.find(needle);
    EXPECT_NE(at, std::string::npos) << Utf8(needle) << " is not in the image";
    return static_cast<uint32_t>(at);
  }
  uint32_t LineOf(uint32_t m) const {
    while (dict.db[m - 1] != '\n') --m;
    return m;
  }
  // Draws the entry matched at the first occurrence of word, from (10, 20).
  void Draw(const std::string& word) {
    uint32_t m = At(word);
    cur.pcol = kLeftMargin;
    cur.prow = kFirstRow;
    DrawEntry(ctx, m, LineOf(m));
  }
  int Lookup(const std::string& key, int wild = 0) {
    EXPECT_LT(key.size(), sizeof input.sch);
    std::snprintf(input.sch, sizeof input.sch, "%s", key.c_str());
    drv.wild = wild;
    drv.resp = ' ';
    return RunLookup(ctx);
  }

  // The glyphs of a UTF-8 text, as Render writes them.
  std::string G(const std::string& utf8) const {
    std::string euc = Euc(utf8), out;
    for (std::size_t i = 0; i + 1 < euc.size(); i += 2) {
      unsigned row = static_cast<unsigned char>(euc[i]) - 0x80;
      unsigned col = static_cast<unsigned char>(euc[i + 1]) - 0x80;
      out += "<" + std::to_string(jis2index(font, row, col)) + ">";
    }
    return out;
  }
};

// Texts as they are, glyphs as <number>.
inline std::string Render(const std::vector<Drawn>& drawn) {
  std::string out;
  for (const Drawn& d : drawn) out += d.kind == 'T' ? d.text : "<" + std::to_string(d.glyph) + ">";
  return out;
}

// What the result area shows, one string per text row, page by page; the
// heading, the prompts and "No Match Found" left out.
inline std::vector<std::string> Rows(const std::vector<Drawn>& drawn, int maxy) {
  std::vector<std::string> rows;
  int page = -1, y = -1;
  for (const Drawn& d : drawn) {
    if (d.y < kFirstRow || d.y >= maxy - kPagePromptFromBottom) continue;
    if (d.kind == 'T' && d.text == kNoMatchText) continue;
    if (d.page != page || d.y != y) {
      rows.emplace_back();
      page = d.page;
      y = d.y;
    }
    rows.back() += d.kind == 'T' ? d.text : "<" + std::to_string(d.glyph) + ">";
  }
  return rows;
}

inline std::string Show(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += "  [" + r + "]\n";
  return out;
}

}  // namespace zelk::test
